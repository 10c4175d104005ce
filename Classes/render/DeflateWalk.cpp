// The decoder's inflater reads its bits through a 32-bit buffer it fills a
// byte at a time, with zeros once the data is spent, and fails where it would
// look for a code with fewer than 16 bits in hand and no byte left. Where it
// fails, and what it reads past the end, both depend on how many bits it
// holds at each step, so the walk keeps that count as it does, beside a
// reader of its own that loads eight bytes at a time.
#include "render/DeflateWalk.h"

#include <cstring>

namespace zel {

namespace {

using Result = DeflateWalk::Result;
using End = DeflateWalk::End;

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
const std::uint8_t codeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// What a symbol does.
struct Symbol {
    enum Kind : std::uint64_t { plain = 0, copy = 1 << 6, blockEnd = 1 << 7, literal = std::uint64_t(1) << 63 };
    Kind kind;
    unsigned extra;
    unsigned base;
};

Symbol literalOrLength(unsigned symbol)
{
    if (symbol < 256)
        return {Symbol::literal, 0, 0};
    if (symbol == 256)
        return {Symbol::blockEnd, 0, 0};
    return {Symbol::copy, lengthExtra[symbol - 257], lengthBase[symbol - 257]};
}

Symbol distance(unsigned symbol)
{
    return {Symbol::plain, distanceExtra[symbol], distanceBase[symbol]};
}

Symbol codeLength(unsigned symbol)
{
    return {Symbol::plain, 0, symbol};
}

// What a code read stands for, looked up whole (never 0, so that 0 says "no
// code here"): the bits it takes with its extra bits; whether it copies or
// ends the block; the row of the decoder's counts it moves along (below);
// the bits of the code alone and the mask of its extra bits, which give
// their value, and the value they add to; and whether it is a literal (the
// sign, the quickest test). In a block's table of literals and lengths, an
// entry may stand for two literals in a row.
using Entry = std::uint64_t;

const unsigned countRows = 2 * 256;
const unsigned countRow = 33;

Entry entryOf(const Symbol& symbol, unsigned bits)
{
    return (bits + symbol.extra) | symbol.kind | static_cast<Entry>((bits | symbol.extra << 4) * countRow) << 8 |
           static_cast<Entry>(bits) << 24 | static_cast<Entry>((1u << symbol.extra) - 1) << 32 |
           static_cast<Entry>(symbol.base) << 48;
}

const Entry secondLiteral = std::uint64_t(1) << 45;

// Two literals' codes read in one: the decoder's counts along a row of its own.
Entry literalsOf(unsigned firstBits, unsigned secondBits)
{
    return (firstBits + secondBits) | Symbol::literal | secondLiteral |
           static_cast<Entry>((256 + (firstBits | secondBits << 4)) * countRow) << 8 |
           static_cast<Entry>(firstBits) << 24;
}

unsigned spanOf(Entry entry) { return entry & 63; }
bool isLiteral(Entry entry) { return static_cast<std::int64_t>(entry) < 0; }
bool endsBlock(Entry entry) { return (entry & Symbol::blockEnd) != 0; }
unsigned countRowOf(Entry entry) { return (entry >> 8) & 0x7FFF; }
unsigned codeBitsOf(Entry entry) { return (entry >> 24) & 15; }
unsigned extraMaskOf(Entry entry) { return (entry >> 32) & 0x1FFF; }
unsigned literalsIn(Entry entry) { return 1 + ((entry >> 45) & 1); }
unsigned baseOf(Entry entry) { return (entry >> 48) & 0x7FFF; }
// The first literal alone of an entry for two.
Entry firstLiteralOf(Entry entry)
{
    return (entry & secondLiteral) != 0 ? entryOf({Symbol::literal, 0, 0}, codeBitsOf(entry)) : entry;
}

// The count of bits the decoder holds after it reads a code and its extra
// bits, or two literals' codes, from each count it held before: it fills
// up past 24 bits, a byte at a time, where it holds fewer than 16 before a
// code or fewer than the extra bits before them. A code's count moves along
// one row, which its entry names.
struct DecoderCounts {
    std::uint8_t after[countRows * countRow];

