#pragma once

#include <cstddef>
#include <cstdint>

namespace zel {

// A canonical deflate code, built, accepted and refused as the decoder
// (stb_image 2.27) builds its tables: it refuses lengths that name more codes
// than there are, but takes an incomplete set, whose missing codes then fail
// where they are read. Codes of up to `fastBits` bits are found in one
// look-up, longer ones as the decoder finds them.
//
// What a code read stands for is an entry, looked up whole: the bits it
// takes with its extra bits; whether it copies or ends the block; the bits
// of the code alone, the count and the mask of its extra bits, which give
// their value, and the value they add to; the literals it stands for; and
// whether it is a literal (the sign, the quickest test). In a block's table
// of literals and lengths an entry may stand for two literals in a row, or
// for a copy's length code, extra bits and distance code, taking the
// distance's extra bits too: then it tells the length's bits apart. An entry
// marked `more` needs more than itself: the block's end, a copy whose
// distance is not in it, or bits the table does not hold (`unresolved`).
class DeflateCode {
public:
    using Entry = std::uint64_t;

    // The fixed codes' table is built once, wide enough that a copy of up
    // to 10 bytes is read with its distance in one look-up; a block's own
    // codes are built for every block, in a table of up to `blockFastBits`.
    static constexpr unsigned mostFastBits = 12;
    static constexpr unsigned blockFastBits = 10;
    static constexpr Entry copies = 1 << 6;
    static constexpr Entry endsTheBlock = 1 << 7;
    // A distance entry of code 30 or 31, which the decoder takes as distance 0.
    static constexpr Entry fromNothing = 1 << 14;
    static constexpr Entry more = 1 << 15;
    static constexpr Entry unresolved = more;

    // What the symbols of a table stand for.
    enum class Alphabet { literalsAndLengths, distances, codeLengths };

    // Null, or the decoder's words for refusing the lengths. `tableBits`:
    // the bits of the table of one look-up (0: as a block's own codes need).
    const char* build(const std::uint8_t* lengths, unsigned count, Alphabet alphabet, unsigned tableBits = 0);

    // Where a literal's code leaves room in the table's bits for a whole
    // second literal's, one entry stands for both.
    void pairLiterals();
    // Where a length's code and extra bits leave room in the table's bits for
    // a whole code of `distances` (of a distance other than 0), one entry
    // stands for both, with the distance's extra bits.
    void joinDistances(const DeflateCode& distances);

    // Where at most one entry in 128 needs more than itself (after
    // joinDistances), and the codes are mostly literals: the plain table,
    // each entry of literals or of a copy joined to its distance as the bits
    // it takes and the bytes it inflates to (a copy's length is fixed by the
    // table's bits, which hold its extra bits), 0 for any other entry.
    // Whether it was made.
    bool makePlain();
    // An entry's bits (its lowest six) and bytes lie apart, so that a sum of
    // entries holds the sum of each, for sums of fewer than 2^20 bits.
    static const unsigned plainBytesShift = 20;
    static std::uint64_t plainEntry(std::uint64_t bits, std::uint64_t bytes) { return bits | bytes << plainBytesShift; }
    static std::uint64_t plainSpanOf(std::uint64_t entries) { return entries & ((1u << plainBytesShift) - 1); }
    static std::uint64_t plainBytesOf(std::uint64_t entries) { return entries >> plainBytesShift; }

    // The entry of the code the bits start with (first bit lowest), 0 if none.
    Entry decode(std::uint64_t bits) const
    {
        const Entry found = fast[bits & fastMask];
        return found != unresolved ? found : slowly(bits);
    }
    // Codes longer than the table's bits, and bits that start no code (0).
    Entry slowly(std::uint64_t bits) const;

    static unsigned spanOf(Entry entry) { return entry & 63; }
    static bool isLiteral(Entry entry) { return static_cast<std::int64_t>(entry) < 0; }
    static bool endsBlock(Entry entry) { return (entry & endsTheBlock) != 0; }
    static unsigned codeBitsOf(Entry entry) { return (entry >> 24) & 15; }
    static unsigned extraCountOf(Entry entry) { return (entry >> 28) & 15; }
    static unsigned extraMaskOf(Entry entry) { return (entry >> 32) & 0x1FFF; }
    static unsigned literalsIn(Entry entry) { return (entry >> 45) & 3; }
    static unsigned baseOf(Entry entry) { return (entry >> 48) & 0x7FFF; }
    // The value of a code with its extra bits, from the bits it starts;
    // with the literals it stands for, the bytes an entry inflates to.
    static unsigned valueOf(Entry entry, std::uint64_t bits)
    {
        return baseOf(entry) + (static_cast<unsigned>(bits >> codeBitsOf(entry)) & extraMaskOf(entry));
    }
    // The first literal alone of an entry for two, and a length alone of
    // one joined to its distance.
    static Entry firstOf(Entry entry)
    {
        if (literalsIn(entry) == 2)
            return codeBitsOf(entry) | literal | std::uint64_t(1) << 45 | (entry & std::uint64_t(15) << 24);
        if ((entry & lengthAlone) == 0)
            return entry;
        return (entry & ~(lengthAlone | 63)) | ((entry >> 8) & 63) | more;
    }

    // The extra bits of a length (from 257) or a distance symbol.
    static unsigned extraBitsOf(Alphabet alphabet, unsigned symbol);

    // Whether, by its codes' lengths, at most one code in sixteen stands
    // for a copy: such a block is read best guessing literals.
    bool mostlyLiterals() const { return fewCopies; }
    // Whether the plain table is made for these codes.
    bool hasPlain() const { return plainMade; }

    // The decoder's fixed codes.
    static const DeflateCode& fixedLengths();
    static const DeflateCode& fixedDistances();

    Entry fast[1 << mostFastBits];
    // As many entries as `fast`, and no fewer than a block's full table.
    std::uint32_t plain[1 << mostFastBits];
    std::uint64_t fastMask = 0;

private:
    static constexpr Entry literal = std::uint64_t(1) << 63;
    // Of an entry joined to its distance: the length's own bits.
    static constexpr Entry lengthAlone = Entry(63) << 8;

    unsigned fastBits = 0;
    bool fewCopies = false;
    // Entries that need more than themselves, once copies are joined.
    unsigned misses = 0;
    bool plainMade = false;
    // Past the codes of each length, as the first 16 bits read.
    int lastCode[17] = {};
    int firstCode[16] = {};
    int firstSymbol[16] = {};
    Entry inOrder[288];
};

} // namespace zel
