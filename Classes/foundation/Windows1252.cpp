#include "foundation/Windows1252.h"

#include <cstdint>

namespace zel {
namespace {

// The characters of 0x80 to 0x9F; 0 where the code page has none.
const std::uint16_t fromC1[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

void appendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
}

} // namespace

std::string Windows1252::toUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char byte : text) {
        const unsigned char value = static_cast<unsigned char>(byte);
        if (value < 0x80) {
            out += byte;
        } else if (value >= 0xA0) {
            appendUtf8(out, value);
        } else if (fromC1[value - 0x80] != 0) {
            appendUtf8(out, fromC1[value - 0x80]);
        } else {
            out += byte;
        }
    }
    return out;
}

} // namespace zel