    DecoderCounts()
    {
        for (unsigned row = 0; row < 256; ++row)
            for (int holds = 0; holds < static_cast<int>(countRow); ++holds) {
                const unsigned first = row & 15;
                const unsigned second = row >> 4;
                after[row * countRow + static_cast<unsigned>(holds)] =
                    static_cast<std::uint8_t>(taken(taken(holds, 16, first), static_cast<int>(second), second));
                after[(256 + row) * countRow + static_cast<unsigned>(holds)] =
                    static_cast<std::uint8_t>(taken(taken(holds, 16, first), 16, second));
            }
    }

    static int taken(int holds, int needed, unsigned count)
    {
        const int filled = holds < needed ? 25 + ((holds - 1) & 7) : holds;
        return filled - static_cast<int>(count);
    }
};

const DecoderCounts& decoderCounts()
{
    static const DecoderCounts counts;
    return counts;
}

// The code's bits, last first: deflate packs a code's first bit lowest.
unsigned reversed(unsigned code, unsigned bits)
{
    code = ((code & 0xAAAA) >> 1) | ((code & 0x5555) << 1);
    code = ((code & 0xCCCC) >> 2) | ((code & 0x3333) << 2);
    code = ((code & 0xF0F0) >> 4) | ((code & 0x0F0F) << 4);
    code = ((code & 0xFF00) >> 8) | ((code & 0x00FF) << 8);
    return code >> (16 - bits);
}

// A canonical code, built, accepted and refused as the decoder does: it
// refuses lengths that name more codes than there are, but takes an
// incomplete set, whose missing codes then fail where they are read. Codes
// of up to `fastBits` bits are found in one look-up, longer ones as the
// decoder finds them.
class Code {
public:
    static const unsigned mostFastBits = 10;

    // Null, or the decoder's words for refusing the lengths.
    template <class SymbolOf> const char* build(const std::uint8_t* lengths, unsigned count, SymbolOf symbolOf)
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
                if (code - 1 >= (1 << i))
                    return "bad codelengths";
                longest = static_cast<unsigned>(i);
            }
            lastCode[i] = code << (16 - i);
            code <<= 1;
            symbols += sizes[i];
        }
        lastCode[16] = 0x10000;
        // A table no larger than the longest code needs: a block's own codes
        // are built afresh for every block.
        fastBits = longest == 0 ? 1 : longest < mostFastBits ? longest : mostFastBits;
        fastMask = (std::uint64_t(1) << fastBits) - 1;
        std::memset(fast, 0, sizeof fast[0] << fastBits);
        for (unsigned symbol = 0; symbol < count; ++symbol) {
            const unsigned bits = lengths[symbol];
            if (bits == 0)
                continue;
            const Entry found = entryOf(symbolOf(symbol), bits);
            inOrder[next[bits] - firstCode[bits] + firstSymbol[bits]] = found;
            if (bits <= fastBits)
                for (unsigned j = reversed(static_cast<unsigned>(next[bits]), bits); j < (1u << fastBits);
                     j += 1u << bits)
                    fast[j] = found;
            ++next[bits];
        }
        return nullptr;
    }

    // Where a literal's code leaves room in the table's bits for a whole
    // second literal's, one entry stands for both. From the last entry down,
    // so that the second is looked up before its own entry is paired.
    void pairLiterals()
    {
        for (unsigned j = (1u << fastBits); j-- > 0;) {
            const Entry first = fast[j];
            if (!isLiteral(first) || spanOf(first) >= fastBits)
                continue;
            const Entry second = fast[j >> spanOf(first)];
            if (isLiteral(second) && spanOf(second) <= fastBits - spanOf(first))
                fast[j] = literalsOf(spanOf(first), spanOf(second));
        }
    }

    // The entry of the code the bits start with (first bit lowest), 0 if none.
    Entry decode(std::uint64_t bits) const
    {
        const Entry found = fast[bits & fastMask];
        return found != 0 ? found : slowly(bits);
    }

    // Codes longer than the table's bits, and bits that start no code.
    [[gnu::noinline]] Entry slowly(std::uint64_t bits) const
    {
        const int first = static_cast<int>(reversed(static_cast<unsigned>(bits & 0xFFFF), 16));
        unsigned length = fastBits + 1;
        while (first >= lastCode[length])
            ++length;
        if (length >= 16)
            return 0;
        return inOrder[(first >> (16 - length)) - firstCode[length] + firstSymbol[length]];
    }

    Entry fast[1 << mostFastBits];
    std::uint64_t fastMask = 0;

