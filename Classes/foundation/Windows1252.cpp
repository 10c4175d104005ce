#include "foundation/Windows1252.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zel {
namespace {

// The characters of 0x80 to 0x9F; 0 where the code page has none.
constexpr std::uint16_t fromC1[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// What a byte of 0x80 or more becomes: its character in UTF-8, or the byte
// itself where the code page leaves it undefined. Four bytes, so that one
// store writes it.
struct HighByte {
    char bytes[3] = {};
    unsigned char size = 0;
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

// A text is converted a piece at a time, each copied first where it may be
// read past its end: the bytes, a high byte as a mark of the end, and zeros.
constexpr std::size_t pieceSize = 512;
constexpr std::size_t wordSize = 64;

struct Piece {
    char bytes[pieceSize + 1 + wordSize];
    // One bit a byte, set where the byte is 0x80 or more.
    std::uint64_t high[(pieceSize + wordSize) / wordSize];
};

std::uint64_t highBitsOf(const char* bytes)
{
#if defined(__SSE2__)
    std::uint64_t bits = 0;
    for (std::size_t at = 0; at < wordSize; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        bits |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(block))) << at;
    }
    return bits;
#else
    std::uint64_t bits = 0;
    for (std::size_t at = 0; at < wordSize; ++at)
        bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at]) >> 7) << at;
    return bits;
#endif
}

// Copies size bytes of the text into the piece and marks its high bytes;
// whether it has any besides the mark of its end.
bool load(Piece& piece, const char* text, std::size_t size)
{
    std::memcpy(piece.bytes, text, size);
    piece.bytes[size] = static_cast<char>(0x80);
    std::memset(piece.bytes + size + 1, 0, wordSize);
    const std::size_t last = size / wordSize;
    std::uint64_t others = 0;
    for (std::size_t word = 0; word < last; ++word) {
        piece.high[word] = highBitsOf(piece.bytes + word * wordSize);
        others |= piece.high[word];
    }
    piece.high[last] = highBitsOf(piece.bytes + last * wordSize);
    const std::uint64_t mark = std::uint64_t(1) << size % wordSize;
    return (others | (piece.high[last] & ~mark)) != 0;
}

// Writes the UTF-8 form of the piece's size bytes at to, which has room for
// three bytes a byte and sixteen more, and returns its end. A step is one
// high byte, found in the bits of the piece's words; the run of plain bytes
// before it is copied sixteen bytes at once when it is that short, as it is
// between the letters of names. The mark of the end ends the last step.
// Taking the high bytes from bits found beforehand keeps each step from
// waiting for the last one's load, and the words keep the mispredicted loop
// ends to one a word.
char* writeUtf8(char* to, const Piece& piece, std::size_t size)
{
    std::size_t done = 0;
    std::size_t base = 0;
    std::uint64_t bits = piece.high[0];
    for (;;) {
        while (bits == 0) {
            base += wordSize;
            bits = piece.high[base / wordSize];
        }
        const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(bits));
        bits &= bits - 1;
        const std::size_t plain = at - done;
        std::memcpy(to, piece.bytes + done, 16);
        if (plain > 16)
            std::memcpy(to, piece.bytes + done, plain);
        to += plain;
        if (at == size)
            return to;
        const HighByte& character = highBytes[static_cast<unsigned char>(piece.bytes[at]) - 0x80u];
        std::memcpy(to, &character, sizeof character);
        to += character.size;
        done = at + 1;
    }
}

} // namespace

// Pieces are written on the stack and appended whole: a text of a piece, a
// name or a line of the program, costs one allocation at most, and a longer
// one is made room for first, as its high bytes say. A piece without a high
// byte, plain ASCII, is appended as it is.
void Windows1252::appendUtf8(std::string& out, std::string_view text)
{
    if (text.size() > pieceSize) {
        std::size_t high = 0;
        for (const char byte : text)
            high += static_cast<unsigned char>(byte) >> 7;
        out.reserve(out.size() + text.size() + 2 * high);
    }
    Piece piece;
    char utf8[3 * pieceSize + 16];
    for (std::size_t at = 0; at < text.size(); at += pieceSize) {
        const std::size_t size = std::min(pieceSize, text.size() - at);
        if (!load(piece, text.data() + at, size)) {
            out.append(text.data() + at, size);
            continue;
        }
        const char* const end = writeUtf8(utf8, piece, size);
        out.append(utf8, static_cast<std::size_t>(end - utf8));
    }
}

std::string Windows1252::toUtf8(std::string_view text)
{
    std::string out;
    appendUtf8(out, text);
    return out;
}

} // namespace zel
