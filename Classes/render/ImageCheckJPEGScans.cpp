#include "render/ImageCheckJPEGScans.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zel {
namespace jpeg {

namespace {

// The decoder's bit reader over a scan's data. It takes bytes until a
// marker (a restart marker too), stepping over a stuffed FF 00, and reads
// zeros from there on; it fills its buffer before a code only when fewer than
// the bits it wants are left, and a code longer than what is left when it
// finds the marker is one it gives up on. Everything here follows that
// reader call for call, as the decoder's own Huffman and bit readers call it.
struct Bits {
    Cursor in{nullptr, 0, 0};
    std::uint32_t buffer = 0;
    int count = 0; // may go below zero, as the decoder's does
    bool noMore = false;
    unsigned marker = noMarker;
    bool slow = false; // the last code decoded was past the look-up, of 10 bits or more

    void grow()
    {
        do {
            const unsigned byte = noMore ? 0 : in.next();
            if (byte == 0xFF) {
                unsigned next = in.next();
                while (next == 0xFF)
                    next = in.next();
                if (next != 0) {
                    marker = next;
                    noMore = true;
                    return;
                }
            }
            // A byte other than zero comes only while count <= 24.
            if (byte != 0)
                buffer |= byte << (24 - count);
            count += 8;
        } while (count <= 24);
    }
    void reset()
    {
        buffer = 0;
        count = 0;
        noMore = false;
        marker = noMarker;
    }
    // From here on every bit the decoder reads is a zero.
    bool onlyZeros() const { return buffer == 0 && (noMore || in.atEnd()); }

    int decode(const Huffman& h)
    {
        if (count < 16)
            grow();
        int k = h.fast[buffer >> (32 - fastBits)];
        slow = k == static_cast<int>(noFastCode);
        if (!slow) {
            const int length = h.size[k];
            if (length > count)
                return -1;
            buffer <<= length;
            count -= length;
            return h.values[k];
        }
        const std::uint32_t top = buffer >> 16;
        for (k = fastBits + 1; top >= h.maxcode[k]; ++k) {
        }
        if (k == 17) {
            count -= 16;
            return -1;
        }
        if (k > count)
            return -1;
        const std::uint32_t index = (buffer >> (32 - k)) + h.delta[k];
        buffer <<= k;
        count -= k;
        return h.values[index & 255]; // within the table for a code it holds
    }
    // A coefficient of `n` bits, as a short the decoder stores after
    // shifting it up by `shift`; 0 < n < 16.
    bool receiveNonzero(int n, int shift)
    {
        if (count < n)
            grow();
        const bool negative = (buffer >> 31) == 0;
        int value = static_cast<int>(buffer >> (32 - n));
        if (negative)
            value -= (1 << n) - 1;
        buffer <<= n;
        count -= n;
        return (static_cast<unsigned>(value * (1 << shift)) & 0xFFFF) != 0;
    }
    unsigned take(int n) // 0 < n < 16
    {
        if (count < n)
            grow();
        const unsigned value = buffer >> (32 - n);
        buffer <<= n;
        count -= n;
        return value;
    }
    // A bit whose value changes no price: a sign, a correction.
    void bit()
    {
        if (count < 1)
            grow();
        buffer <<= 1;
        --count;
    }
    // A code whose coefficient the AC table's look-up gives whole: its run
    // and its value, which is never 0.
    int fastAc(const Huffman& h) const { return h.fastAc[buffer >> (32 - fastBits)]; }
    void skip(int n)
    {
        buffer <<= n;
        count -= n;
    }
    // `n` bits read one at a time, the buffer filled as each needs it.
    void skipOneByOne(long long n)
    {
        while (n > 0) {
            if (count < 1)
                grow();
            const int taken = count < 1 ? 1 : n < count ? static_cast<int>(n) : count;
            buffer = taken < 32 ? buffer << taken : 0;
            count -= taken;
            n -= taken;
        }
    }
};

// Each kind of block the decoder decodes, by what it returns: the work of
// the codes it read past the first, or -1 where it gives up on the file.
// The AC coefficients a block holds that are not zero are kept as bits by
// their place in the zigzag order (past 63 the decoder writes at 63), for
// the refinements that read a bit for each of them.
const int givesUp = -1;

// What the decoder spends on a code and its coefficient, in the units of
// workOfBlock: up to 8 (16 bits, then a coefficient of 15), half of that
// for one its AC look-up gives whole (9 bits at most, the coefficient
// included). A block's base price holds its first code if the look-up finds
// it; one past the look-up, which the decoder searches for length by length,
// costs 3 more.
const int workOfCode = 8;
const int workOfFastCode = 4;
const int workOfSlowFirstCode = 3;

struct Codes {
    int count = 0;
    int work = 0;

