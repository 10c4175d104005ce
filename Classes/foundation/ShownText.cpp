#include "foundation/ShownText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zel {
namespace {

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
    const Range* const end = hidden + sizeof hidden / sizeof hidden[0];
    const Range* const range =
        std::lower_bound(hidden, end, c, [](const Range& r, std::uint32_t value) { return r.last < value; });
    return range != end && c >= range->first;
}

// The length of the well-formed UTF-8 character at the start of the bytes
// when it is one a line may show, with the character; 0 otherwise (overlong
// forms, surrogates and cut sequences included). size is at least 1.
std::size_t printableCharacterLength(const char* bytes, std::size_t size, std::uint32_t& character)
{
    const unsigned char lead = static_cast<unsigned char>(bytes[0]);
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
    if (size < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(bytes[k]);
        if (next < low || next > high)
            return 0;
        low = 0x80;
        high = 0xBF;
        c = (c << 6) | (next & 0x3Fu);
    }
    character = c;
    return movesOrHidesText(c) ? 0 : length;
}

std::size_t printableCharacterLength(const char* bytes, std::size_t size)
{
    std::uint32_t character = 0;
    return printableCharacterLength(bytes, size, character);
}

bool isPrintableAscii(char c)
{
    return c >= 0x20 && c < 0x7F;
}

// A two-byte character shows whatever its second byte when its lead is one
// of these: no character that moves or hides text has it (they lead with
// 0xC2, 0xCD, 0xD8, 0xDB and 0xDC). Accented Latin, Greek, Cyrillic, Hebrew.
bool leadAlwaysShows(unsigned char lead)
{
    return (lead >= 0xC3 && lead <= 0xCC) || (lead >= 0xCE && lead <= 0xD7) || lead == 0xD9 || lead == 0xDA ||
           (lead >= 0xDD && lead <= 0xDF);
}

// The length of the printable ASCII the bytes start with, eight bytes at a
// time: most lines are that all through, and each is looked at once.
std::size_t printableAsciiRun(const char* bytes, std::size_t size)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        // A high bit where a byte is 0x80 or more, below 0x20 (the
        // subtraction borrows) or 0x7F (its xor is zero and borrows); a
        // borrow reaches higher bytes only from a byte that is one of them,
        // so the lowest high bit marks the first byte that is no plain text.
        const std::uint64_t marks = (word | (word - 0x20 * ones) | ((word ^ 0x7F * ones) - ones)) & highBits;
        if (marks != 0) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            return at + static_cast<std::size_t>(__builtin_ctzll(marks)) / 8;
#else
            break;
#endif
        }
    }
    while (at < size && isPrintableAscii(bytes[at]))
        ++at;
    return at;
}

// Whether the character U+2000 to U+2FFF of these last two bytes (after the
// lead 0xE2) moves or hides text: the ranges of movesOrHidesText there.
bool punctuationMovesOrHides(unsigned char second, unsigned char third)
{
    const std::uint32_t c = 0x2000u | (second & 0x3Fu) << 6 | (third & 0x3Fu);
    return c - 0x200Bu <= 0x200Fu - 0x200Bu || c - 0x2028u <= 0x202Eu - 0x2028u || c - 0x2060u <= 0x206Fu - 0x2060u;
}

