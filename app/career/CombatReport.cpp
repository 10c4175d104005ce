#include "career/CombatReport.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "foundation/Log.h"
#include "platform/File.h"

CombatReport* CombatReport::instance = nullptr;
zel::Directory CombatReport::logFolderBefore;
zel::Directory CombatReport::logFolderNow;

namespace {

const char* const tag = "CombatReport";

// The log's bytes keep this many readable bytes after the last line, so the
// scanners below may load whole blocks past a line's end and drop the excess.
const std::size_t scanSlack = 32;

// Index of the first CR, LF or zero byte in [at, end); end when none. The
// bytes up to end + scanSlack must be readable.
std::size_t findLineByte(const char* bytes, std::size_t at, std::size_t end)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    const auto hitsIn = [&](std::size_t from) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)), _mm_cmpeq_epi8(block, zero));
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    };
    // Two blocks a step: most lines end within a few of them.
    for (; at < end; at += 32) {
        const unsigned mask = hitsIn(at) | hitsIn(at + 16) << 16;
        if (mask != 0)
            return std::min(end, at + static_cast<std::size_t>(__builtin_ctz(mask)));
    }
    return end;
#else
    for (; at < end; ++at) {
        const char c = bytes[at];
        if (c == '\0' || c == '\r' || c == '\n')
            return at;
    }
    return end;
#endif
}

// Where a token ends (its first blank, or the line's end), its first ":" and
// its last "(" before that end (n when none), and whether it holds a quote.
struct TokenScan {
    std::size_t end;
    std::size_t colon;
    std::size_t lastParen;
    bool quote;
};

// Bytes of the line from at on, in blocks of 16: bytes up to readable may be
// loaded, the ones past n are dropped from the masks.
TokenScan scanToken(const char* s, std::size_t at, std::size_t n, std::size_t readable)
{
    TokenScan scan{n, n, n, false};
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i colonByte = _mm_set1_epi8(':');
    const __m128i open = _mm_set1_epi8('(');
    const __m128i single = _mm_set1_epi8('\'');
    const __m128i twin = _mm_set1_epi8('"');
    for (; at < n; at += 16) {
        __m128i block;
        if (readable - at >= 16) {
            block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
        } else {
            char tail[16] = {};
            std::memcpy(tail, s + at, n - at);
            block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail));
        }
        unsigned inside = 0xFFFFu;
        if (n - at < 16)
            inside = (1u << (n - at)) - 1;
        const unsigned blanks =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, space), _mm_cmpeq_epi8(block, tab)))) &
            inside;
        // The bits before the first blank belong to the token.
        const unsigned token = blanks != 0 ? (blanks & (0u - blanks)) - 1 : inside;
        const unsigned colons = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, colonByte))) & token;
        const unsigned parens = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, open))) & token;
        const unsigned quotes = static_cast<unsigned>(_mm_movemask_epi8(
                                    _mm_or_si128(_mm_cmpeq_epi8(block, single), _mm_cmpeq_epi8(block, twin)))) &
                                token;
        if (colons != 0 && scan.colon == n)
            scan.colon = at + static_cast<std::size_t>(__builtin_ctz(colons));
        if (parens != 0)
            scan.lastParen = at + static_cast<std::size_t>(31 - __builtin_clz(parens));
        if (quotes != 0)
            scan.quote = true;
        if (blanks != 0) {
            scan.end = at + static_cast<std::size_t>(__builtin_ctz(blanks));
            return scan;
        }
    }
#else
    (void)readable;
    for (; at < n; ++at) {
        const char c = s[at];
        if (c == ' ' || c == '\t') {
            scan.end = at;
            return scan;
        }
        if (c == ':' && scan.colon == n)
            scan.colon = at;
        else if (c == '(')
            scan.lastParen = at;
        else if (c == '\'' || c == '"')
            scan.quote = true;
    }
#endif
    return scan;
}

// ASCII upper case to lower case in all eight bytes at once.
std::uint64_t lowerEight(std::uint64_t bytes)
{
    const std::uint64_t high = 0x8080808080808080u;
    const std::uint64_t ones = 0x0101010101010101u;
    const std::uint64_t low = bytes & ~high;
    const std::uint64_t atLeastA = low + ones * (0x80 - 'A');
    const std::uint64_t pastZ = low + ones * (0x80 - 'Z' - 1);
    const std::uint64_t upper = atLeastA & ~pastZ & ~bytes & high;
    return bytes | (upper >> 2);
}

