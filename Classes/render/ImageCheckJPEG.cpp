// JPEG: the file is walked through segment by segment and scan by scan as the
// decoder walks it (its marker reading, fill bytes, zeros past the end,
// restart markers), without decoding a coefficient, and stops where the
// decoder gives up (such a file then fails on its own).
#include "render/ImageCheck.h"

#include <cstring>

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

// The tables in force, as bits: Huffman tables by 4 * class + slot (DC
// tables are bits 0 to 3, AC tables bits 4 to 7), quantisation tables 0 to 3.
struct Tables {
    unsigned huffman = 0;
    unsigned quantisation = 0;
    unsigned restartInterval = 0;
    // Each Huffman table's first symbol, by 4 * class + slot: its code is
    // all zeros, so it is what the zeros the decoder reads past a scan's
    // bytes decode to.
    unsigned zeroSymbol[8] = {};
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
        // The decoder's own test of the code lengths.
        unsigned code = 0;
        for (unsigned length = 1; length <= 16; ++length) {
            code += counts[length - 1];
            if (counts[length - 1] != 0 && code - 1 >= (1u << length))
                return Segment::refused;
            code <<= 1;
        }
        const unsigned slot = 4 * (kind >> 4) + (kind & 15);
        tables.huffman |= 1u << slot;
        tables.zeroSymbol[slot] = codes > 0 ? in.next() : 0;
        in.skip(codes > 0 ? codes - 1 : 0);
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

// What the decoder spends on a block of a scan, in the units of the samples
// it fills (a unit is about what filling one costs). Measured on blocks read
// from zeros with codes of one bit, a baseline block (decoded and
// transformed) costs 36, a first one of AC 6 and an AC refinement 2 and a
// half for each coefficient of its band, each with the one code that ends
// it; a DC refinement 4, and a first one of DC 14 at its dearest code (16
// bits, then 15). Any further code costs up to 8 (16 bits, then a
// coefficient of 15).
//
// Past a scan's bytes the decoder reads zeros for as many blocks as are
// left, and zeros cost the file nothing: each block is priced at the codes
// zeros make in it. They decode to the AC table's first symbol, whose code
// is all zeros, again and again: for a real encoder's table often the end of
// a block or of a run of blocks, but it may be a coefficient, and then zeros
// fill every place of the band. The codes the scan's own bytes make are
// counted too: at most one a bit.
const long long workOfCode = 8;

// The codes zeros make in a band of `band` coefficients, decoded with a
// table whose all-zero code stands for `symbol`: a run of zeros and a
// coefficient take run + 1 places, 16 zeros 16, an end of block the rest.
long long codesOfZeros(unsigned symbol, long long band)
{
    const long long run = symbol >> 4;
    if ((symbol & 15) != 0)
        return (band + run) / (run + 1);
    return run == 15 ? (band + 15) / 16 : 1;
}

long long workOfBlock(const Frame& frame, const Scan& scan, const Tables& tables, unsigned i)
{
    const bool refining = (scan.refine >> 4) != 0;
    if (frame.progressive && scan.start == 0)
        return refining ? 4 : 14;
    const long long band = frame.progressive ? scan.end - scan.start + 1 : 63;
    const long long further = workOfCode * (codesOfZeros(tables.zeroSymbol[4 + scan.ac[i]], band) - 1);
    if (!frame.progressive)
        return 36 + further;
    return (refining ? 2 + band / 2 : 6) + further;
}

// A scan's blocks, and the codes its bytes make.
long long workOfScan(const Frame& frame, const Scan& scan, const Tables& tables, long long bytes)
{
    long long work = workOfCode * 8 * bytes;
    for (unsigned i = 0; i < scan.count; ++i)
        work += blocksOf(frame, scan, i) * workOfBlock(frame, scan, tables, i);
    return work;
}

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
// real file's planes and scans together cost up to 736 units a byte (those
// two scans, whose tables decode zeros to runs of ends of blocks), a blank
// page split into a dozen scans 3338.
const long long samplesPerByte = 2048;
const long long workPerByte = 8192;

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
ImageCheck::JpegWalk ImageCheck::walkJPEG(const unsigned char* data, std::size_t available, std::size_t size)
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
    const auto judge = [&walk](long long samples) {
        if (walk.unpaid.isEmpty() &&
            (samples > samplesPerByte * walk.paid || samples + walk.work > workPerByte * walk.paid))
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
            const ScanData scanData = readScanData(in);
            marker = scanData.marker;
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
            walk.work += workOfScan(frame, scan, tables, scanData.bytes);
            walk.paid += scanData.bytes;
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
    return !walkJPEG(data, size, size).overflows;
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
    verdict.fault = walkJPEG(data, size, size).fault;
    return verdict;
}

// The decoder fills each component's plane block by block from the scans
// (in a progressive file its coefficients first, each kept in two bytes and
// transformed at the end), stretches planes of fewer samples to the
// picture's, converts colours to RGB, and the reader copies the picture.
// Measured against an 8-bit PNG (ImageCheckCost.cpp), a unit of the scans'
// work costs 3, a sample of a plane 4, and in a progressive file 4 more, a
// sample stretched 2, a pixel converted 4, a byte of the picture written and
// copied 2. A plane is a fresh block of the picture's size written once, as
// the PNG's inflated rows are: a grey picture of the PNG's size costs about
// what the PNG costs.
ImageCheck::Payment ImageCheck::payJPEG(const unsigned char* data, std::size_t available, std::size_t size,
                                        const Picture& picture)
{
    const JpegWalk walk = walkJPEG(data, available, size);
    Payment payment;
    payment.fault = walk.unpaid;
    payment.paid = walk.paid;
    payment.work = 3 * walk.work + (walk.progressive ? 8 : 4) * walk.planes + 2 * walk.upsampled +
                   (walk.components >= 3 ? 4 * picture.pixels() : 0) + 2 * picture.bytes();
    return payment;
}

} // namespace zel
