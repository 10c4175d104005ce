/*
 * Turns the code lengths of a deflate block into tables that tell, from the next bits read, what a
 * code stands for and how many bits it takes. `build` comes first: it fills the table of one
 * look-up and the canonical arrays that `slowly` searches for longer codes. `pairLiterals` and
 * `joinDistances` then rewrite entries of that table in place, the second from a distance code
 * already built. `makePlain` goes last, since it condenses the rewritten entries and relies on the
 * misses `joinDistances` counted.
 */
#include "render/DeflateCode.h"

#include <algorithm>
#include <cstring>

namespace zel {

namespace {

using Entry = DeflateCode::Entry;

// The decoder's tables: lengths 286 and 287 copy nothing, distances 30 and
// 31 are 0.
const std::uint16_t lengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                      35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
const std::uint8_t lengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                      3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 0, 0};
const std::uint16_t distanceBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,   33,
                                        49,   65,   97,   129,  193,  257,   385,   513,   769, 1025, 1537,
                                        2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0,   0};
const std::uint8_t distanceExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2, 3,  3,  4,  4,  5,  5,  6, 6,
                                        7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 0, 0};

const Entry literal = std::uint64_t(1) << 63;
const Entry oneLiteral = std::uint64_t(1) << 45;
const Entry twoLiterals = std::uint64_t(2) << 45;

// The fields do not overlap: whole span in bits 0 to 5, code bits from 24, extra count from 28,
// extra mask from 32, base from 48. Length symbol 266 with a 7-bit code gets span 8, mask 1 and
// base 13, so an extra bit of 1 reads as length 14.
Entry entryOf(Entry kind, unsigned bits, unsigned extra, unsigned base)
{
    return (bits + extra) | kind | static_cast<Entry>(bits) << 24 | static_cast<Entry>(extra) << 28 |
           static_cast<Entry>((1u << extra) - 1) << 32 | static_cast<Entry>(base) << 48;
}

Entry symbolEntry(DeflateCode::Alphabet alphabet, unsigned symbol, unsigned bits)
{
    switch (alphabet) {
    case DeflateCode::Alphabet::literalsAndLengths:
        if (symbol < 256)
            return entryOf(literal | oneLiteral, bits, 0, 0);
        if (symbol == 256)
            return entryOf(DeflateCode::endsTheBlock | DeflateCode::more, bits, 0, 0);
        // A copy starts out marked `more` because its distance is still to be read;
        // `joinDistances` clears the mark where it can.
        return entryOf(DeflateCode::copies | DeflateCode::more, bits, lengthExtra[symbol - 257],
                       lengthBase[symbol - 257]);
    case DeflateCode::Alphabet::distances:
        return entryOf(distanceBase[symbol] == 0 ? DeflateCode::fromNothing : 0, bits, distanceExtra[symbol],
                       distanceBase[symbol]);
    case DeflateCode::Alphabet::codeLengths:
        break;
    }
    // The symbol itself is the base, so `valueOf` gives it back with no extra bits added.
    return entryOf(0, bits, 0, symbol);
}

// The code's bits, last first: deflate packs a code's first bit lowest.
unsigned reversed(unsigned code, unsigned bits)
{
    // Swaps single bits, then pairs, nibbles and bytes, which turns all 16 bits round; the final
    // shift drops the unused low end. Code 110 of 3 bits becomes 0x6000, then 011.
    code = ((code & 0xAAAA) >> 1) | ((code & 0x5555) << 1);
    code = ((code & 0xCCCC) >> 2) | ((code & 0x3333) << 2);
    code = ((code & 0xF0F0) >> 4) | ((code & 0x0F0F) << 4);
    code = ((code & 0xFF00) >> 8) | ((code & 0x00FF) << 8);
    return code >> (16 - bits);
}

} // namespace