std::string_view trimmed(std::string_view text, char c)
{
    while (!text.empty() && text.front() == c)
        text.remove_prefix(1);
    while (!text.empty() && text.back() == c)
        text.remove_suffix(1);
    return text;
}

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// zel::String::toInt on a slice of the parsed texts: the leading decimal
// number, saturated at the int limits; a zero byte ends the text as it does
// for the C string that toInt reads.
int wholeNumber(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    // Nine digits stay below either limit.
    for (const std::size_t safe = std::min(n, i + 9); i < safe && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value >= limit)
            value = limit;
    }
    return static_cast<int>(negative ? -value : value);
}

// A text of at most seven bytes as one number: its bytes, first lowest, and
// its length in the top byte, so texts compare as numbers. Longer texts give
// a code no short one has.
constexpr std::uint64_t textCode(std::string_view text)
{
    if (text.size() > 7)
        return ~std::uint64_t(0);
    std::uint64_t code = static_cast<std::uint64_t>(text.size()) << 56;
    for (std::size_t i = 0; i < text.size(); ++i)
        code |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    return code;
}

// textCode of size bytes at text, of which eight may be read.
std::uint64_t shortCode(const char* text, std::size_t size)
{
    if (size == 0)
        return 0;
    if (size > 7)
        return ~std::uint64_t(0);
    std::uint64_t bytes;
    std::memcpy(&bytes, text, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    bytes = __builtin_bswap64(bytes);
#endif
    const std::uint64_t kept = ~std::uint64_t(0) >> (64 - 8 * size);
    return (bytes & kept) | static_cast<std::uint64_t>(size) << 56;
}

// The keys that the events read, from one line.
struct LineFields {
    std::string_view atype;
    std::string_view pid;
    std::string_view plid;
    std::string_view id;
    std::string_view name;
    std::string_view type;
    std::string_view country;
    std::string_view aid;
    std::string_view tid;
    std::string_view dmg;
    std::string_view botid;
    bool hasPlid = false;

    // The key's bytes lie in the pair texts, which stay readable eight bytes
    // past any key.
    void take(const char* key, std::size_t size, std::string_view value)
    {
        switch (shortCode(key, size)) {
        case textCode("id"):
            id = value;
            break;
        case textCode("pid"):
            pid = value;
            break;
        case textCode("aid"):
            aid = value;
            break;
        case textCode("tid"):
            tid = value;
            break;
        case textCode("dmg"):
            dmg = value;
            break;
        case textCode("plid"):
            plid = value;
            hasPlid = true;
            break;
        case textCode("name"):
            name = value;
            break;
        case textCode("type"):
            type = value;
            break;
        case textCode("atype"):
            atype = value;
            break;
        case textCode("botid"):
            botid = value;
            break;
        case textCode("country"):
            country = value;
            break;
        default:
            break;
        }
    }
};

[[gnu::noinline]] char* growInto(std::unique_ptr<char[]>& bytes, std::size_t& capacity, std::size_t used,
                                  std::size_t extra)
{
    if (extra > std::numeric_limits<std::size_t>::max() / 2 - used)
        throw std::length_error("mission log too large");
    const std::size_t wanted = std::max(used + extra, 2 * capacity);
    std::unique_ptr<char[]> larger(new char[wanted]);
    if (used > 0)
        std::memcpy(larger.get(), bytes.get(), used);
    bytes = std::move(larger);
    capacity = wanted;
    return bytes.get() + used;
}

// Room for extra more bytes after the used ones, keeping them; the new
// storage is left uninitialised, as it is written before it is read. Called
// once a line: the check stays inline, the copy does not.
inline char* grow(std::unique_ptr<char[]>& bytes, std::size_t& capacity, std::size_t used, std::size_t extra)
{
    if (extra > capacity - used)
        return growInto(bytes, capacity, used, extra);
    return bytes.get() + used;
}

// The room was made for the whole line before its first word. Short texts
// are copied as whole blocks when their source may be read that far; the
// bytes past a text are overwritten by the next one or lie past the end.
[[gnu::always_inline]] inline void addPair(ParsedLogLine::Texts& texts, std::string_view key, std::string_view value,
                                           bool lower, const char* readableEnd)
{
    char* const text = texts.text.get();
    std::size_t at = texts.textSize;
    if (lower && key.size() <= 8 && readableEnd - key.data() >= 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, key.data(), 8);
        bytes = lowerEight(bytes);
        std::memcpy(text + at, &bytes, 8);
        at += key.size();
    } else {
        for (char c : key) {
            if (lower && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            text[at++] = c;
        }
    }
    texts.bounds.push_back(at);
    if (value.size() <= 16 && readableEnd - value.data() >= 16) {
        std::memcpy(text + at, value.data(), 16);
    } else if (value.size() <= 32 && readableEnd - value.data() >= 32) {
        // Ammunition names and positions.
        std::memcpy(text + at, value.data(), 16);
        std::memcpy(text + at + 16, value.data() + 16, 16);
    } else if (!value.empty()) {
        std::memcpy(text + at, value.data(), value.size());
    }
    at += value.size();
    texts.bounds.push_back(at);
    texts.textSize = at;
}

// A word without blanks needs no trimming, and one without "(" in its value
// no position rule; the answers are the same, found sooner.
void addWord(ParsedLogLine::Texts& texts, std::string_view word, std::size_t colonAt, bool hasBlank, bool hasParen,
             const char* readableEnd)
{
    std::string_view key = word.substr(0, colonAt);
    std::string_view value = word.substr(colonAt + 1);
    if (hasBlank) {
        key = trimmed(key, ' ');
        value = trimmed(value, ' ');
    }

    // Rule of the glued position word: "PID:7 POS(1,2,3)" arrives as the
    // value "7 POS(1,2,3)"; the position becomes its own pair before it.
    const std::size_t paren = hasParen ? value.find('(') : std::string_view::npos;
    if (paren != std::string_view::npos && paren + 1 < value.size()) {
        std::string_view position = value.substr(paren + 1);
        value = trimmed(trimmed(trimmed(value.substr(0, paren), ' '), ')'), ' ');
        if (value.size() > 3 && value.compare(value.size() - 3, 3, "POS") == 0)
            value.remove_suffix(3);
        position = trimmed(trimmed(trimmed(position, ')'), ' '), ')');
        value = trimmed(value, ' ');
        addPair(texts, "pos", position, false, readableEnd);
    }
    addPair(texts, key, value, true, readableEnd);
}

// Base and suffix of the continuation files: "x[0].txt" continues as
// "x[1].txt", "x[2].txt" ... The "[0]" is looked for in the file name only, so
// a bracket in a folder name ("Games [SSD]") cannot take its place.
void splitLogName(const std::string& path, std::string& base, std::string& suffix)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t bracket = path.find("[0]", nameStart);
    if (bracket == std::string::npos)
        bracket = path.find('[', nameStart);
    if (bracket == std::string::npos) {
        base = path;
        suffix.clear();
        return;
    }
    base = path.substr(0, bracket);
    const std::string rest = path.substr(bracket + 1);
    suffix = rest.size() > 2 ? rest.substr(2) : std::string();
}