private:
    unsigned fastBits = 0;
    // Past the codes of each length, as the first 16 bits read.
    int lastCode[17] = {};
    int firstCode[16] = {};
    int firstSymbol[16] = {};
    Entry inOrder[288];
};

const Code& fixedLengthCode()
{
    static const Code code = [] {
        std::uint8_t lengths[288];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        Code built;
        built.build(lengths, 288, literalOrLength);
        built.pairLiterals();
        return built;
    }();
    return code;
}

const Code& fixedDistanceCode()
{
    static const Code code = [] {
        std::uint8_t lengths[32];
        std::memset(lengths, 5, 32);
        Code built;
        built.build(lengths, 32, distance);
        return built;
    }();
    return code;
}

// Two readers of the same bits: ours, which loads eight bytes at a time and
// holds at least 56 bits after each fill; and the decoder's, of which only
// the count of bits it holds is kept (the bytes it has taken follow from
// that). A copy in locals keeps the hot loop in registers.
struct Bits {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t next = 0;
    std::uint64_t bits = 0;
    unsigned held = 0;
    unsigned decoderHolds = 0;

    // With eight bytes left to load.
    void refillFast()
    {
        std::uint64_t word;
        std::memcpy(&word, data + next, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        word = __builtin_bswap64(word);
#endif
        bits |= word << held;
        next += (63 - held) >> 3;
        held |= 56;
    }

    void refill()
    {
        if (next + 8 <= size) {
            refillFast();
            return;
        }
        while (held <= 56) {
            bits |= static_cast<std::uint64_t>(next < size ? data[next] : 0) << held;
            ++next;
            held += 8;
        }
    }

    std::uint64_t read() const { return 8 * static_cast<std::uint64_t>(next) - held; }
    // The bytes the decoder has taken, zeros past the end counted.
    std::size_t fetched() const { return static_cast<std::size_t>((read() + decoderHolds) / 8); }
    bool pastTheEnd() const { return read() >= 8 * static_cast<std::uint64_t>(size); }

    // Whether the decoder reads a code here: it fails where it holds fewer
    // than 16 bits and has taken every byte.
    bool codeReadable() const { return decoderHolds >= 16 || fetched() < size; }

    // A code and its extra bits, where the decoder reads it: their value.
    unsigned take(Entry found, const DecoderCounts& counts)
    {
        decoderHolds = counts.after[countRowOf(found) + decoderHolds];
        const unsigned value = static_cast<unsigned>(bits >> codeBitsOf(found)) & extraMaskOf(found);
        bits >>= spanOf(found);
        held -= spanOf(found);
        return value;
    }

    // Bits read for themselves.
    unsigned receive(unsigned count)
    {
        decoderHolds = static_cast<unsigned>(DecoderCounts::taken(static_cast<int>(decoderHolds), static_cast<int>(count), count));
        const unsigned value = static_cast<unsigned>(bits & ((1u << count) - 1));
        bits >>= count;
        held -= count;
        return value;
    }
};

class Walker {
public:
    Walker(const unsigned char* data, std::size_t size, std::uint64_t capacity, std::uint64_t shown)
        : capacity(capacity), shown(shown), counts(decoderCounts())
    {
        in.data = data;
        in.size = size;
    }