    void add(int price, bool slow = false)
    {
        if (count++ > 0)
            work += price;
        else if (slow)
            work += workOfSlowFirstCode;
    }
};

std::uint64_t placeBit(int k)
{
    return std::uint64_t(1) << (k < 63 ? k : 63);
}

// A DC difference, as a baseline block and a first scan of DC begin.
int firstDcBlock(Bits& bits, const Huffman& dc)
{
    if (bits.count < 16)
        bits.grow();
    const int difference = bits.decode(dc);
    if (difference < 0 || difference > 15)
        return givesUp;
    if (difference != 0)
        bits.take(difference);
    return 0;
}

// The AC codes of a block read afresh, not one a run of ends covers, up to
// its end or the end of its band: in a progressive file an end of block may
// be a run of ends, whose length follows it.
int acBlock(Bits& bits, const Huffman& ac, int start, int end, int shift, bool runs, int& endRun,
            std::uint64_t& nonzero)
{
    Codes codes;
    int k = start;
    do {
        if (bits.count < 16)
            bits.grow();
        const int fast = bits.fastAc(ac);
        if (fast != 0) {
            codes.add(workOfFastCode);
            k += (fast >> 4) & 15;
            bits.skip(fast & 15);
            if ((static_cast<unsigned>((fast >> 8) * (1 << shift)) & 0xFFFF) != 0)
                nonzero |= placeBit(k);
            else
                nonzero &= ~placeBit(k);
            ++k;
            continue;
        }
        const int symbol = bits.decode(ac);
        if (symbol < 0)
            return givesUp;
        codes.add(workOfCode, bits.slow);
        const int run = symbol >> 4;
        if ((symbol & 15) == 0) {
            if (run < 15) {
                if (runs)
                    endRun = (1 << run) - 1 + (run != 0 ? static_cast<int>(bits.take(run)) : 0);
                break;
            }
            k += 16;
        } else {
            k += run;
            if (bits.receiveNonzero(symbol & 15, shift))
                nonzero |= placeBit(k);
            else
                nonzero &= ~placeBit(k);
            ++k;
        }
    } while (k <= end);
    return codes.work;
}

int baselineBlock(Bits& bits, const Huffman& dc, const Huffman& ac)
{
    if (firstDcBlock(bits, dc) == givesUp)
        return givesUp;
    int noRun = 0;
    std::uint64_t unkept = 0;
    return acBlock(bits, ac, 1, 63, 0, false, noRun, unkept);
}

int dcRefinementBlock(Bits& bits)
{
    if (bits.count < 16)
        bits.grow();
    bits.bit();
    return 0;
}

// The places from `start` to `end` of the zigzag order, as bits.
std::uint64_t placesOf(int start, int end)
{
    return (end >= 63 ? ~std::uint64_t(0) : (std::uint64_t(1) << (end + 1)) - 1) & ~((std::uint64_t(1) << start) - 1);
}

// Bits set, counted in parallel by pairs, nibbles and bytes (std::bitset's
// count is a library call without the processor's own instruction).
int popCount(std::uint64_t bits)
{
    bits -= (bits >> 1) & 0x5555555555555555;
    bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<int>((bits * 0x0101010101010101) >> 56);
}

// The decoder walks a refinement's band place by place, reading a bit for
// each coefficient that is not zero and counting down a code's run on those
// that are, and places a code's coefficient of 1 on the zero its run ends
// at; the walk here goes code by code. A block read afresh, as above.
int acRefinementBlock(Bits& bits, const Huffman& ac, int start, int end, int& endRun, std::uint64_t& nonzero)
{
    std::uint64_t ahead = placesOf(start, end);
    Codes codes;
    do {
        const int symbol = bits.decode(ac);
        if (symbol < 0)
            return givesUp;
        codes.add(workOfCode, bits.slow);
        int run = symbol >> 4;
        const bool places = (symbol & 15) != 0;
        if (!places) {
            if (run < 15) {
                endRun = (1 << run) - 1 + (run != 0 ? static_cast<int>(bits.take(run)) : 0);
                run = 64;
            }
        } else {
            if ((symbol & 15) != 1)
                return givesUp;
            bits.bit(); // its sign
        }
        // The zero the run ends at, if the band holds it.
        std::uint64_t zeros = ahead & ~nonzero;
        for (int i = 0; i < run && zeros != 0; ++i)
            zeros &= zeros - 1;
        const std::uint64_t at = zeros & (~zeros + 1);
        const std::uint64_t walked = at != 0 ? ahead & (at | (at - 1)) : ahead;
        bits.skipOneByOne(popCount(nonzero & walked));
        if (places)
            nonzero |= at;
        ahead &= ~walked;
    } while (ahead != 0);
    return codes.work;
}

// An AC refinement block read from zeros, whose table's all-zero code stands
// for `symbol` of one coefficient or of 16 zeros (`slow` where that code is
// past the look-up): each code passes `run` places still zero and takes the
// next (a coefficient of 1 for one, none for 16 zeros), stepping over those
// that are not zero; the last may find fewer.
int zeroRefinementBlock(int symbol, bool slow, int start, int end, std::uint64_t& nonzero)
{
    const int run = symbol >> 4;
    const bool places = (symbol & 15) != 0;
    std::uint64_t band = placesOf(start, end);
    Codes codes;
    while (band != 0) {
        codes.add(workOfCode, slow);
        std::uint64_t free = band & ~nonzero;
        for (int i = 0; i < run && free != 0; ++i)
            free &= free - 1;
        if (free == 0)
            break;
        const std::uint64_t at = free & (~free + 1);
        if (places)
            nonzero |= at;
        band &= ~(at | (at - 1));
    }
    return codes.work;
}

} // namespace

BlockKind blockKindOf(const Frame& frame, const Scan& scan)
{
    const bool refining = (scan.refine >> 4) != 0;
    if (!frame.progressive)
        return BlockKind::baseline;
    if (scan.start == 0)
        return refining ? BlockKind::dcRefinement : BlockKind::firstDc;
    return refining ? BlockKind::acRefinement : BlockKind::firstAc;
}

long long workOfBlock(BlockKind kind, long long further, long long band, long long nonzero)
{
    switch (kind) {
    case BlockKind::baseline:
        return 36 + further;
    case BlockKind::firstDc:
        return 16;
    case BlockKind::dcRefinement:
        return 4;
    case BlockKind::firstAc:
        return 7 + further;
    case BlockKind::acRefinement:
        break;
    }
    return 7 + (3 * (band + nonzero) + 3) / 4 + further;
}

long long workInRun(BlockKind kind, long long band, long long nonzero)
{
    switch (kind) {
    case BlockKind::firstAc:
        return 2;
    case BlockKind::acRefinement:
        return 3 + (band + 1) / 2 + nonzero;
    default:
        return workOfBlock(kind, 0, band, nonzero);
    }
}

long long leastWorkOfBlock(BlockKind kind, long long band)
{
    return std::min(workOfBlock(kind, 0, band, 0), workInRun(kind, band, 0));
}

long long mostWorkOfBlock(BlockKind kind, long long band)
{
    // Every code advances a block by a place at least, and the first may be
    // past the look-up; a refinement may find every place not zero.
    const long long codes = kind == BlockKind::baseline ? 63 : band;
    const long long further = workOfSlowFirstCode + (codes - 1) * workOfCode;
    return std::max(workOfBlock(kind, further, band, band), workInRun(kind, band, band));
}

namespace {

// A block read afresh from zeros: the work of its codes, the run of ends it
// leaves, and which of its coefficients it keeps and which it sets, the same
// for every block of a component but in a refinement, where they depend on
// the coefficients the block holds, and only the symbol zeros decode to is.
struct ZeroBlock {
    int further = 0;
    int endRun = 0;
    std::uint64_t keeps = ~std::uint64_t(0);
    std::uint64_t sets = 0;
    int symbol = 0;
    bool slow = false; // the code of `symbol` is past the look-up
};

class ScanFollower {
public:
    ScanFollower(Cursor in, Frame& frame, const Scan& scan, const Tables& tables)
        : frame(frame), scan(scan), kind(blockKindOf(frame, scan))
    {
        bits.in = in;
        band = kind == BlockKind::baseline ? 63 : static_cast<long long>(scan.end) - scan.start + 1;
        places = placesOf(static_cast<int>(scan.start), static_cast<int>(scan.end));
        for (unsigned i = 0; i < scan.count; ++i) {
            // The decoder keeps a component's tables, and the last a scan names for it.
            unsigned last = i;
            for (unsigned j = i + 1; j < scan.count; ++j)
                if (scan.order[j] == scan.order[i])
                    last = j;
            dc[i] = &tables.tables[scan.dc[last]];
            ac[i] = &tables.tables[4 + scan.ac[last]];
            Component& c = frame.components[scan.order[i]];
            if (kind == BlockKind::firstAc || kind == BlockKind::acRefinement)
                c.nonzero.resize(static_cast<std::size_t>(c.blocksAcross * c.blocksDown));
            nonzeros[i] = c.nonzero.empty() ? nullptr : c.nonzero.data();
            zeros[i] = zeroBlock(i);
        }
    }