// One write per line: the text and its end of line, then the flush.
void say(const zel::String& line)
{
    std::string text = line.getText();
    text += '\n';
    std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cerr.flush();
}

} // namespace

CombatReport::CombatReport()
{
    instance = this;
}

CombatReport::~CombatReport()
{
    if (instance == this)
        instance = nullptr;
}

bool CombatReport::loadLog(zel::String fileName)
{
    log.clear();
    lines.clear();
    logSize = 0;
    // The base file goes through EntireFile, which keeps its name for the
    // booking and says what it read.
    const bool baseRead = log.loadFile(fileName);
    for (int i = 0; i < log.getLineCount(); ++i)
        addLine(log.getLine(i).getText());
    if (!baseRead)
        return false;

    std::string base;
    std::string suffix;
    splitLogName(fileName.getText(), base, suffix);
    zel::Log::log(tag, zel::String("Base Filename: ") + base, 4);
    zel::Log::log(tag, zel::String("Appendix Filename: ") + suffix, 4);

    // The first continuation that cannot be read ends the log, even when
    // later numbers exist.
    for (int n = 1;; ++n) {
        if (!appendLogFile(zel::String(base) + "[" + n + "]" + suffix))
            break;
    }
    zel::Log::log(tag, zel::String("Total Lines Read: ") + static_cast<int>(lines.size()), 4);
    return analyse();
}

