#include "foundation/Log.h"

#include <cstdint>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <string_view>

#include "foundation/TickSource.h"

namespace zel {
namespace {

struct LogSettings {
    bool disabled = false;
    int defaultMaxLevel = 3;
    std::map<String, int> tagMaxLevels;
};

// Built on first use, so another file's static initialiser may already log,
// and never destroyed, so a static destructor running at exit may still log.
LogSettings& settings()
{
    static LogSettings* instance = new LogSettings();
    return *instance;
}

const char* levelMarker(int level)
{
    switch (level) {
    case 1:
    case 2:
        return "!! ";
    case 3:
        return " w ";
    case 5:
        return "d  ";
    default:
        return "   ";
    }
}

// Characters that change how the text around them reads without showing
// themselves: the C1 controls (a terminal takes U+009B as the start of a
// command), line and paragraph separators, direction marks and overrides,
// the characters Unicode shows as nothing (soft hyphen, joiners, fillers,
// variation selectors, tags) and those that format others.
bool movesOrHidesText(std::uint32_t c)
{
    struct Range {
        std::uint32_t first;
        std::uint32_t last;
    };
    static const Range hidden[] = {
        {0x80, 0x9F},       {0xAD, 0xAD},       {0x034F, 0x034F},   {0x0600, 0x0605},   {0x061C, 0x061C},
        {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x115F, 0x1160},
        {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},
        {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},
        {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0000, 0xE0FFF},
    };
    for (const Range& range : hidden)
        if (c <= range.last)
            return c >= range.first;
    return false;
}

// The length of the well-formed UTF-8 character at the start of text when it
// is one a line may show; 0 otherwise (overlong forms, surrogates and cut
// sequences included).
std::size_t printableCharacterLength(std::string_view text)
{
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::uint32_t c = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[k]);
        if (next < low || next > high)
            return 0;
        low = 0x80;
        high = 0xBF;
        c = (c << 6) | (next & 0x3Fu);
    }
    return movesOrHidesText(c) ? 0 : length;
}

bool isPrintableAscii(char c)
{
    return c >= 0x20 && c < 0x7F;
}

// The length of the printable ASCII the text starts with, eight bytes at a
// time: most lines are that all through, and each is looked at once.
std::size_t printableAsciiRun(std::string_view text)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        // A high bit where a byte is 0x80 or more, below 0x20 (the
        // subtraction borrows) or 0x7F (its xor is zero and borrows); a
        // borrow reaches higher bytes only from a byte that is one of them.
        if ((word | (word - 0x20 * ones) | ((word ^ 0x7F * ones) - ones)) & highBits)
            break;
    }
    while (at < text.size() && isPrintableAscii(text[at]))
        ++at;
    return at;
}

// Appends the text with every byte a line may not show as "\xHH".
void appendShown(std::string& out, std::string_view text)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t plain = printableAsciiRun(text.substr(at));
        out.append(text.data() + at, plain);
        at += plain;
        if (at == text.size())
            break;
        const std::size_t length = printableCharacterLength(text.substr(at));
        if (length > 0) {
            out.append(text.data() + at, length);
            at += length;
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(text[at++]);
        out += "\\x";
        out += hexDigits[byte >> 4];
        out += hexDigits[byte & 15];
    }
}

void writeToStandardError(const std::string& text)
{
    // Another file's static initialiser may log before the standard streams
    // of this file are set up.
    static const std::ios_base::Init streamsReady;
    // A line the stream could not take (its file on a full disk) leaves it
    // failed, which would silence every later line: each one is tried anew.
    std::cerr.clear();
    std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cerr.flush();
}

void appendUnsigned(std::string& out, std::uint32_t value)
{
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        out.push_back(digits[--count]);
}

} // namespace

void Log::log(const String& tag, const String& message, int level)
{
    write(tag, message, level);
}

bool Log::isLogged(const String& tag, int level)
{
    return shouldLog(tag, level);
}

void Log::setDefaultMaxLevel(int level)
{
    settings().defaultMaxLevel = level;
}

void Log::setTagMaxLevel(const String& tag, int level)
{
    settings().tagMaxLevels[tag] = level;
}

void Log::enable()
{
    settings().disabled = false;
}

void Log::disable()
{
    settings().disabled = true;
}

void Log::write(const String& tag, const String& message, int level)
{
    if (!shouldLog(tag, level))
        return;

    // One write per line, so a line is never split by other output to the
    // stream. Tag and message stop at a zero byte, as the stream output of
    // a String does.
    std::string line;
    line.reserve(32 + tag.getText().size() + message.getText().size());
    line += levelMarker(level);
    appendUnsigned(line, TickSource::get());
    line += " [";
    appendShown(line, tag.c_str());
    line += "] ";
    appendShown(line, message.c_str());
    line += '\n';
    writeToStandardError(line);
}

std::string Log::shown(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    appendShown(out, text);
    return out;
}

void Log::Lines::add(std::string_view text)
{
    appendShown(shown, text);
    shown += '\n';
}

void Log::Lines::add(std::string_view label, std::string_view text)
{
    appendShown(shown, label);
    add(text);
}

void Log::Lines::write() const
{
    writeToStandardError(shown);
}

void Log::writeLine(const std::string& text)
{
    std::string line;
    line.reserve(text.size() + 1);
    appendShown(line, text);
    line += '\n';
    writeToStandardError(line);
}

bool Log::shouldLog(const String& tag, int level)
{
    if (settings().disabled)
        return false;
    return isLevelEnabled(tag, level);
}

bool Log::isLevelEnabled(const String& tag, int level)
{
    const LogSettings& current = settings();
    auto entry = current.tagMaxLevels.find(tag);
    if (entry != current.tagMaxLevels.end())
        return level <= entry->second;
    return level <= current.defaultMaxLevel;
}

} // namespace zel