    // Past `most`, what the rest of the scan costs changes no verdict.
    ScanWork follow(long long interval, long long most)
    {
        const long long units = unitsOf(frame, scan);
        long long todo = interval;
        for (long long unit = 0; unit < units && result.work <= most;) {
            long long done = 1;
            if (scan.count == 1 && endRun > 0) {
                done = std::min(std::min(static_cast<long long>(endRun), units - unit), todo);
                runOfEnds(unit, done);
            } else if (bits.onlyZeros() && kind != BlockKind::acRefinement) {
                done = std::min(units - unit, todo);
                zeroUnits(unit, done);
            } else if (bits.onlyZeros() && zerosEndRefinements()) {
                done = std::min(units - unit, todo);
                zeroEnds(unit, done);
            } else if (scan.count == 1) {
                block(0, unit);
            } else {
                for (unsigned i = 0; i < scan.count && !result.givesUp; ++i) {
                    const Component& c = frame.components[scan.order[i]];
                    for (unsigned y = 0; y < c.down; ++y)
                        for (unsigned x = 0; x < c.across; ++x)
                            block(i, mcuBlock(i, unit, x, y));
                }
            }
            if (result.givesUp)
                return result;
            unit += done;
            todo -= done;
            if (todo <= 0) {
                if (bits.count < 24)
                    bits.grow();
                if (!isRestart(bits.marker))
                    return result;
                bits.reset();
                endRun = 0;
                todo = interval;
            }
        }
        return result;
    }

private:
    // The `i`th component's block at `at` of its own, -1 for one of an MCU
    // past them, read afresh (runs of ends are taken whole).
    void block(unsigned i, long long at)
    {
        if (result.givesUp)
            return;
        std::uint64_t none = 0;
        std::uint64_t& nonzero = at >= 0 && nonzeros[i] != nullptr ? nonzeros[i][at] : none;
        const long long corrections = kind == BlockKind::acRefinement ? popCount(nonzero & places) : 0;
        int further = 0;
        if (!bits.onlyZeros()) {
            further = decodeBlock(bits, i, nonzero);
        } else if (kind == BlockKind::acRefinement) {
            further = zeroRefinement(zeros[i], nonzero);
        } else {
            further = zeros[i].further;
            endRun = zeros[i].endRun;
            nonzero = (nonzero & zeros[i].keeps) | zeros[i].sets;
        }
        if (kind == BlockKind::firstDc)
            nonzero = 0; // the decoder clears the whole block
        if (further == givesUp) {
            result.givesUp = true;
            return;
        }
        result.work += workOfBlock(kind, further, band, corrections);
    }

