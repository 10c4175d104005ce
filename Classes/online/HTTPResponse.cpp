/*
 * Takes a server's answer piece by piece, keeping a blanked copy for display and working out
 * status, announced length and body position from the raw bytes. Each append first feeds readHead,
 * which decides whether there is a status line and gathers the header block until its empty line;
 * parseHead then reads that block once and the raw copy is dropped. From there on appends only
 * extend the text. The body methods derive their ranges from these results, and isCutShort is
 * meant for the moment the peer has closed. clear must run before the object takes another answer,
 * because append continues from the state the last one left.
 */
#include "online/HTTPResponse.h"

#include <string_view>

#include "foundation/PeerText.h"

namespace zel {

namespace {

const std::string_view statusMark = "HTTP/";

// Case-insensitive for ASCII, as header names are.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The result is a view into the caller's characters, so it lives no longer than they do. The
// carriage return is dropped at the end only, where splitting at the line feed leaves it.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Decimal digits only; -1 for anything else or a number beyond any answer.
long long decimal(std::string_view digits)
{
    // Fifteen digits at most keep the sum below within a long long, so it needs no overflow test.
    if (digits.empty() || digits.size() > 15)
        return -1;
    long long value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

void HTTPResponse::clear()
{
    text = String("");
    headState = Head::undecided;
    head.clear();
    head.shrink_to_fit();
    bodyStart = 0;
    status = 0;
    contentLength = -1;
}

bool HTTPResponse::append(const char* bytes, std::size_t count)
{
    const std::size_t offset = static_cast<std::size_t>(text.length());
    // Written as a subtraction so that a huge count cannot wrap the sum around and pass.
    if (count > limit - offset)
        return false;
    if (headState == Head::undecided || headState == Head::reading) {
        const std::size_t before = head.size();
        // Runs before the blanking below, which would erase the line ends it looks for. Once the
        // head is ended or none, later bytes are not searched again.
        readHead(bytes, count, offset);
        if (headState == Head::reading && head.size() > headLimit) {
            // Takes the refused chunk out again, so head holds just the bytes of earlier calls,
            // like text.
            head.resize(before);
            return false;
        }
    }
    // The blanked copy keeps the chunk's length, so offsets counted in raw bytes also hold in
    // text. Bytes from 128 up are negative as signed char and become blanks too: a two-byte UTF-8
    // letter turns into two blanks.
    std::string chunk(bytes, count);
    for (char& c : chunk)
        if (static_cast<signed char>(c) <= 32)
            c = ' ';
    text += std::string_view(chunk);
    return true;
}

// The header block ends at the first empty line, CR LF or a bare LF.
void HTTPResponse::readHead(const char* bytes, std::size_t count, std::size_t offset)
{
    for (std::size_t i = 0; i < count; ++i) {
        head += bytes[i];
        const std::size_t size = head.size();
        if (headState == Head::undecided) {
            // Compares the newest byte with the mark at the same place, so the mark may arrive
            // split over several calls. "HTML" fails at its third byte, where "HTTP/" has a T.
            if (head[size - 1] != statusMark[size - 1]) {
                // No status line: the whole answer is body.
                headState = Head::none;
                head.clear();
                return;
            }
            if (size == statusMark.size())
                headState = Head::reading;
            continue;
        }
        // Looks at the tail of head, not of the chunk, so an empty line split between two calls is
        // still found.
        const bool blankLine = (size >= 2 && head.compare(size - 2, 2, "\n\n") == 0) ||
                               (size >= 4 && head.compare(size - 4, 4, "\r\n\r\n") == 0);
        if (!blankLine)
            continue;
        // For "HTTP/1.0 200 OK", two CR LF pairs and "hi" in one first chunk, the empty line is
        // complete at i = 18, so the body starts at 19.
        bodyStart = offset + i + 1;
        headState = Head::ended;
        parseHead();
        head.clear();
        head.shrink_to_fit();
        return;
    }
}

void HTTPResponse::parseHead()
{
    const std::string_view block(head);
    std::size_t lineStart = 0;
    bool first = true;
    while (lineStart < block.size()) {
        std::size_t lineEnd = block.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = block.size();
        const std::string_view line = trimmed(block.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (first) {
            first = false;
            // "HTTP/1.0 200 OK": the version, one blank, three digits.
            const std::size_t blank = line.find(' ');
            // In "HTTP/1.0 200 OK" the blank is at 8, so the code takes 9 to 11 and a blank must
            // follow at 12, unless the line ends there. "2000" fails that test and leaves the
            // status 0.
            if (blank != std::string_view::npos && line.size() >= blank + 4 &&
                (line.size() == blank + 4 || line[blank + 4] == ' ')) {
                const long long code = decimal(line.substr(blank + 1, 3));
                status = code >= 100 ? static_cast<int>(code) : 0;
            }
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !sameName(trimmed(line.substr(0, colon)), "content-length"))
            continue;
        const long long announced = decimal(trimmed(line.substr(colon + 1)));
        // Two lengths that differ leave none to trust.
        if (announced < 0 || (contentLength >= 0 && announced != contentLength)) {
            // -2 marks a length that cannot be used: not a plain number, or in conflict with an
            // earlier line. The same number twice is accepted.
            contentLength = -2;
            // Stops here because a later valid line would otherwise overwrite the -2.
            return;
        }
        contentLength = announced;
    }
}

std::size_t HTTPResponse::getBodyStart() const
{
    if (headState == Head::ended)
        return bodyStart;
    // While the headers are still arriving the body starts at the end of the text, which makes its
    // length 0.
    return headState == Head::none ? 0 : static_cast<std::size_t>(text.length());
}

std::size_t HTTPResponse::getBodyLength() const
{
    const std::size_t start = getBodyStart();
    const std::size_t received = static_cast<std::size_t>(text.length()) - start;
    // Bytes past the announced length are left out: 12 received of 10 announced give 10, while 5
    // received give 5. A negative length sets no bound.
    if (contentLength >= 0 && static_cast<unsigned long long>(contentLength) < received)
        return static_cast<std::size_t>(contentLength);
    return received;
}

bool HTTPResponse::isCutShort(std::string& why) const
{
    // An answer without a single byte is not reported here; one that stopped at "HTT" is.
    if (headState == Head::reading || (headState == Head::undecided && !text.isEmpty())) {
        why = "the answer ended inside its headers";
        return true;
    }
    if (contentLength == -2) {
        why = "the answer announced two different lengths";
        return true;
    }
    if (headState == Head::ended && contentLength >= 0 &&
        static_cast<unsigned long long>(getBodyLength()) < static_cast<unsigned long long>(contentLength)) {
        // The length is the peer's number: it shows only where no
        // identifier fits in it.
        why = "the answer ended after " + std::to_string(getBodyLength()) +
              " bytes, short of the length it announced (" + PeerText::number(contentLength).getText() + ")";
        return true;
    }
    return false;
}

} // namespace zel
