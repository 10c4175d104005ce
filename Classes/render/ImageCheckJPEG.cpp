// JPEG: the file is walked through segment by segment and scan by scan as the
// decoder walks it (its marker reading, fill bytes, zeros past the end,
// restart markers), and stops where the decoder gives up (such a file then
// fails on its own). To price its blocks, the walk follows every code of the
// scans as the decoder reads them, keeping of the coefficients only which
// are there.
#include "render/ImageCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zel {

namespace {

using Cursor = ImageCheck::Cursor;

// Where the decoder wants a marker it reads FF, any fill FFs, then the
// marker; a first byte other than FF is no marker, which it writes as FF.
const unsigned noMarker = 0xFF;

unsigned nextMarker(Cursor& in)
{
    unsigned byte = in.next();
    if (byte != 0xFF)
        return noMarker;
    while (byte == 0xFF)
        byte = in.next();
    return byte;
}

bool isRestart(unsigned marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

bool isFrame(unsigned marker)
{
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
}

// How a segment went for the decoder.
enum class Segment {
    read,
    refused,   // the decoder gives up on the file
    overflows, // a Huffman table of more than 256 codes, which the decoder writes past its tables for
};

// A Huffman table as the decoder builds it: the canonical codes of each
// length, a look-up of the symbols of codes of up to 9 bits, and for an AC
// table one of a code and the small coefficient after it, which take
// different paths through the decoder.
const int fastBits = 9;
const unsigned noFastCode = 255;

struct Huffman {
    unsigned char fast[1 << fastBits];
    std::uint16_t code[256];
    unsigned char values[256];
    unsigned char size[257];
    std::uint32_t maxcode[18];
    std::uint32_t delta[17];
    std::int16_t fastAc[1 << fastBits];
};

// False where the decoder refuses the code lengths.
bool buildHuffman(Huffman& h, const unsigned counts[16])
{
    unsigned k = 0;
    for (unsigned length = 1; length <= 16; ++length)
        for (unsigned j = 0; j < counts[length - 1]; ++j)
            h.size[k++] = static_cast<unsigned char>(length);
    h.size[k] = 0;
    std::uint32_t code = 0;
    k = 0;
    for (unsigned length = 1; length <= 16; ++length) {
        h.delta[length] = k - code;
        if (h.size[k] == length) {
            while (h.size[k] == length)
                h.code[k++] = static_cast<std::uint16_t>(code++);
            if (code - 1 >= (1u << length))
                return false;
        }
        h.maxcode[length] = code << (16 - length);
        code <<= 1;
    }
    h.maxcode[17] = 0xFFFFFFFF;
    std::memset(h.fast, noFastCode, sizeof h.fast);
    for (unsigned i = 0; i < k; ++i) {
        const unsigned length = h.size[i];
        if (length <= fastBits) {
            const unsigned first = static_cast<unsigned>(h.code[i]) << (fastBits - length);
            for (unsigned j = 0; j < 1u << (fastBits - length); ++j)
                h.fast[first + j] = static_cast<unsigned char>(i);
        }
    }
    return true;
}

void buildFastAc(Huffman& h)
{
    for (unsigned i = 0; i < 1u << fastBits; ++i) {
        const unsigned fast = h.fast[i];
        h.fastAc[i] = 0;
        if (fast == noFastCode)
            continue;
        const int run = h.values[fast] >> 4;
        const int magnitudeBits = h.values[fast] & 15;
        const int length = h.size[fast];
        if (magnitudeBits == 0 || length + magnitudeBits > fastBits)
            continue;
        int value = static_cast<int>(((i << length) & ((1u << fastBits) - 1)) >> (fastBits - magnitudeBits));
        if (value < 1 << (magnitudeBits - 1))
            value -= (1 << magnitudeBits) - 1;
        if (value >= -128 && value <= 127)
            h.fastAc[i] = static_cast<std::int16_t>(value * 256 + run * 16 + length + magnitudeBits);
    }
}

// The tables in force: Huffman tables by 4 * class + slot (DC tables are 0
// to 3, AC tables 4 to 7), defined where the bit of `huffman` is set;
// quantisation tables 0 to 3 as bits.
struct Tables {
    unsigned huffman = 0;
    unsigned quantisation = 0;
    unsigned restartInterval = 0;
    Huffman tables[8];
};

Segment readHuffmanTables(Cursor& in, Tables& tables)
{
    long left = static_cast<long>(in.next16()) - 2;
    while (left > 0) {
        const unsigned kind = in.next();
        if (kind >> 4 > 1 || (kind & 15) > 3)
            return Segment::refused;
        unsigned counts[16];
        unsigned codes = 0;
        for (unsigned& count : counts) {
            count = in.next();
            codes += count;
        }
        left -= 17;
        if (codes > 256)
            return Segment::overflows;
        const unsigned slot = 4 * (kind >> 4) + (kind & 15);
        Huffman& table = tables.tables[slot];
        if (!buildHuffman(table, counts))
            return Segment::refused;
        tables.huffman |= 1u << slot;
        for (unsigned i = 0; i < codes; ++i)
            table.values[i] = static_cast<unsigned char>(in.next());
        if (kind >> 4 != 0)
            buildFastAc(table);
        left -= static_cast<long>(codes);
    }
    return left == 0 ? Segment::read : Segment::refused;
}

Segment readQuantisationTables(Cursor& in, Tables& tables)
{
    long left = static_cast<long>(in.next16()) - 2;
    while (left > 0) {
        const unsigned kind = in.next();
        if (kind >> 4 > 1 || (kind & 15) > 3)
            return Segment::refused;
        tables.quantisation |= 1u << (kind & 15);
        const std::size_t bytes = kind >> 4 == 0 ? 64 : 128;
        in.skip(bytes);
        left -= static_cast<long>(bytes) + 1;
    }
    return left == 0 ? Segment::read : Segment::refused;
}

// Steps over the segment of `marker` as the decoder does, taking in the
// tables and restart interval it defines.
Segment passSegment(Cursor& in, unsigned marker, Tables& tables)
{
    switch (marker) {
    case 0xC4:
        return readHuffmanTables(in, tables);
    case 0xDB:
        return readQuantisationTables(in, tables);
    case 0xDD:
        if (in.next16() != 4)
            return Segment::refused;
        tables.restartInterval = in.next16();
        return Segment::read;
    default:
        if (marker != 0xFE && (marker < 0xE0 || marker > 0xEF))
            return Segment::refused;
    }
    const unsigned length = in.next16();
    if (length < 2)
        return Segment::refused;
    in.skip(length - 2);
    return Segment::read;
}

struct Component {
    unsigned id = 0;
    unsigned across = 1; // sampling
    unsigned down = 1;
    unsigned quantisation = 0;
    long long blocksAcross = 0; // of its own, as a scan of it alone decodes them
    long long blocksDown = 0;
    long long samples = 0; // of the plane the decoder fills, whole MCUs
    bool scanned = false;
    bool whole = false; // every block written by a scan the decoder finishes
    // Of a progressive file, by block of its own: the AC coefficients that
    // are not zero, as bits by their place in the zigzag order.
    std::vector<std::uint64_t> nonzero;
};

struct Frame {
    bool progressive = false;
    long long width = 0;
    long long height = 0;
    unsigned count = 0;
    Component components[4];
    long long mcusAcross = 0;
    long long mcusDown = 0;
};

bool readFrame(Cursor& in, bool progressive, Frame& frame)
{
    frame.progressive = progressive;
    const unsigned length = in.next16();
    const unsigned precision = in.next();
    frame.height = in.next16();
    frame.width = in.next16();
    frame.count = in.next();
    if (length < 11 || precision != 8 || frame.height == 0 || frame.width == 0 ||
        (frame.count != 1 && frame.count != 3 && frame.count != 4) || length != 8 + 3 * frame.count)
        return false;
    unsigned mostAcross = 1;
    unsigned mostDown = 1;
    for (unsigned i = 0; i < frame.count; ++i) {
        Component& c = frame.components[i];
        c.id = in.next();
        const unsigned sampling = in.next();
        c.across = sampling >> 4;
        c.down = sampling & 15;
        c.quantisation = in.next();
        if (c.across < 1 || c.across > 4 || c.down < 1 || c.down > 4 || c.quantisation > 3)
            return false;
        mostAcross = c.across > mostAcross ? c.across : mostAcross;
        mostDown = c.down > mostDown ? c.down : mostDown;
    }
    frame.mcusAcross = (frame.width + 8 * mostAcross - 1) / (8 * mostAcross);
    frame.mcusDown = (frame.height + 8 * mostDown - 1) / (8 * mostDown);
    for (unsigned i = 0; i < frame.count; ++i) {
        Component& c = frame.components[i];
        if (mostAcross % c.across != 0 || mostDown % c.down != 0)
            return false;
        const long long across = (frame.width * c.across + mostAcross - 1) / mostAcross;
        const long long down = (frame.height * c.down + mostDown - 1) / mostDown;
        c.blocksAcross = (across + 7) / 8;
        c.blocksDown = (down + 7) / 8;
        c.samples = frame.mcusAcross * c.across * 8 * frame.mcusDown * c.down * 8;
    }
    return true;
}

struct Scan {
    unsigned count = 0;
    unsigned order[4] = {};
    unsigned dc[4] = {};
    unsigned ac[4] = {};
    unsigned start = 0;
    unsigned end = 0;
    unsigned refine = 0;

    bool usesAc(bool progressive) const { return !progressive || (count == 1 && start != 0); }
    // The decoder refuses DC with AC, and refines DC from raw bits.
    bool usesDc(bool progressive) const
    {
        return !progressive || (!usesAc(progressive) && end == 0 && (refine >> 4) == 0);
    }
};

// Reads a scan's header as the decoder does; false where it refuses it, or
// refuses the scan's first block.
bool readScanHeader(Cursor& in, const Frame& frame, Scan& scan)
{
    const unsigned length = in.next16();
    scan.count = in.next();
    if (scan.count < 1 || scan.count > frame.count || length != 6 + 2 * scan.count)
        return false;
    for (unsigned i = 0; i < scan.count; ++i) {
        const unsigned id = in.next();
        const unsigned tables = in.next();
        unsigned which = 0;
        while (which < frame.count && frame.components[which].id != id)
            ++which;
        if (which == frame.count || (tables >> 4) > 3 || (tables & 15) > 3)
            return false;
        scan.dc[i] = tables >> 4;
        scan.ac[i] = tables & 15;
        scan.order[i] = which;
    }
    scan.start = in.next();
    scan.end = in.next();
    scan.refine = in.next();
    if (frame.progressive)
        return scan.start <= 63 && scan.end <= 63 && scan.start <= scan.end && (scan.refine >> 4) <= 13 &&
               (scan.refine & 15) <= 13 &&
               // a DC scan must end at DC, a scan of several components is one of DC
               (scan.start != 0 || scan.end == 0) && (scan.count == 1 || scan.start == 0);
    return scan.start == 0 && scan.refine == 0;
}

// The first table a scan decodes with that `tables` lacks, as the log names
// it ("Huffman table AC 1"), or empty.
String undefinedTable(const Frame& frame, const Scan& scan, const Tables& tables)
{
    for (unsigned i = 0; i < scan.count; ++i) {
        if (scan.usesDc(frame.progressive) && (tables.huffman & 1u << scan.dc[i]) == 0)
            return String("Huffman table DC ") + static_cast<int>(scan.dc[i]);
        if (scan.usesAc(frame.progressive) && (tables.huffman & 1u << (4 + scan.ac[i])) == 0)
            return String("Huffman table AC ") + static_cast<int>(scan.ac[i]);
        // A baseline scan dequantises as it decodes; a progressive file at its end.
        const unsigned quantisation = frame.components[scan.order[i]].quantisation;
        if (!frame.progressive && (tables.quantisation & 1u << quantisation) == 0)
            return String("Quantisation table ") + static_cast<int>(quantisation);
    }
    return String("");
}

// The blocks of the scan's `i`th component the decoder walks: all of its
// own in a scan of it alone, else its share of every MCU.
long long blocksOf(const Frame& frame, const Scan& scan, unsigned i)
{
    const Component& c = frame.components[scan.order[i]];
    if (scan.count == 1)
        return c.blocksAcross * c.blocksDown;
    return frame.mcusAcross * frame.mcusDown * c.across * c.down;
}

// The units a restart interval counts: blocks of a scan of one component,
// else whole MCUs.
long long unitsOf(const Frame& frame, const Scan& scan)
{
    if (scan.count == 1)
        return blocksOf(frame, scan, 0);
    return frame.mcusAcross * frame.mcusDown;
}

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
        if (k != static_cast<int>(noFastCode)) {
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
// included). A block's base price holds its first code.
const int workOfCode = 8;
const int workOfFastCode = 4;

struct Codes {
    int count = 0;
    int work = 0;

    void add(int price)
    {
        if (count++ > 0)
            work += price;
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
        codes.add(workOfCode);
        const int symbol = bits.decode(ac);
        if (symbol < 0)
            return givesUp;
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
        codes.add(workOfCode);
        if (symbol < 0)
            return givesUp;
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
// for `symbol` of one coefficient or of 16 zeros: each code passes `run`
// places still zero and takes the next (a coefficient of 1 for one, none for
// 16 zeros), stepping over those that are not zero; the last may find fewer.
int zeroRefinementBlock(int symbol, int start, int end, std::uint64_t& nonzero)
{
    const int run = symbol >> 4;
    const bool places = (symbol & 15) != 0;
    std::uint64_t band = placesOf(start, end);
    Codes codes;
    while (band != 0) {
        codes.add(workOfCode);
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

enum class BlockKind { baseline, firstDc, dcRefinement, firstAc, acRefinement };

BlockKind blockKindOf(const Frame& frame, const Scan& scan)
{
    const bool refining = (scan.refine >> 4) != 0;
    if (!frame.progressive)
        return BlockKind::baseline;
    if (scan.start == 0)
        return refining ? BlockKind::dcRefinement : BlockKind::firstDc;
    return refining ? BlockKind::acRefinement : BlockKind::firstAc;
}

// What the decoder spends on a block, in the units of the samples it fills
// (a unit is about what filling one costs), with the work of the codes it
// reads there past the first. Measured on blocks read from zeros with codes
// of one bit, a baseline block (decoded and transformed) costs 36, a first
// one of AC 6 and an AC refinement 2 and three quarters for each place of
// its band, each with the one code that ends it; a DC refinement 4, and a
// first one of DC 16 whatever its code (a code of 16 bits and a difference
// of 15 cost a sixth more than one of a bit). A refinement reads a bit at
// each place that holds a coefficient, and may change it: such a place costs
// as much again, so `walked` counts it twice. Its walk through the empty
// places of a band costs more than filling as many samples: at a half a
// place, scans refining empty blocks from zeros cost a fifth more than the
// PNG at its dearest filter.
long long workOfBlock(BlockKind kind, long long further, long long walked)
{
    switch (kind) {
    case BlockKind::baseline:
        return 36 + further;
    case BlockKind::firstDc:
        return 16;
    case BlockKind::dcRefinement:
        return 4;
    case BlockKind::firstAc:
        return 6 + further;
    case BlockKind::acRefinement:
        break;
    }
    return 2 + walked * 3 / 4 + further;
}

// What a scan makes the decoder do: each block at the codes the decoder
// reads in it, following the scan's own bytes as it does, and past them the
// zeros it reads up to the end of the restart interval, which cost the file
// nothing. Zeros decode to the table's first symbol, whose code is all
// zeros, again and again: for a real encoder's table often the end of a
// block or of a run of blocks, but it may be a coefficient, and then zeros
// fill every place of the band.
struct ScanWork {
    long long work = 0;
    bool givesUp = false; // the decoder gives up on a code
};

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
        const long long walked = band + (kind == BlockKind::acRefinement ? popCount(nonzero & places) : 0);
        int further = 0;
        if (!bits.onlyZeros()) {
            further = decodeBlock(bits, i, nonzero);
        } else if (kind == BlockKind::acRefinement) {
            further = zeroRefinement(zeros[i].symbol, nonzero);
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
        result.work += workOfBlock(kind, further, walked);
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
            result.work += read * workOfBlock(kind, zero.further, band) + (blocks - read) * workOfBlock(kind, 0, band);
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
            result.work += count * workOfBlock(kind, 0, band);
            return;
        }
        long long read = 0;
        for (long long b = at; b < at + count; ++b) {
            const int corrections = popCount(nonzeros[0][b] & places);
            read += corrections;
            result.work += workOfBlock(kind, 0, band + corrections);
        }
        if (!bits.onlyZeros())
            bits.skipOneByOne(read);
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
    int zeroRefinement(int symbol, std::uint64_t& nonzero)
    {
        if (symbol < 0 || (symbol & 15) > 1)
            return givesUp;
        if ((symbol & 15) == 0 && symbol >> 4 < 15) {
            endRun = (1 << (symbol >> 4)) - 1;
            return 0;
        }
        return zeroRefinementBlock(symbol, static_cast<int>(scan.start), static_cast<int>(scan.end), nonzero);
    }

    ZeroBlock zeroBlock(unsigned i)
    {
        ZeroBlock outcome;
        Bits none;
        none.noMore = true;
        if (kind == BlockKind::acRefinement) {
            outcome.symbol = none.decode(*ac[i]);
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

// Scan data as the decoder takes it in: its bytes up to the marker that ends
// the scan (a restart marker does not), fill FFs and markers left out and a
// stuffed FF 00 counted once. What may follow an interval's data before its
// restart marker is left to the decoder, which takes a restart marker only
// where an interval ends, and would fail on one found elsewhere.
struct ScanData {
    unsigned marker = noMarker;
    long long bytes = 0;
    long long restarts = 0;
};

ScanData readScanData(Cursor& in)
{
    ScanData data;
    while (!in.atEnd()) {
        const unsigned char* from = in.data + in.at;
        const void* found = std::memchr(from, 0xFF, in.left());
        const std::size_t plain = found != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - from)
                                                   : in.left();
        data.bytes += static_cast<long long>(plain);
        in.skip(plain);
        if (in.next() != 0xFF)
            continue; // the end
        unsigned byte = in.next();
        while (byte == 0xFF)
            byte = in.next();
        if (byte == 0)
            ++data.bytes;
        else if (isRestart(byte))
            ++data.restarts;
        else {
            data.marker = byte;
            return data;
        }
    }
    return data;
}

// Bounds of what decoding costs against the bytes of scan data paying for
// it, four times and more what real encoders write. The decoder walks every
// block of every scan however few bytes the scan holds, reading zeros past
// them, and fills the planes of every component it decodes: a real encoder
// spends at least a bit on each block of a component's first scan, 512
// samples a byte at most (8192 x 8192 grey in two scans comes to 511.8). A
// real file's planes and scans together cost up to 688 units a byte (those
// two scans, whose tables decode zeros to runs of ends of blocks), a blank
// page split into a dozen scans 4555.
const long long samplesPerByte = 2048;
const long long workPerByte = 8192;

// What a unit of the scans' work costs, in the units of ImageCheckCost.cpp
// (payJPEG).
const long long workOfScanUnit = 3;

} // namespace

// Everything the checks before decoding find in a JPEG, walked through once.
struct ImageCheck::JpegWalk {
    bool overflows = false; // a Huffman table that would write past the decoder's tables
    String fault;           // a table used before it is defined, a component not decoded whole
    String unpaid;          // the cost its scan data does not pay for
    long long width = 0;
    long long height = 0;
    int scans = 0;
    long long samples = 0;
    long long planes = 0; // the samples of every component's plane
    long long work = 0;
    long long paid = 0;
    bool progressive = false;
    unsigned components = 0;
    long long upsampled = 0; // samples of the picture stretched from planes
};

// `available` of the file's `size` bytes are there; a walk that runs past
// them counts the rest as paid, and judges the cost only at its end.
ImageCheck::JpegWalk ImageCheck::walkJPEG(const unsigned char* data, std::size_t available, std::size_t size,
                                          bool follow)
{
    JpegWalk walk;
    Cursor in{data, available, 0};
    nextMarker(in); // the start marker
    Tables tables;
    // Up to the frame, the decoder steps over stray bytes between segments
    // (the header probe reads this far too).
    unsigned marker = nextMarker(in);
    while (!isFrame(marker)) {
        const Segment segment = passSegment(in, marker, tables);
        walk.overflows = segment == Segment::overflows;
        if (segment != Segment::read)
            return walk;
        marker = nextMarker(in);
        while (marker == noMarker) {
            if (in.atEnd())
                return walk;
            marker = nextMarker(in);
        }
    }
    Frame frame;
    if (!readFrame(in, marker == 0xC2, frame))
        return walk;
    walk.width = frame.width;
    walk.height = frame.height;
    walk.progressive = frame.progressive;
    walk.components = frame.count;
    unsigned mostAcross = 1;
    unsigned mostDown = 1;
    for (unsigned i = 0; i < frame.count; ++i) {
        const Component& c = frame.components[i];
        walk.planes += c.samples;
        mostAcross = c.across > mostAcross ? c.across : mostAcross;
        mostDown = c.down > mostDown ? c.down : mostDown;
    }
    // Only a plane sampled at the most both ways is the picture's as it is;
    // every other is stretched to it, though it may hold as many samples as
    // the largest (4 x 1 beside 1 x 4).
    for (unsigned i = 0; i < frame.count; ++i)
        if (frame.components[i].across < mostAcross || frame.components[i].down < mostDown)
            walk.upsampled += frame.width * frame.height;
    const bool cut = available < size;
    // The scans' work that no file of this size could pay for, whatever its
    // bytes: a scan's codes are followed no further than that, so that a
    // file refused costs its check no more than what it could have paid for.
    const long long mostWork = mostWorkPaidFor(static_cast<long long>(size)) / workOfScanUnit;
    const auto judge = [&walk, mostWork](long long samples) {
        if (walk.unpaid.isEmpty() && (samples > samplesPerByte * walk.paid ||
                                      samples + walk.work > workPerByte * walk.paid || walk.work > mostWork))
            walk.unpaid = String("") + walk.width + "x" + walk.height + " pixels in " + walk.scans +
                          (walk.scans == 1 ? " scan" : " scans") + " cannot come from " + walk.paid +
                          " bytes of scan data in JPEG";
    };
    marker = nextMarker(in);
    while (marker != 0xD9) {
        if (marker == 0xDA) {
            Scan scan;
            if (!readScanHeader(in, frame, scan))
                break;
            const String undefined = undefinedTable(frame, scan, tables);
            if (!undefined.isEmpty() && walk.fault.isEmpty())
                walk.fault = undefined + " used before it is defined in JPEG";
            const Cursor scanStart = in;
            const ScanData scanData = readScanData(in);
            marker = scanData.marker;
            // A table never defined holds what the decoder's memory held: the
            // file is refused for it, and its blocks priced at one code, as are
            // those of a file cut short, whose codes past the cut are not
            // there to follow (its whole read follows them).
            ScanWork scanWork;
            if (follow && !cut && undefined.isEmpty())
                scanWork = ScanFollower(scanStart, frame, scan, tables)
                               .follow(tables.restartInterval != 0 ? tables.restartInterval : 0x7FFFFFFF,
                                       mostWork - walk.work);
            else
                for (unsigned i = 0; i < scan.count; ++i)
                    scanWork.work +=
                        blocksOf(frame, scan, i) * workOfBlock(blockKindOf(frame, scan), 0, scan.end - scan.start + 1);
            const long long units = unitsOf(frame, scan);
            const long long interval = tables.restartInterval;
            // Without a restart marker after each interval but the last, the
            // decoder ends the scan at the first missing one.
            const bool finished = interval == 0 || scanData.restarts >= (units + interval - 1) / interval - 1;
            const bool writes = !frame.progressive || (scan.start == 0 && (scan.refine >> 4) == 0);
            for (unsigned i = 0; i < scan.count; ++i) {
                Component& c = frame.components[scan.order[i]];
                c.whole |= finished && writes;
                if (!c.scanned)
                    walk.samples += c.samples;
                c.scanned = true;
            }
            ++walk.scans;
            walk.work += scanWork.work;
            walk.paid += scanData.bytes;
            // The decoder gives up on the file there: what it spent up to
            // there is all it costs.
            if (scanWork.givesUp) {
                marker = noMarker;
                break;
            }
            // Wherever the decoder stops, what it spent up to there is paid
            // for by the scans it read. A file refused goes no further (the
            // decoder's header probe has read no scan).
            if (!cut)
                judge(walk.samples);
            if (!walk.unpaid.isEmpty())
                return walk;
            continue;
        }
        Segment segment = Segment::read;
        if (marker == 0xDC) {
            const unsigned length = in.next16();
            if (length != 4 || in.next16() != static_cast<unsigned>(frame.height))
                segment = Segment::refused;
        } else {
            segment = passSegment(in, marker, tables);
        }
        walk.overflows = segment == Segment::overflows;
        if (segment != Segment::read)
            break;
        marker = nextMarker(in);
    }
    const bool ranOut = cut && in.at >= available;
    if (ranOut)
        walk.paid += static_cast<long long>(size - available);
    // A file read to its end has every plane transformed and converted.
    long long samples = walk.samples;
    if (marker == 0xD9 && !ranOut) {
        samples = 0;
        for (unsigned i = 0; i < frame.count; ++i)
            samples += frame.components[i].samples;
    }
    judge(samples);
    if (marker != 0xD9 || !walk.fault.isEmpty())
        return walk;
    for (unsigned i = 0; i < frame.count; ++i) {
        const Component& c = frame.components[i];
        if (!c.whole) {
            walk.fault = String("Component ") + static_cast<int>(i + 1) + " of " + static_cast<int>(frame.count) +
                         " is not decoded whole in JPEG";
            return walk;
        }
        if ((tables.quantisation & 1u << c.quantisation) == 0) {
            walk.fault = String("Quantisation table ") + static_cast<int>(c.quantisation) +
                         " used before it is defined in JPEG";
            return walk;
        }
    }
    return walk;
}

bool ImageCheck::jpegHuffmanTablesFit(const unsigned char* data, std::size_t size)
{
    return !walkJPEG(data, size, size, false).overflows;
}

// Two faults are found on the way, where the decoder would hand back memory
// it never wrote:
// - a scan decoding with a Huffman or quantisation table no segment before
//   it defined: the decoder keeps its tables in memory it never clears, and
//   would look codes up in, or multiply by, whatever that memory held;
// - a component some block of which no scan writes (no scan of it, or only
//   scans that stop early for want of a restart marker; in a progressive
//   file, only the first scan of DC clears a block).
// What the scans cost is judged with the header (payJPEG).
ImageCheck::Verdict ImageCheck::checkJPEG(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    verdict.fault = walkJPEG(data, size, size, false).fault;
    return verdict;
}

// The decoder fills each component's plane block by block from the scans
// (in a progressive file its coefficients first, each kept in two bytes and
// transformed at the end), stretches planes of fewer samples to the
// picture's, converts colours to RGB, and the reader copies the picture.
// Measured against an 8-bit PNG (ImageCheckCost.cpp), a unit of the scans'
// work costs 3, a sample of a plane 4, and in a progressive file 3 more, a
// sample stretched 2, a pixel converted 4, a byte of the picture written and
// copied 2. A plane is a fresh block of the picture's size written once, as
// the PNG's inflated rows are: a grey picture of the PNG's size costs about
// what the PNG costs.
ImageCheck::Payment ImageCheck::payJPEG(const unsigned char* data, std::size_t available, std::size_t size,
                                        const Picture& picture)
{
    const JpegWalk walk = walkJPEG(data, available, size, true);
    Payment payment;
    payment.fault = walk.unpaid;
    payment.paid = walk.paid;
    payment.work = workOfScanUnit * walk.work + (walk.progressive ? 7 : 4) * walk.planes + 2 * walk.upsampled +
                   (walk.components >= 3 ? 4 * picture.pixels() : 0) + 2 * picture.bytes();
    return payment;
}

} // namespace zel