    // The block of its own that the `i`th component's block x, y of an MCU
    // stands for, -1 for one past them.
    long long mcuBlock(unsigned i, long long unit, unsigned x, unsigned y) const
    {
        const Component& c = frame.components[scan.order[i]];
        const long long across = unit % frame.mcusAcross * c.across + x;
        const long long down = unit / frame.mcusAcross * c.down + y;
        return across < c.blocksAcross && down < c.blocksDown ? across + down * c.blocksAcross : -1;
    }

    // `count` units from `at` on, read from zeros up to the end of the
    // interval, not of a refinement: a block of each component read afresh,
    // then the run of ends it leaves, and again.
    void zeroUnits(long long at, long long count)
    {
        for (unsigned i = 0; i < scan.count; ++i) {
            const ZeroBlock& zero = zeros[i];
            if (zero.further == givesUp) {
                result.givesUp = true;
                return;
            }
            const Component& c = frame.components[scan.order[i]];
            const long long blocks = count * (scan.count == 1 ? 1 : c.across * c.down);
            // A block read afresh, then the run of ends it leaves.
            const long long read = (blocks + zero.endRun) / (zero.endRun + 1);
            result.work += read * workOfBlock(kind, zero.further, band, 0) + (blocks - read) * workInRun(kind, band, 0);
            if (nonzeros[i] == nullptr || (kind != BlockKind::firstDc && zero.keeps == ~std::uint64_t(0) &&
                                           zero.sets == 0))
                continue;
            // Coefficients set, or cleared by a first scan of DC; a run of
            // ends sets none.
            const std::uint64_t keeps = kind == BlockKind::firstDc ? 0 : zero.keeps;
            if (scan.count == 1) {
                for (long long b = at; b < at + count; ++b)
                    nonzeros[i][b] = (nonzeros[i][b] & keeps) | zero.sets;
                continue;
            }
            for (long long unit = at; unit < at + count; ++unit)
                for (unsigned y = 0; y < c.down; ++y)
                    for (unsigned x = 0; x < c.across; ++x) {
                        const long long b = mcuBlock(i, unit, x, y);
                        if (b >= 0)
                            nonzeros[i][b] = (nonzeros[i][b] & keeps) | zero.sets;
                    }
        }
        endRun = 0;
    }

