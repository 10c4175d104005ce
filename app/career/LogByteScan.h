#pragma once

// Fast paths of the mission log reader. A block of 16 bytes is compared with
// a byte in every lane at once (_mm_cmpeq_epi8), and the lanes that match
// become the bits of a mask (_mm_movemask_epi8): bit i for byte i. Lines,
// blanks, colons and the bytes that need care are then found by bit
// arithmetic on the masks instead of a test per byte. Only where the compiler
// has SSE2 and 128-bit integers; the plain cutter and splitter are held to
// the same results.

#if defined(__SSE2__) && defined(__SIZEOF_INT128__)

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#define MISSION_LOG_FAST_SCAN 1

class LogByteScan {
public:
    using Bits128 = unsigned __int128;

    // Index of the first CR, LF or zero byte in [at, end); end when none. The
    // bytes up to end + scanSlack must be readable.
    static std::size_t findLineByte(const char* bytes, std::size_t at, std::size_t end)
    {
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
    }

    // The lowest count bits, count below 128.
    static Bits128 lowBits(std::size_t count)
    {
        return (Bits128(1) << count) - 1;
    }

    // Index of the lowest set bit; the mask is not zero.
    static std::size_t lowestBit(std::uint64_t bits)
    {
        return static_cast<std::size_t>(__builtin_ctzll(bits));
    }

    static std::size_t lowestBit(Bits128 bits)
    {
        const auto low = static_cast<std::uint64_t>(bits);
        return low != 0 ? lowestBit(low) : 64 + lowestBit(static_cast<std::uint64_t>(bits >> 64));
    }

    // One past the highest set bit; 0 for no bit.
    static std::size_t pastHighestBit(std::uint64_t bits)
    {
        return bits != 0 ? 64 - static_cast<std::size_t>(__builtin_clzll(bits)) : 0;
    }

    static std::size_t pastHighestBit(Bits128 bits)
    {
        const auto high = static_cast<std::uint64_t>(bits >> 64);
        return high != 0 ? 64 + pastHighestBit(high) : pastHighestBit(static_cast<std::uint64_t>(bits));
    }

    // Masks of the 16-byte blocks First to Last - 1 of 64 bytes, bit i for byte
    // i, added to the masks given: blanks, colons, and the bytes at or below "("
    // other than the blank. Those are the line ends (CR, LF, zero) and the bytes
    // that take a line the general way (tab, quotes, "("), with a few rare ones
    // ("!", "#" to "&") that only cost a line the slower split. A byte is at or
    // below "(" when the unsigned minimum of it and "(" is the byte itself.
    template <int First, int Last>
    static void scanBlocks(const char* s, std::uint64_t& blanks, std::uint64_t& colons, std::uint64_t& stops)
    {
        for (int block = First; block < Last; ++block) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * block));
            const auto maskOf = [block](__m128i hits) {
                return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << (16 * block);
            };
            const std::uint64_t blank = maskOf(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')));
            blanks |= blank;
            colons |= maskOf(_mm_cmpeq_epi8(b, _mm_set1_epi8(':')));
            stops |= maskOf(_mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8('(')), b)) & ~blank;
        }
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
    static TokenScan scanToken(const char* s, std::size_t at, std::size_t n, std::size_t readable)
    {
        TokenScan scan{n, n, n, false};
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
        return scan;
    }
};

#endif