// How far from the start of the bytes everything shows as it is, found 32
// bytes at a time: printable ASCII, the two-byte characters whose lead alone
// says they show (see leadAlwaysShows: accented Latin, Greek, Cyrillic) and
// the three-byte ones of 0xE2 (punctuation, currency, signs) that show. Short
// of the first block holding anything else, which ends the run at its first
// byte that is not printable ASCII, or short of the last bytes, fewer than a
// block.
std::size_t shownBlocks(const char* bytes, std::size_t size)
{
    std::size_t at = 0;
#if defined(__SSE2__)
    const auto all = [](int byte) { return _mm_set1_epi8(static_cast<char>(byte)); };
    // One bit a byte of a block, from the test of each of its halves.
    const auto mask = [](__m128i low, __m128i high) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
               static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16;
    };
    // As signed numbers, the bytes from 0x80 on are below zero: below 0x20
    // are the controls and every high byte, below 0xC0 (-64) the
    // continuations.
    const auto notPlain = [](__m128i half, __m128i space, __m128i del) {
        return _mm_or_si128(_mm_cmplt_epi8(half, space), _mm_cmpeq_epi8(half, del));
    };
    // 0xC3 to 0xD7 but 0xCD, as an unsigned distance from 0xC3.
    const auto twoByteLeads = [](__m128i half, __m128i c3, __m128i cd, __m128i span) {
        const __m128i fromC3 = _mm_sub_epi8(half, c3);
        return _mm_andnot_si128(_mm_cmpeq_epi8(half, cd), _mm_cmpeq_epi8(_mm_min_epu8(fromC3, span), fromC3));
    };
    const __m128i space = all(0x20);
    const __m128i del = all(0x7F);
    const __m128i c0 = all(0xC0);
    const __m128i c3 = all(0xC3);
    const __m128i cd = all(0xCD);
    const __m128i e2 = all(0xE2);
    const __m128i span = all(0xD7 - 0xC3);
    // The continuations the block before still owes this one, and how many
    // bytes back the character owing them starts.
    std::uint64_t owed = 0;
    std::size_t owingStart = 0;
    for (; at + 32 <= size; at += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 16));
        const std::uint32_t other = mask(notPlain(low, space, del), notPlain(high, space, del));
        if ((other | owed) == 0)
            continue;
        const std::uint32_t highBytes = mask(low, high);
        const std::uint32_t continuations = mask(_mm_cmplt_epi8(low, c0), _mm_cmplt_epi8(high, c0));
        const std::uint32_t leads = mask(twoByteLeads(low, c3, cd, span), twoByteLeads(high, c3, cd, span));
        const std::uint32_t punctuation = mask(_mm_cmpeq_epi8(low, e2), _mm_cmpeq_epi8(high, e2));
        const std::uint64_t expected = static_cast<std::uint64_t>(leads | punctuation) << 1 |
                                       static_cast<std::uint64_t>(punctuation) << 2 | owed;
        // Out: a control, a high byte that is no lead or continuation, a
        // continuation without its lead, a lead without its continuations.
        std::uint32_t out = (other & ~highBytes) | (highBytes ^ leads ^ punctuation ^ continuations) |
                            (continuations ^ static_cast<std::uint32_t>(expected));
        for (std::uint32_t each = punctuation; each != 0 && out == 0; each &= each - 1) {
            const std::size_t lead = at + static_cast<std::size_t>(__builtin_ctz(each));
            if (lead + 2 < size && punctuationMovesOrHides(static_cast<unsigned char>(bytes[lead + 1]),
                                                           static_cast<unsigned char>(bytes[lead + 2])))
                out = 1;
        }
        if (out != 0)
            return owed != 0 ? at - owingStart : at + static_cast<std::size_t>(__builtin_ctz(other));
        owed = expected >> 32;
        owingStart = (leads | punctuation) >> 31 != 0 ? 1 : (punctuation >> 30 & 1u) * 2;
    }
    at -= owed != 0 ? owingStart : 0;
#else
    (void)bytes;
    (void)size;
#endif
    return at;
}

void appendEscaped(std::string& out, unsigned char byte)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    const char escaped[4] = {'\\', 'x', hexDigits[byte >> 4], hexDigits[byte & 15]};
    out.append(escaped, 4);
}

} // namespace

// The bytes shown as they are go out in whole runs, between the bytes that
// are escaped; most texts are one run.
void ShownText::append(std::string& out, std::string_view text)
{
    const char* const bytes = text.data();
    const std::size_t size = text.size();
    std::size_t shownFrom = 0;
    std::size_t at = 0;
    while (at < size) {
        at += shownBlocks(bytes + at, size - at);
        // The block the fast test turned down, or the last bytes, a
        // character at a time: trying the block again would fail again.
        const std::size_t blockEnd = std::min(size, at + 32);
        while (at < blockEnd) {
            at += printableAsciiRun(bytes + at, blockEnd - at);
            if (at == blockEnd)
                break;
            const unsigned char lead = static_cast<unsigned char>(bytes[at]);
            std::size_t length = 0;
            if (leadAlwaysShows(lead) && at + 1 < size &&
                (static_cast<unsigned char>(bytes[at + 1]) & 0xC0u) == 0x80u)
                length = 2;
            else if (lead >= 0xC2)
                length = printableCharacterLength(bytes + at, size - at);
            if (length > 0) {
                at += length;
                continue;
            }
            out.append(bytes + shownFrom, at - shownFrom);
            appendEscaped(out, lead);
            shownFrom = ++at;
        }
    }
    out.append(bytes + shownFrom, size - shownFrom);
}

std::size_t ShownText::shownCharacter(std::string_view text, std::uint32_t& character)
{
    if (text.empty())
        return 0;
    if (isPrintableAscii(text[0])) {
        character = static_cast<unsigned char>(text[0]);
        return 1;
    }
    return printableCharacterLength(text.data(), text.size(), character);
}

void ShownText::appendPlainly(std::string& out, std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        if (isPrintableAscii(text[at])) {
            out += text[at++];
            continue;
        }
        const std::size_t length = printableCharacterLength(text.data() + at, text.size() - at);
        if (length > 0) {
            out.append(text.data() + at, length);
            at += length;
            continue;
        }
        appendEscaped(out, static_cast<unsigned char>(text[at++]));
    }
}

} // namespace zel