// Reads a continuation file as EntireFile::appendFile would, with its log
// line, but in one read into the log's bytes instead of a string per line.
bool CombatReport::appendLogFile(const zel::String& name)
{
    zel::Log::log("EntireFile", zel::String("appendFile ") + name, 4);
    zel::File file(name, 0);
    if (file.hasError())
        return false;
    const int size = file.getSize();
    if (size <= 0)
        return false;
    const std::size_t start = logSize;
    char* bytes = growLogBytes(static_cast<std::size_t>(size));
    if (file.read(bytes, static_cast<unsigned>(size))) {
        // Shorter than at opening: the line reader takes what is there and
        // keeps the error, as for the base file.
        file.seek(0, 0);
        while (file.hasNextLine())
            addLine(file.readLine().getText());
        return false;
    }
    logSize += static_cast<std::size_t>(size);
    addLines(start);
    file.close();
    return !file.hasError();
}

char* CombatReport::growLogBytes(std::size_t extra)
{
    return grow(logBytes, logCapacity, logSize, extra + scanSlack);
}

void CombatReport::addLine(std::string_view text)
{
    char* to = growLogBytes(text.size());
    if (!text.empty())
        std::memcpy(to, text.data(), text.size());
    lines.push_back({logSize, text.size()});
    logSize += text.size();
}

// The lines of the bytes from the offset on, cut as zel::File's line reader
// cuts them: CR, LF or any run of them ends a line, empty lines are skipped,
// zero bytes at a line's start are dropped and one inside a line ends its text.
void CombatReport::addLines(std::size_t from)
{
    const char* const bytes = logBytes.get();
    std::size_t at = from;
    const std::size_t end = logSize;
    while (at < end) {
        if (bytes[at] == '\r' || bytes[at] == '\n') {
            ++at;
            continue;
        }
        while (at < end && bytes[at] == '\0')
            ++at;
        const std::size_t begin = at;
        at = findLineByte(bytes, at, end);
        const std::size_t textEnd = at;
        while (at < end && bytes[at] != '\r' && bytes[at] != '\n')
            ++at;
        if (textEnd > begin)
            lines.push_back({begin, textEnd - begin});
    }
}

std::string_view CombatReport::lineText(std::size_t index) const
{
    return std::string_view(logBytes.get() + lines[index].offset, lines[index].length);
}

const EntireFile& CombatReport::getLog() const
{
    for (std::size_t i = static_cast<std::size_t>(log.getLineCount()); i < lines.size(); ++i)
        log.insertLine(static_cast<int>(i), zel::String(lineText(i)));
    return log;
}

void CombatReport::tokenizeLine(const zel::String& line)
{
    splitLine(line.getText(), line.getText().size());
}