    // `count` blocks of a scan of one component from `at` on that a run of
    // ends of AC covers: a refinement reads a bit for each coefficient
    // already there, and nothing else happens in between.
    void runOfEnds(long long at, long long count)
    {
        endRun -= static_cast<int>(count);
        if (kind != BlockKind::acRefinement) {
            result.work += count * workInRun(kind, band, 0);
            return;
        }
        long long read = 0;
        for (long long b = at; b < at + count; ++b) {
            const int corrections = popCount(nonzeros[0][b] & places);
            read += corrections;
            result.work += workInRun(kind, band, corrections);
        }
        if (!bits.onlyZeros())
            bits.skipOneByOne(read);
    }

    // Whether the zeros of a refinement decode to an end of block, or of a
    // run of blocks whose length the zeros after it make the least.
    bool zerosEndRefinements() const
    {
        const int symbol = zeros[0].symbol;
        return kind == BlockKind::acRefinement && symbol >= 0 && (symbol & 15) == 0 && symbol >> 4 < 15;
    }

    // `count` blocks of a refinement from `at` on, read from such zeros up to
    // the end of the interval, all at once: a block ended afresh, then the
    // run of ends it leaves, and again, each reading a bit for each
    // coefficient already there.
    void zeroEnds(long long at, long long count)
    {
        const int run = (1 << (zeros[0].symbol >> 4)) - 1;
        const int code = zeros[0].slow ? workOfSlowFirstCode : 0;
        int left = 0;
        for (long long b = at; b < at + count; ++b) {
            const int corrections = popCount(nonzeros[0][b] & places);
            if (left > 0) {
                --left;
                result.work += workInRun(kind, band, corrections);
            } else {
                left = run;
                result.work += workOfBlock(kind, code, band, corrections);
            }
        }
        endRun = left;
    }