    Result walk(bool zlibHeader, DeflateWalk::Reach reach)
    {
        if (zlibHeader) {
            const unsigned method = in.size > 0 ? in.data[0] : 0;
            const unsigned flags = in.size > 1 ? in.data[1] : 0;
            if (in.size <= 2 || (method * 256 + flags) % 31 != 0)
                return failed("bad zlib header");
            if ((flags & 32) != 0)
                return failed("no preset dict");
            if ((method & 15) != 8)
                return failed("bad compression");
            in.next = 2;
        }
        for (;;) {
            in.refill();
            const unsigned last = in.receive(1);
            const unsigned type = in.receive(2);
            if (type == 0) {
                if (const char* failure = storedBlock())
                    return failed(failure);
            } else if (type == 3) {
                return failed(""); // the decoder gives up without a word
            } else {
                if (type == 2) {
                    if (const char* failure = readCodes())
                        return failed(failure);
                }
                const Code& lengths = type == 1 ? fixedLengthCode() : lengthCode;
                const Code& distances = type == 1 ? fixedDistanceCode() : distanceCode;
                if (last != 0 && reach == DeflateWalk::Reach::faults && type == 2 && harmless()) {
                    Result result;
                    result.end = End::harmless;
                    result.inflated = inflated;
                    return result;
                }
                const Result result = codedBlock(lengths, distances);
                if (result.end != End::finished)
                    return result;
            }
            if (last != 0) {
                Result result;
                result.end = End::finished;
                result.inflated = inflated;
                return result;
            }
        }
    }

private:
    Result failed(const char* failure) const
    {
        Result result;
        result.inflated = inflated;
        result.failure = failure;
        return result;
    }

    // The decoder drops the bits up to the next byte, then reads the
    // block's length and its complement from the bytes it holds and on.
    const char* storedBlock()
    {
        const std::size_t size = in.size;
        const std::size_t start = in.fetched() - in.decoderHolds / 8;
        unsigned header[4];
        for (std::size_t i = 0; i < 4; ++i)
            header[i] = start + i < size ? in.data[start + i] : 0;
        const unsigned length = header[1] * 256 + header[0];
        if (header[3] * 256 + header[2] != (length ^ 0xFFFF))
            return "zlib corrupt";
        const std::size_t from = start + 4 < size ? start + 4 : size;
        if (length > size - from)
            return "read past buffer";
        if (length > capacity - inflated)
            return "outofmem";
        inflated += length;
        in.next = from + length;
        in.bits = 0;
        in.held = 0;
        in.decoderHolds = 0;
        return nullptr;
    }