// The words of a line as zel::String::getToken delivers them (blanks and tabs
// separate, quotes group and are dropped); a word without ":" is glued to the
// word before it with one blank. Without quotes a word is a stretch of the
// line itself, unless blanks other than a single one glued it. Bytes of the
// line's storage up to readable may be loaded by the scanner.
void CombatReport::splitLine(std::string_view line, std::size_t readable)
{
    const std::size_t firstPair = pairTexts.pairCount();
    const std::size_t firstText = pairTexts.textSize;
    const char* const s = line.data();
    const std::size_t n = line.size();
    // A word's key and value take at most its bytes, and each word may add a
    // "pos" key; the copies may write a block past the end.
    grow(pairTexts.text, pairTexts.textCapacity, pairTexts.textSize, n + 3 * (n / 2 + 1) + scanSlack);

    const char* const lineReadableEnd = s + readable;
    bool haveWord = false;
    bool wordInScratch = false;
    bool wordHasBlank = false;
    bool wordHasParen = false;
    std::size_t wordStart = 0;
    std::size_t wordEnd = 0;
    std::size_t wordColon = 0;
    std::size_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    while (true) {
        const std::size_t tokenStart = i;
        TokenScan token{n, n, n, false};
        if (i < n) {
            token = scanToken(s, i, n, readable);
            if (token.quote) {
                // Quotes regroup the words: start the line over the slow way.
                pairTexts.textSize = firstText;
                pairTexts.bounds.resize(2 * firstPair + 1);
                splitQuotedLine(line);
                return;
            }
            i = token.end;
        }
        const bool startsWord = token.colon < token.end;
        // A word ends at the next token with a ":" or at the line's end.
        if (haveWord && (startsWord || tokenStart >= n)) {
            if (!wordHasBlank && !wordHasParen) {
                const char* const word = s + wordStart;
                addPair(pairTexts, std::string_view(word, wordColon),
                        std::string_view(word + wordColon + 1, wordEnd - wordStart - wordColon - 1), true,
                        lineReadableEnd);
            } else if (wordInScratch) {
                addWord(pairTexts, wordScratch, wordColon, true, wordHasParen, wordScratch.data() + wordScratch.size());
            } else {
                addWord(pairTexts, line.substr(wordStart, wordEnd - wordStart), wordColon, wordHasBlank, wordHasParen,
                        lineReadableEnd);
            }
        }
        if (tokenStart >= n)
            break;
        if (startsWord) {
            haveWord = true;
            wordInScratch = false;
            wordHasBlank = false;
            // Only a "(" in the value counts for the position rule.
            wordHasParen = token.lastParen < token.end && token.lastParen > token.colon;
            wordStart = tokenStart;
            wordEnd = i;
            wordColon = token.colon - tokenStart;
        } else if (haveWord) {
            wordHasParen = wordHasParen || token.lastParen < token.end;
            wordHasBlank = true;
            if (!wordInScratch && tokenStart == wordEnd + 1 && s[wordEnd] == ' ') {
                wordEnd = i;
            } else {
                if (!wordInScratch)
                    wordScratch.assign(s + wordStart, wordEnd - wordStart);
                wordInScratch = true;
                wordScratch += ' ';
                wordScratch.append(s + tokenStart, i - tokenStart);
            }
        }
        while (i < n && (s[i] == ' ' || s[i] == '\t'))
            ++i;
    }

    if (pairTexts.pairCount() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("mission log has too many pairs");
    parsedLines.emplace_back(&pairTexts, static_cast<std::uint32_t>(firstPair),
                             static_cast<std::uint32_t>(pairTexts.pairCount() - firstPair));
}

void CombatReport::splitQuotedLine(std::string_view line)
{
    const std::size_t firstPair = pairTexts.pairCount();
    std::vector<std::string>& words = wordBuffer;
    std::size_t count = 0;
    std::string token;
    auto finishToken = [&]() {
        if (token.empty())
            return;
        if (token.find(':') != std::string::npos) {
            if (count == words.size())
                words.emplace_back();
            words[count++].assign(token);
        } else if (count > 0) {
            words[count - 1] += ' ';
            words[count - 1] += token;
        }
        token.clear();
    };
    char open = '\0';
    for (char c : line) {
        const bool isBlank = c == ' ' || c == '\t';
        if (open != '\0' && c == open) {
            open = '\0';
        } else if (open == '\0' && (c == '\'' || c == '"')) {
            open = c;
        } else if (isBlank && open != '\0') {
            if (!token.empty())
                token.push_back(c);
        } else if (isBlank) {
            finishToken();
        } else {
            token.push_back(c);
        }
    }
    finishToken();
    for (std::size_t w = 0; w < count; ++w)
        addWord(pairTexts, words[w], words[w].find(':'), true, true, words[w].data() + words[w].size());

    if (pairTexts.pairCount() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("mission log has too many pairs");
    parsedLines.emplace_back(&pairTexts, static_cast<std::uint32_t>(firstPair),
                             static_cast<std::uint32_t>(pairTexts.pairCount() - firstPair));
}

void CombatReport::noteId(int id)
{
    const std::uint32_t bit = (static_cast<std::uint32_t>(id) * 0x9E3779B1u) >> 20;
    idFilter[bit >> 6] |= std::uint64_t(1) << (bit & 63);
}

bool CombatReport::mayHoldId(int id) const
{
    const std::uint32_t bit = (static_cast<std::uint32_t>(id) * 0x9E3779B1u) >> 20;
    return (idFilter[bit >> 6] >> (bit & 63) & 1) != 0;
}

int CombatReport::findEntry(int id) const
{
    if (id < 0 || !mayHoldId(id))
        return -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].objectId == id || entries[i].bodyId == id)
            return static_cast<int>(i);
    }
    return -1;
}