    int decodeBlock(Bits& from, unsigned i, std::uint64_t& nonzero)
    {
        switch (kind) {
        case BlockKind::baseline:
            return baselineBlock(from, *dc[i], *ac[i]);
        case BlockKind::firstDc:
            return firstDcBlock(from, *dc[i]);
        case BlockKind::dcRefinement:
            return dcRefinementBlock(from);
        case BlockKind::firstAc:
            return acBlock(from, *ac[i], static_cast<int>(scan.start), static_cast<int>(scan.end),
                           static_cast<int>(scan.refine & 15), true, endRun, nonzero);
        case BlockKind::acRefinement:
            break;
        }
        return acRefinementBlock(from, *ac[i], static_cast<int>(scan.start), static_cast<int>(scan.end), endRun,
                                 nonzero);
    }

    // A refinement block read afresh once only zeros are left.
    int zeroRefinement(const ZeroBlock& zero, std::uint64_t& nonzero)
    {
        const int symbol = zero.symbol;
        if (symbol < 0 || (symbol & 15) > 1)
            return givesUp;
        if ((symbol & 15) == 0 && symbol >> 4 < 15) {
            endRun = (1 << (symbol >> 4)) - 1;
            return zero.slow ? workOfSlowFirstCode : 0;
        }
        return zeroRefinementBlock(symbol, zero.slow, static_cast<int>(scan.start), static_cast<int>(scan.end),
                                   nonzero);
    }

    ZeroBlock zeroBlock(unsigned i)
    {
        ZeroBlock outcome;
        Bits none;
        none.noMore = true;
        if (kind == BlockKind::acRefinement) {
            outcome.symbol = none.decode(*ac[i]);
            outcome.slow = none.slow;
            return outcome;
        }
        std::uint64_t set = 0;
        int run = 0;
        std::swap(run, endRun);
        outcome.further = decodeBlock(none, i, set);
        outcome.sets = set;
        none.reset();
        none.noMore = true;
        endRun = 0;
        std::uint64_t kept = ~std::uint64_t(0);
        decodeBlock(none, i, kept);
        outcome.keeps = kept;
        outcome.endRun = endRun;
        endRun = run;
        return outcome;
    }

    Frame& frame;
    const Scan& scan;
    const BlockKind kind;
    long long band = 63;
    std::uint64_t places = 0; // of the band, as bits
    Bits bits;
    int endRun = 0;
    const Huffman* dc[4] = {};
    const Huffman* ac[4] = {};
    std::uint64_t* nonzeros[4] = {};
    ZeroBlock zeros[4];
    ScanWork result;
};

} // namespace

ScanWork followScan(Cursor in, Frame& frame, const Scan& scan, const Tables& tables, long long interval,
                    long long most)
{
    return ScanFollower(in, frame, scan, tables).follow(interval, most);
}

} // namespace jpeg
} // namespace zel