    // A block's own codes.
    const char* readCodes()
    {
        in.refill();
        const unsigned lengthCount = in.receive(5) + 257;
        const unsigned distanceCount = in.receive(5) + 1;
        const unsigned codeLengthCount = in.receive(4) + 4;
        std::uint8_t codeLengths[19] = {};
        for (unsigned i = 0; i < codeLengthCount; ++i) {
            in.refill();
            codeLengths[codeLengthOrder[i]] = static_cast<std::uint8_t>(in.receive(3));
        }
        if (const char* failure = codeLengthCode.build(codeLengths, 19, codeLength))
            return failure;
        const unsigned total = lengthCount + distanceCount;
        unsigned n = 0;
        while (n < total) {
            in.refill();
            if (!in.codeReadable())
                return "bad codelengths";
            const Entry found = codeLengthCode.decode(in.bits);
            if (found == 0)
                return "bad codelengths";
            in.take(found, counts);
            const unsigned symbol = baseOf(found);
            if (symbol < 16) {
                lengths[n++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t fill = 0;
            unsigned repeat = 0;
            if (symbol == 16) {
                repeat = in.receive(2) + 3;
                if (n == 0)
                    return "bad codelengths";
                fill = lengths[n - 1];
            } else if (symbol == 17) {
                repeat = in.receive(3) + 3;
            } else {
                repeat = in.receive(7) + 11;
            }
            if (total - n < repeat)
                return "bad codelengths";
            std::memset(lengths + n, fill, repeat);
            n += repeat;
        }
        blockLengthCount = lengthCount;
        blockDistanceCount = distanceCount;
        if (const char* failure = lengthCode.build(lengths, lengthCount, literalOrLength))
            return failure;
        lengthCode.pairLiterals();
        return distanceCode.build(lengths + lengthCount, distanceCount, distance);
    }

    // The symbol of the code of zeros: the first of the shortest.
    static unsigned zeroCode(const std::uint8_t* lengths, unsigned count)
    {
        unsigned found = count;
        for (unsigned symbol = 0; symbol < count; ++symbol)
            if (lengths[symbol] != 0 && (found == count || lengths[symbol] < lengths[found]))
                found = symbol;
        return found;
    }

    // Whether the decoder, reading the same copy from zeros again and again
    // (a code of `lengthBits` bits and `lengthExtra` extra bits, then one of
    // `distanceBits` and `distanceExtra`), can come round to a count of
    // bits it held before, from any count.
    static bool comesRound(unsigned lengthBits, unsigned lengthExtra, unsigned distanceBits, unsigned distanceExtra)
    {
        for (int start = 0; start <= 32; ++start) {
            std::uint64_t seen = 0;
            for (int holds = start; holds >= 16;) {
                if ((seen >> holds & 1) != 0)
                    return true;
                seen |= std::uint64_t(1) << holds;
                holds = DecoderCounts::taken(holds - static_cast<int>(lengthBits), static_cast<int>(lengthExtra),
                                             lengthExtra);
                if (holds < 16)
                    break;
                holds = DecoderCounts::taken(holds - static_cast<int>(distanceBits),
                                             static_cast<int>(distanceExtra), distanceExtra);
            }
        }
        return false;
    }

    // Whether a block of its own codes can bring about neither fault: it
    // has no code for distance 30 or 31, and the zeros past the end of the
    // data read as a literal, the block's end, or copies that never come
    // round.
    bool harmless() const
    {
        const std::uint8_t* distances = lengths + blockLengthCount;
        for (unsigned symbol = 30; symbol < blockDistanceCount; ++symbol)
            if (distances[symbol] != 0)
                return false;
        const unsigned length = zeroCode(lengths, blockLengthCount);
        const unsigned away = zeroCode(distances, blockDistanceCount);
        if (length <= 256 || length >= blockLengthCount || away >= blockDistanceCount)
            return true;
        return !comesRound(lengths[length], lengthExtra[length - 257], distances[away], distanceExtra[away]);
    }

    // Past the end of the data the decoder reads the same code from the
    // zeros every time, so what it does there depends only on the bits it
    // holds when it reads the next literal or length: once a count comes
    // round again, it goes round for ever, until its block is full.
    struct Rounds {
        std::uint64_t seen = 0;
        std::uint64_t inflatedAt[33];

        // Where the count comes round, what a round adds.
        bool again(unsigned holds, std::uint64_t inflated, std::uint64_t& perRound)
        {
            if ((seen >> holds & 1) == 0) {
                seen |= std::uint64_t(1) << holds;
                inflatedAt[holds] = inflated;
                return false;
            }
            perRound = inflated - inflatedAt[holds];
            return true;
        }
    };

    // Where the decoder can neither run out of data nor fill its block
    // within the next literal or copy, nothing but the codes needs a look.
    static const std::uint64_t roomyOutput = 2 * 258;
    static const std::size_t roomyInput = 24;

    Result codedBlock(const Code& lengths, const Code& distances)
    {
        Bits bits = in;
        std::uint64_t written = inflated;
        Rounds rounds;
        const auto leave = [&](End end, const char* failure, std::uint64_t copied) {
            in = bits;
            inflated = written;
            Result result;
            result.end = end;
            result.failure = failure;
            result.inflated = written;
            result.copied = copied;
            return result;
        };
        const DecoderCounts& after = counts;
        // A copy's distance, read and checked as the decoder does: whether
        // the walk goes on, else where it ends.
        const auto copies = [&](unsigned length, Entry away, Result& ended) {
            const unsigned distance = baseOf(away) + bits.take(away, after);
            if (written < distance) {
                ended = leave(End::failed, "bad dist", 0);
                return false;
            }
            if (distance == 0 && length != 0 && written < shown) {
                ended = leave(End::distanceZero, "", length);
                return false;
            }
            if (length > capacity - written) {
                ended = leave(End::failed, "outofmem", 0);
                return false;
            }
            written += length;
            return true;
        };
        const std::size_t roomyUpTo = bits.size > roomyInput ? bits.size - roomyInput : 0;
        const std::uint64_t writtenUpTo = capacity > roomyOutput ? capacity - roomyOutput : 0;
        const Entry* const lengthTable = lengths.fast;
        const std::uint64_t lengthMask = lengths.fastMask;
        const Entry* const distanceTable = distances.fast;
        const std::uint64_t distanceMask = distances.fastMask;
        for (;;) {
            while (bits.next < roomyUpTo && written < writtenUpTo) {
                bits.refillFast();
                Entry found = lengthTable[bits.bits & lengthMask];
                if (isLiteral(found)) {
                    bits.take(found, after);
                    written += literalsIn(found);
                    // Another code of up to 15 bits is still in hand.
                    found = lengthTable[bits.bits & lengthMask];
                    if (isLiteral(found)) {
                        bits.take(found, after);
                        written += literalsIn(found);
                        continue;
                    }
                    bits.refillFast();
                }
                if (found == 0) {
                    found = lengths.slowly(bits.bits);
                    if (found == 0)
                        return leave(End::failed, "bad huffman code", 0);
                    if (isLiteral(found)) {
                        bits.take(found, after);
                        ++written;
                        continue;
                    }
                }
                const unsigned length = baseOf(found) + bits.take(found, after);
                if (endsBlock(found))
                    return leave(End::finished, "", 0);
                Entry away = distanceTable[bits.bits & distanceMask];
                if (away == 0) {
                    away = distances.slowly(bits.bits);
                    if (away == 0)
                        return leave(End::failed, "bad huffman code", 0);
                }
                Result ended;
                if (!copies(length, away, ended))
                    return ended;
            }
            // Near the end of the data or of the block, a code at a time.
            bits.refill();
            std::uint64_t perRound = 0;
            if (bits.next > bits.size && bits.pastTheEnd() && rounds.again(bits.decoderHolds, written, perRound))
                return leave(End::endlessCopies, "", perRound);
            if (!bits.codeReadable())
                return leave(End::failed, "bad huffman code", 0);
            const Entry found = firstLiteralOf(lengths.decode(bits.bits));
            if (found == 0)
                return leave(End::failed, "bad huffman code", 0);
            const unsigned length = baseOf(found) + bits.take(found, after);
            if (isLiteral(found)) {
                if (written >= capacity)
                    return leave(End::failed, "outofmem", 0);
                ++written;
                continue;
            }
            if (endsBlock(found))
                return leave(End::finished, "", 0);
            if (!bits.codeReadable())
                return leave(End::failed, "bad huffman code", 0);
            const Entry away = distances.decode(bits.bits);
            if (away == 0)
                return leave(End::failed, "bad huffman code", 0);
            Result ended;
            if (!copies(length, away, ended))
                return ended;
        }
    }

    Bits in;
    std::uint64_t capacity;
    std::uint64_t shown;
    const DecoderCounts& counts;
    std::uint64_t inflated = 0;
    // The lengths of the last block's own codes.
    std::uint8_t lengths[288 + 32];
    unsigned blockLengthCount = 0;
    unsigned blockDistanceCount = 0;
    Code codeLengthCode;
    Code lengthCode;
    Code distanceCode;
};

} // namespace

DeflateWalk::Result DeflateWalk::walk(const unsigned char* data, std::size_t size, bool zlibHeader,
                                      std::uint64_t capacity, Reach reach, std::uint64_t shown)
{
    Walker walker(data, size, capacity, shown);
    return walker.walk(zlibHeader, reach);
}

} // namespace zel