bool CombatReport::isPilotId(int id) const
{
    const int index = findEntry(id);
    if (index < 0)
        return false;
    const CombatReportEntry& entry = entries[static_cast<std::size_t>(index)];
    return entry.objectId != id && entry.bodyId == id;
}

int CombatReport::findCrewOwner(int id) const
{
    const auto found = crewOwners.find(id);
    return found == crewOwners.end() ? -1 : found->second;
}

bool CombatReport::analyse()
{
    parsedLines.clear();
    pairTexts.clear();
    entries.clear();
    crewOwners.clear();
    idFilter.fill(0);
    parsedLines.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        splitLine(lineText(i), logCapacity - lines[i].offset);

    const char* const text = pairTexts.text.get();
    const std::size_t* const bounds = pairTexts.bounds.data();
    for (const ParsedLogLine& line : parsedLines) {
        // The values of the keys the events use, in one pass over the line's
        // pairs; a later pair with the same key stands, as in the record's map.
        LineFields fields;
        const std::size_t last = line.keys.firstPair() + line.keys.size();
        for (std::size_t p = line.keys.firstPair(); p < last; ++p) {
            const char* const key = text + bounds[2 * p];
            const std::size_t valueStart = bounds[2 * p + 1];
            const std::string_view value(text + valueStart, bounds[2 * p + 2] - valueStart);
            fields.take(key, valueStart - bounds[2 * p], value);
        }
        // The action type compared as text: "12" matches, "012" does not.
        const std::uint64_t atype = shortCode(fields.atype.data(), fields.atype.size());
        const auto valueOf = [&](std::string_view LineFields::*field) { return fields.*field; };
        const auto numberOf = [&](std::string_view LineFields::*field) { return wholeNumber(fields.*field); };

        if (atype == textCode("12")) {
            const int pid = numberOf(&LineFields::pid);
            const int id = numberOf(&LineFields::id);
            if (pid < 0) {
                bool known = false;
                for (const CombatReportEntry& entry : entries)
                    known = known || entry.objectId == id;
                if (!known) {
                    CombatReportEntry entry;
                    entry.name = zel::String(valueOf(&LineFields::name));
                    entry.type = zel::String(valueOf(&LineFields::type));
                    entry.country = numberOf(&LineFields::country);
                    entry.objectId = id;
                    entries.push_back(entry);
                    noteId(id);
                }
                continue;
            }
            int owner = -1;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].objectId == pid) {
                    entries[i].bodyId = id;
                    noteId(id);
                    if (owner < 0)
                        owner = static_cast<int>(i);
                }
            }
            if (owner < 0) {
                zel::Log::log(tag, zel::String("Plane with ID ") + pid + " was not found", 3);
                owner = findCrewOwner(pid);
            }
            // A turret or gunner spawned after the pilot takes over bodyId, so
            // the pilot's later events are found through this table.
            if (owner >= 0)
                crewOwners[id] = owner;
        } else if (atype == textCode("3")) {
            const int targetId = numberOf(&LineFields::tid);
            const int t = findEntry(targetId);
            const int a = findEntry(numberOf(&LineFields::aid));
            if (t < 0)
                continue;
            CombatReportEntry& target = entries[static_cast<std::size_t>(t)];
            if (target.shotDownBy < 0) {
                if (t == a) {
                    target.shotDown = 1;
                } else if (a >= 0 && entries[static_cast<std::size_t>(a)].country == target.country) {
                    target.shotDownByOwn = a;
                    target.shotDown = 1;
                } else {
                    target.shotDownBy = a;
                    target.shotDown = 1;
                    if (a >= 0)
                        entries[static_cast<std::size_t>(a)].kills.push_back(t);
                }
            }
            if (isPilotId(targetId))
                target.pilotKilled += 1;
        } else if (atype == textCode("2") || atype == textCode("1")) {
            const int targetId = numberOf(&LineFields::tid);
            const int t = findEntry(targetId);
            if (t < 0)
                continue;
            const int a = findEntry(numberOf(&LineFields::aid));
            if (atype == textCode("2")) {
                const float damage = zel::String(valueOf(&LineFields::dmg)).toFloat();
                if (isPilotId(targetId))
                    entries[static_cast<std::size_t>(t)].injury += damage;
                else
                    entries[static_cast<std::size_t>(t)].damage += damage;
            }
            if (a >= 0) {
                entries[static_cast<std::size_t>(a)].damagedEntries.push_back(t);
                entries[static_cast<std::size_t>(t)].damagedBy.push_back(a);
            }
        } else if (atype == textCode("5") || atype == textCode("6")) {
            const int e = findEntry(numberOf(&LineFields::pid));
            if (e >= 0)
                entries[static_cast<std::size_t>(e)].flightState = atype == textCode("5") ? 2 : 1;
        } else if (atype == textCode("10")) {
            // The simulator names the player's plane in "PLID" and its crew in
            // "PID"; the plane is the sure way, the crew may have been replaced.
            int e = -1;
            if (fields.hasPlid)
                e = findEntry(wholeNumber(fields.plid));
            if (e < 0) {
                const int pid = numberOf(&LineFields::pid);
                e = findEntry(pid);
                if (e < 0)
                    e = findCrewOwner(pid);
            }
            if (e >= 0)
                entries[static_cast<std::size_t>(e)].humanPlayer = 1;
        } else if (atype == textCode("16")) {
            const int botId = numberOf(&LineFields::botid);
            int e = findEntry(botId);
            if (e < 0)
                e = findCrewOwner(botId);
            if (e >= 0)
                entries[static_cast<std::size_t>(e)].finishedMission = 1;
        }
    }

    bool missionFinished = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        CombatReportEntry& entry = entries[i];
        if (entry.shotDown == 1 && entry.shotDownBy < 0 && !entry.damagedBy.empty()) {
            const int h = entry.damagedBy.back();
            if (entries[static_cast<std::size_t>(h)].country != entry.country) {
                entry.shotDownBy = h;
                entries[static_cast<std::size_t>(h)].kills.push_back(static_cast<int>(i));
            } else if (entry.shotDownByOwn < 0) {
                entry.shotDownByOwn = h;
            }
        }
        if (entry.humanPlayer == 1 && entry.finishedMission == 1) {
            say("HUMAN PLAYER FINISHED MISSION");
            missionFinished = true;
        }
        const float injury = entry.injury;
        if (entry.pilotKilled != 0) {
            entry.dead = 1;
            entry.injuryPercent = 100;
        } else {
            if (injury > 0.977f)
                entry.dead = 1;
            if (injury > 0.0f) {
                // Truncated in double precision: 0.29 gives 28, not 29. Compared
                // before the conversion, so a huge sum cannot overflow the int.
                const double percent = static_cast<double>(injury) * 100.0;
                entry.injuryPercent = percent > 100.0 ? 100 : static_cast<int>(percent);
            }
        }
        if (entry.humanPlayer == 1 && entry.dead == 1) {
            say("HUMAN PLAYER DIED");
            missionFinished = true;
        }
    }

    dumpEntries();
    const int count = mapToCareerPilots();
    say(zel::String("MISSION FINISHED: ") + (missionFinished ? 1 : 0));
    say(zel::String("MATCHING PILOTS: ") + count);
    return missionFinished && count > 0;
}