// Each length must be at most 15 and `count` at most 288, the sizes of the arrays they index. A
// refusal returns before `fast` is refilled, so the object is not to be read until a later build
// succeeds.
const char* DeflateCode::build(const std::uint8_t* lengths, unsigned count, Alphabet alphabet, unsigned tableBits)
{
    int sizes[16] = {};
    for (unsigned i = 0; i < count; ++i)
        ++sizes[lengths[i]];
    sizes[0] = 0;
    for (int i = 1; i < 16; ++i)
        if (sizes[i] > (1 << i))
            return "bad sizes";
    int code = 0;
    int symbols = 0;
    int next[16] = {};
    unsigned longest = 0;
    for (int i = 1; i < 16; ++i) {
        next[i] = code;
        firstCode[i] = code;
        firstSymbol[i] = symbols;
        code += sizes[i];
        if (sizes[i] != 0) {
            // Lengths 1, 1, 2 pass the size test but fail here: the two 1-bit codes use up
            // everything, so the 2-bit code would be 4, which needs three bits.
            if (code - 1 >= (1 << i))
                return "bad codelengths";
            longest = static_cast<unsigned>(i);
        }
        // Aligned to 16 bits, so that codes of different lengths compare as plain numbers. For
        // lengths 1, 2, 2 the limits are 0x8000 and 0x10000.
        lastCode[i] = code << (16 - i);
        code <<= 1;
        symbols += sizes[i];
    }
    // Above any 16-bit value, so the search in `slowly` always ends.
    lastCode[16] = 0x10000;
    misses = 0;
    plainMade = false;
    // A block's own codes are built afresh for every block: their table is
    // no larger than the longest code needs.
    if (tableBits == 0)
        tableBits = longest == 0 ? 1 : longest < blockFastBits ? longest : blockFastBits;
    fastBits = tableBits;
    fastMask = (std::uint64_t(1) << fastBits) - 1;
    std::fill(fast, fast + (std::size_t(1) << fastBits), unresolved);
    // A code of n bits is read about once in 2^n codes.
    std::uint32_t copyShare = 0;
    for (unsigned symbol = 0; symbol < count; ++symbol) {
        const unsigned bits = lengths[symbol];
        if (bits == 0)
            continue;
        // Shares are counted in units of 1/32768: a 5-bit length code adds 1024, and up to 2048 in
        // all still counts as few copies.
        if (alphabet == Alphabet::literalsAndLengths && symbol > 256)
            copyShare += std::uint32_t(1) << (15 - bits);
        const Entry found = symbolEntry(alphabet, symbol, bits);
        // Ordered by code length, then by symbol: the code's rank among those of its length is
        // added to where that length begins.
        inOrder[next[bits] - firstCode[bits] + firstSymbol[bits]] = found;
        // The bits above a short code may be anything, so its entry is repeated for each of their
        // values: a 3-bit code fills every eighth slot, 128 of 1024.
        if (bits <= fastBits)
            for (unsigned j = reversed(static_cast<unsigned>(next[bits]), bits); j < (1u << fastBits); j += 1u << bits)
                fast[j] = found;
        ++next[bits];
    }
    fewCopies = copyShare <= (std::uint32_t(1) << 15) / 16;
    return nullptr;
}

// From the last entry down, so that the second is looked up before its own
// entry is paired.
void DeflateCode::pairLiterals()
{
    for (unsigned j = (1u << fastBits); j-- > 0;) {
        const Entry first = fast[j];
        if (!isLiteral(first) || spanOf(first) >= fastBits)
            continue;
        const Entry second = fast[j >> spanOf(first)];
        // The shift brought zeros in at the top, so the second literal counts only if its code
        // lies wholly in the bits really left. The first one's span is kept at bit 24 for
        // `firstOf` to split them again.
        if (isLiteral(second) && spanOf(second) <= fastBits - spanOf(first))
            fast[j] = (spanOf(first) + spanOf(second)) | literal | twoLiterals |
                      static_cast<Entry>(spanOf(first)) << 24;
    }
}

