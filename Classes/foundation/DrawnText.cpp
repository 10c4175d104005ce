#include "foundation/DrawnText.h"

#include <cstdint>
#include <cstdio>

#include "foundation/ShownText.h"
#include "foundation/Windows1252.h"

namespace zel {

namespace {

void appendByte(std::string& out, unsigned char byte)
{
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
}

// A character the code page may have, the fonts lack.
void appendCharacter(std::string& out, std::uint32_t character)
{
    char escaped[11];
    std::snprintf(escaped, sizeof escaped, character > 0xFFFF ? "\\U%08X" : "\\u%04X",
                  static_cast<unsigned>(character));
    out += escaped;
}

// The character as its UTF-8 bytes give it: itself where the fonts draw it.
void appendShown(std::string& out, std::uint32_t character)
{
    if (character < 0x100 && DrawnText::drawn(static_cast<unsigned char>(character)))
        out += static_cast<char>(character);
    else
        appendCharacter(out, character);
}

bool isUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace

std::size_t DrawnText::escapeLength(std::string_view text)
{
    if (text.size() < 2 || text[0] != '\\')
        return 0;
    const std::size_t digits = text[1] == 'x' ? 2 : text[1] == 'u' ? 4 : text[1] == 'U' ? 8 : 0;
    if (digits == 0 || text.size() < 2 + digits)
        return 0;
    for (std::size_t i = 2; i < 2 + digits; ++i)
        if (!isUpperHex(text[i]))
            return 0;
    return 2 + digits;
}

std::string DrawnText::ofSystemText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::uint32_t character = 0;
        const std::size_t length = ShownText::shownCharacter(text, character);
        if (length == 0) {
            appendByte(out, static_cast<unsigned char>(text[0]));
            text.remove_prefix(1);
            continue;
        }
        appendShown(out, character);
        text.remove_prefix(length);
    }
    return out;
}

std::string DrawnText::ofCodePageText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char byte : text) {
        // The byte's character, judged as a line judges it; a byte the code
        // page leaves undefined stays a byte, which no line shows.
        std::uint32_t character = 0;
        if (ShownText::shownCharacter(Windows1252::toUtf8(std::string_view(&byte, 1)), character) == 0)
            appendByte(out, static_cast<unsigned char>(byte));
        else
            appendShown(out, character);
    }
    return out;
}

} // namespace zel