void CombatReport::dumpEntries() const
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CombatReportEntry& entry = entries[i];
        say(zel::String("PILOT ") + static_cast<int>(i));
        say(zel::String("Name: ") + entry.name);
        if (entry.humanPlayer == 1)
            say("(HUMAN PLAYER)");
        if (entry.finishedMission == 1)
            say("(HAS FINISHED MISSION)");
        say(zel::String("CountryID: ") + entry.country);
        say(zel::String("PlaneID: ") + entry.objectId);
        say(zel::String("BodyID: ") + entry.bodyId);
        say(zel::String("Kills: ") + static_cast<int>(entry.kills.size()));
        if (entry.shotDown == 0)
            say("Survived");
        else if (entry.shotDownBy >= 0)
            say(zel::String("Shotdown By: ") + entries[static_cast<std::size_t>(entry.shotDownBy)].name);
        else if (entry.shotDownByOwn >= 0)
            say(zel::String("Shotdown/Collision By Own: ") +
                entries[static_cast<std::size_t>(entry.shotDownByOwn)].name);
        else
            say("Crashed");
        if (entry.flightState == 1)
            say("Has landed");
        else if (entry.flightState == 2)
            say("Has taken off");
        if (entry.damage > 0.0f)
            say(zel::String("Damage taken: ") + static_cast<double>(entry.damage));
        if (entry.injury > 0.0f)
            say(zel::String("Injury: ") + static_cast<double>(entry.injury));
        if (entry.pilotKilled != 0)
            say("KILLED BY HEADSHOT");
        if (entry.pilotKilled != 0 || entry.injury > 0.977f)
            say("PILOT DIED");
        say("");
    }
}