void DeflateCode::joinDistances(const DeflateCode& distances)
{
    misses = 0;
    for (unsigned j = 0; j < (1u << fastBits); ++j) {
        const Entry length = fast[j];
        // Counts the block's end and unresolved slots too; a successful join takes its own count
        // back.
        misses += (length & more) != 0;
        if ((length & copies) == 0 || spanOf(length) >= fastBits)
            continue;
        const Entry away = distances.fast[(j >> spanOf(length)) & distances.fastMask];
        // Only the distance's code must fit, not its extra bits: their number is known from the
        // entry, and their value is not needed to pass over them.
        if (away != unresolved && (away & fromNothing) == 0 && codeBitsOf(away) <= fastBits - spanOf(length)) {
            // A 7-bit length and a distance of 5 code bits and 1 extra bit give span 13, with 7
            // kept at bit 8.
            fast[j] = (length & ~(more | 63)) | static_cast<Entry>(spanOf(length)) << 8 |
                      (spanOf(length) + spanOf(away));
            --misses;
        }
    }
}

bool DeflateCode::makePlain()
{
    // A full 1024-entry table may hold 8 misses; one under 128 entries may hold none.
    plainMade = fewCopies && fastBits <= blockFastBits && misses <= (1u << fastBits) / 128;
    if (!plainMade)
        return false;
    for (unsigned j = 0; j < (1u << fastBits); ++j) {
        const Entry found = fast[j];
        // Two literals of 4 and 5 bits become 9 bits and 2 bytes. No plain entry is 0, as each
        // takes at least one bit.
        plain[j] = (found & more) != 0 ? 0 : plainEntry(spanOf(found), literalsIn(found) + valueOf(found, j));
    }
    // A table of fewer bits stands as many times as a block's full one.
    for (unsigned j = (1u << fastBits); j < (1u << blockFastBits); ++j)
        plain[j] = plain[j & fastMask];
    return true;
}

DeflateCode::Entry DeflateCode::slowly(std::uint64_t bits) const
{
    const int first = static_cast<int>(reversed(static_cast<unsigned>(bits & 0xFFFF), 16));
    // Shorter codes would have been found in the table, so the search starts just past its width.
    unsigned length = fastBits + 1;
    while (first >= lastCode[length])
        ++length;
    // No length claims these bits, as can happen with an incomplete set; 0 is no real entry, since
    // those have a span of at least 1.
    if (length >= 16)
        return 0;
    return inOrder[(first >> (16 - length)) - firstCode[length] + firstSymbol[length]];
}

unsigned DeflateCode::extraBitsOf(Alphabet alphabet, unsigned symbol)
{
    if (alphabet == Alphabet::literalsAndLengths)
        return symbol > 256 && symbol < 288 ? lengthExtra[symbol - 257] : 0;
    return alphabet == Alphabet::distances && symbol < 32 ? distanceExtra[symbol] : 0;
}

const DeflateCode& DeflateCode::fixedLengths()
{
    static const DeflateCode code = [] {
        // Symbols 286 and 287 are included because the set is complete only with them: 24/128 +
        // 152/256 + 112/512 = 1.
        std::uint8_t lengths[288];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        DeflateCode built;
        built.build(lengths, 288, Alphabet::literalsAndLengths, mostFastBits);
        built.pairLiterals();
        built.joinDistances(fixedDistances());
        built.makePlain();
        return built;
    }();
    return code;
}

const DeflateCode& DeflateCode::fixedDistances()
{
    // Made on the first call, so `fixedLengths` can use it while building its own table. All 32
    // codes have 5 bits, which makes a 32-entry table with no slot unresolved.
    static const DeflateCode code = [] {
        std::uint8_t lengths[32];
        std::memset(lengths, 5, 32);
        DeflateCode built;
        built.build(lengths, 32, Alphabet::distances);
        return built;
    }();
    return code;
}

} // namespace zel
