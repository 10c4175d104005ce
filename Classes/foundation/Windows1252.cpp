#include "foundation/Windows1252.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace zel {
namespace {

// The characters of 0x80 to 0x9F; 0 where the code page has none.
constexpr std::uint16_t fromC1[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// What a byte of 0x80 or more becomes: its character in UTF-8, or the byte
// itself where the code page leaves it undefined.
struct HighByte {
    unsigned char size = 0;
    char bytes[3] = {};
};

constexpr HighByte highByteOf(unsigned char byte)
{
    const std::uint32_t c = byte >= 0xA0 ? byte : fromC1[byte - 0x80];
    HighByte out;
    if (c == 0) {
        out.size = 1;
        out.bytes[0] = static_cast<char>(byte);
    } else if (c < 0x800) {
        out.size = 2;
        out.bytes[0] = static_cast<char>(0xC0 | c >> 6);
        out.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out.size = 3;
        out.bytes[0] = static_cast<char>(0xE0 | c >> 12);
        out.bytes[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

constexpr std::array<HighByte, 128> makeHighBytes()
{
    std::array<HighByte, 128> table{};
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte)
        table[byte - 0x80] = highByteOf(static_cast<unsigned char>(byte));
    return table;
}

constexpr std::array<HighByte, 128> highBytes = makeHighBytes();

constexpr std::uint64_t highBits = 0x8080808080808080u;

const HighByte& highByte(unsigned char byte)
{
    return highBytes[byte - 0x80u];
}

// The bytes of 0x80 or more, eight at a time: their high bits moved down to
// ones and summed by one multiplication into the top byte.
std::size_t highByteCount(const char* bytes, std::size_t size)
{
    std::size_t count = 0;
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        count += static_cast<std::size_t>(((word & highBits) >> 7) * 0x0101010101010101u >> 56);
    }
    for (; at < size; ++at)
        count += static_cast<unsigned char>(bytes[at]) >> 7;
    return count;
}

// Writes the UTF-8 form of the bytes at to, which has room for it and eight
// bytes more; returns its end. Each step stores eight bytes as they are and
// keeps those before the first byte of 0x80 or more, which then becomes its
// character: a step per such byte or per eight others.
char* writeUtf8(char* to, const char* bytes, std::size_t size)
{
    std::size_t at = 0;
    while (at < size) {
        std::size_t plain = 0;
        if (at + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at, 8);
            std::memcpy(to, &word, 8);
            const std::uint64_t high = word & highBits;
            if (high == 0) {
                to += 8;
                at += 8;
                continue;
            }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            plain = static_cast<std::size_t>(__builtin_ctzll(high)) / 8;
#else
            while (static_cast<unsigned char>(bytes[at + plain]) < 0x80)
                ++plain;
#endif
        } else {
            while (at + plain < size && static_cast<unsigned char>(bytes[at + plain]) < 0x80) {
                to[plain] = bytes[at + plain];
                ++plain;
            }
        }
        to += plain;
        at += plain;
        if (at == size)
            break;
        const HighByte& character = highByte(static_cast<unsigned char>(bytes[at++]));
        std::memcpy(to, character.bytes, 3);
        to += character.size;
    }
    return to;
}

} // namespace

// One allocation at most: each byte of 0x80 or more becomes at most three, and
// the room for that is made first, then cut to what was written. A text
// without such a byte (plain ASCII, most names) is copied whole.
void Windows1252::appendUtf8(std::string& out, std::string_view text)
{
    const std::size_t high = highByteCount(text.data(), text.size());
    if (high == 0) {
        out.append(text.data(), text.size());
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + text.size() + 2 * high + 8);
    char* const end = writeUtf8(&out[start], text.data(), text.size());
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string Windows1252::toUtf8(std::string_view text)
{
    std::string out;
    appendUtf8(out, text);
    return out;
}

} // namespace zel