int CombatReport::mapToCareerPilots()
{
    const MissionGenerator* generator = MissionGenerator::instance;
    if (generator == nullptr)
        return 0;
    int count = 0;
    for (const FlightEntry& flight : generator->flights) {
        const zel::String cut = nameBeforeSlash(flight.name);
        for (CombatReportEntry& entry : entries) {
            const bool sameName =
                entry.name == flight.name || cut == entry.name.trim(' ') || cut == nameBeforeSlash(entry.name);
            if (!sameName || entry.country != flight.country)
                continue;
            entry.careerPilot = flight.pilot;
            entry.skill = flight.skill;
            entry.careerKills = flight.kills;
            entry.careerMissions = flight.missions;
            say(zel::String("MAPPING FOR ") + flight.name + " TO " + flight.pilot + " SUCCESSFUL");
            ++count;
        }
    }
    return count;
}

bool CombatReport::applyToDatabase()
{
    const zel::String& fileName = log.getFileName();
    if (!fileName.isEmpty() && bookedLogs.count(fileName) != 0) {
        zel::Log::log(tag, zel::String("Mission log ") + fileName + " is booked already; not booking it again", 2);
        return false;
    }
    Database* db = Database::instance;
    bool result = false;
    bool booked = false;
    for (const CombatReportEntry& entry : entries) {
        if (entry.careerPilot < 0)
            continue;
        result = true;
        if (db == nullptr)
            continue;
        if (static_cast<std::size_t>(entry.careerPilot) >= db->pilots.size()) {
            zel::Log::log(tag, zel::String("Career pilot ") + entry.careerPilot + " of " + entry.name +
                                   " is not in the career (" + static_cast<int>(db->pilots.size()) +
                                   " pilots); not booked",
                          2);
            continue;
        }
        PilotRecord& pilot = db->pilots[static_cast<std::size_t>(entry.careerPilot)];
        // Saturate rather than wrap the 16-bit counters of the save format.
        const std::size_t kills = pilot.kills + entry.kills.size();
        pilot.kills = static_cast<std::uint16_t>(kills > 0xFFFFu ? 0xFFFFu : kills);
        if (pilot.missions < 0xFFFFu)
            pilot.missions = static_cast<std::uint16_t>(pilot.missions + 1);
        if (entry.dead != 0)
            pilot.alive = 0;
        booked = true;
    }
    if (booked && !fileName.isEmpty())
        bookedLogs.insert(fileName);
    return result;
}

bool CombatReport::hasBooked(const zel::String& fileName) const
{
    return bookedLogs.count(fileName) != 0;
}

void CombatReport::clear()
{
    wordBuffer.clear();
    log.clear();
    lines.clear();
    logSize = 0;
    entries.clear();
    parsedLines.clear();
    pairTexts.clear();
    crewOwners.clear();
    idFilter.fill(0);
}

zel::String CombatReport::nameBeforeSlash(const zel::String& text)
{
    const zel::String trimmed = text.trim(' ');
    const int slash = trimmed.indexOf('/');
    const zel::String before = slash < 0 ? trimmed : trimmed.left(slash).trim(' ');
    return before.length() > 0 ? before : trimmed;
}
