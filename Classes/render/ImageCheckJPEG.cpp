// JPEG: the file is walked through segment by segment and scan by scan as the
// decoder walks it, without decoding a coefficient, and stops where the
// decoder gives up (such a file then fails on its own).
#include "render/ImageCheck.h"

namespace zel {

namespace {

using Cursor = ImageCheck::Cursor;

// Whether the Huffman table segment at `at` (its FF C4 marker) declares at
// most 256 codes per table. The decoder trusts that sum and writes past its
// tables for larger ones, in the header probe too. Each table it defines is
// added to `defined`, when given: bit 4 * class + slot, so DC tables are bits
// 0 to 3 and AC tables bits 4 to 7.
bool huffmanSegmentIsSound(const unsigned char* data, std::size_t size, std::size_t at, unsigned* defined = nullptr)
{
    if (at + 4 > size)
        return true;
    long left = ((data[at + 2] << 8) | data[at + 3]) - 2;
    std::size_t p = at + 4;
    // Past the end the decoder reads zeros, so a table cut short still counts.
    while (left > 0 && p < size) {
        const int kind = data[p] >> 4;
        const int slot = data[p] & 15;
        if (kind > 1 || slot > 3)
            return true; // the decoder refuses this itself
        if (defined != nullptr)
            *defined |= 1u << (4 * kind + slot);
        int codes = 0;
        for (std::size_t i = p + 1; i <= p + 16 && i < size; ++i)
            codes += data[i];
        if (codes > 256)
            return false;
        p += 17 + static_cast<std::size_t>(codes);
        left -= 17 + codes;
    }
    return true;
}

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

// The marker the decoder meets after a scan's coded data, wherever in it the
// scan ends: the first that is neither a stuffed FF 00 nor a restart. The
// restarts on the way are counted.
unsigned markerAfterScan(Cursor& in, long long& restarts)
{
    restarts = 0;
    while (!in.atEnd()) {
        if (in.next() != 0xFF)
            continue;
        unsigned byte = in.next();
        while (byte == 0xFF)
            byte = in.next();
        if (isRestart(byte))
            ++restarts;
        else if (byte != 0)
            return byte;
    }
    return noMarker;
}

// The tables in force, as bits: Huffman tables as above, quantisation
// tables 0 to 3 in bits 0 to 3 of their own.
struct Tables {
    unsigned huffman = 0;
    unsigned quantisation = 0;
    unsigned restartInterval = 0;
};

// Adds the quantisation tables a segment defines; false where the decoder
// refuses the segment.
bool readQuantisationTables(Cursor& in, Tables& tables)
{
    long left = static_cast<long>(in.next16()) - 2;
    while (left > 0) {
        const unsigned kind = in.next();
        if (kind >> 4 > 1 || (kind & 15) > 3)
            return false;
        tables.quantisation |= 1u << (kind & 15);
        const std::size_t bytes = kind >> 4 == 0 ? 64 : 128;
        in.skip(bytes);
        left -= static_cast<long>(bytes) + 1;
    }
    return left == 0;
}

// Steps over the segment of `marker` as the decoder does, taking in the
// tables and restart interval it defines. False where the decoder gives up:
// a marker it does not know, a length it refuses, a table holding too many
// codes.
bool passSegment(Cursor& in, unsigned marker, Tables& tables)
{
    switch (marker) {
    case 0xC4: {
        if (!huffmanSegmentIsSound(in.data, in.size, in.at - 2, &tables.huffman))
            return false;
        break;
    }
    case 0xDB:
        return readQuantisationTables(in, tables);
    case 0xDD:
        if (in.next16() != 4)
            return false;
        tables.restartInterval = in.next16();
        return true;
    default:
        if (marker != 0xFE && (marker < 0xE0 || marker > 0xEF))
            return false;
    }
    const unsigned length = in.next16();
    if (length < 2)
        return false;
    in.skip(length - 2);
    return true;
}

struct Component {
    unsigned id = 0;
    unsigned across = 1; // sampling
    unsigned down = 1;
    unsigned quantisation = 0;
    long long blocksAcross = 0; // of its own, as a scan of it alone decodes them
    long long blocksDown = 0;
    bool whole = false; // every block written by a scan the decoder finishes
};

struct Frame {
    bool progressive = false;
    unsigned count = 0;
    Component components[4];
    long long mcusAcross = 0;
    long long mcusDown = 0;
};

bool readFrame(Cursor& in, bool progressive, Frame& frame)
{
    frame.progressive = progressive;
    in.skip(3); // length, precision
    const long long height = in.next16();
    const long long width = in.next16();
    frame.count = in.next();
    if (height == 0 || width == 0 || (frame.count != 1 && frame.count != 3 && frame.count != 4))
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
    frame.mcusAcross = (width + 8 * mostAcross - 1) / (8 * mostAcross);
    frame.mcusDown = (height + 8 * mostDown - 1) / (8 * mostDown);
    for (unsigned i = 0; i < frame.count; ++i) {
        Component& c = frame.components[i];
        if (mostAcross % c.across != 0 || mostDown % c.down != 0)
            return false;
        const long long across = (width * c.across + mostAcross - 1) / mostAcross;
        const long long down = (height * c.down + mostDown - 1) / mostDown;
        c.blocksAcross = (across + 7) / 8;
        c.blocksDown = (down + 7) / 8;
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

// Reads a scan's header as the decoder does; false where it refuses it.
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

// What decoding costs, in coefficients: a block of a baseline or DC scan is
// worth all 64 (the decoder clears, decodes and transforms it whole), one
// of an AC scan the coefficients of its band. The decoder walks every block
// of a scan however few bytes it has, reading zeros past them; real files,
// a blank page split into a dozen scans among them, stay below this much a
// byte.
const long long maxCostPerByte = 8192;

long long blocksOf(const Frame& frame, const Scan& scan)
{
    if (scan.count == 1) {
        const Component& c = frame.components[scan.order[0]];
        return c.blocksAcross * c.blocksDown;
    }
    long long perMcu = 0;
    for (unsigned i = 0; i < scan.count; ++i)
        perMcu += frame.components[scan.order[i]].across * frame.components[scan.order[i]].down;
    return frame.mcusAcross * frame.mcusDown * perMcu;
}

// The units a restart interval counts: blocks of a scan of one component,
// else whole MCUs.
long long unitsOf(const Frame& frame, const Scan& scan)
{
    if (scan.count == 1)
        return blocksOf(frame, scan);
    return frame.mcusAcross * frame.mcusDown;
}

} // namespace

bool ImageCheck::jpegHuffmanTablesFit(const unsigned char* data, std::size_t size)
{
    // The marker segments up to the first scan by their lengths, and after
    // it any FF C4, which inside entropy-coded data can only be a marker.
    std::size_t p = 1;
    while (p < size && data[p] == 0xFF)
        ++p;
    ++p;
    while (p + 1 < size) {
        // The decoder looks past stray bytes for the next marker.
        if (data[p] != 0xFF) {
            ++p;
            continue;
        }
        while (p + 1 < size && data[p + 1] == 0xFF)
            ++p;
        if (p + 1 >= size)
            return true;
        const unsigned char marker = data[p + 1];
        if (marker == 0xD8 || isRestart(marker) || marker == 0x01) {
            p += 2;
            continue;
        }
        if (marker == 0xD9)
            return true;
        if (marker == 0xC4 && !huffmanSegmentIsSound(data, size, p))
            return false;
        if (marker == 0xDA)
            break;
        if (p + 4 > size)
            return true;
        p += 2 + static_cast<std::size_t>((data[p + 2] << 8) | data[p + 3]);
    }
    for (; p + 1 < size; ++p)
        if (data[p] == 0xFF && data[p + 1] == 0xC4 && !huffmanSegmentIsSound(data, size, p))
            return false;
    return true;
}

// Three faults are found on the way:
// - a scan decoding with a Huffman or quantisation table no segment before
//   it defined: the decoder keeps its tables in memory it never clears, and
//   would look codes up in, or multiply by, whatever that memory held;
// - a component some block of which no scan writes (no scan of it, or only
//   scans that stop early for want of a restart marker; in a progressive
//   file, only the first scan of DC clears a block): the decoder hands back
//   memory it never wrote;
// - scans costing far more than the file's bytes could hold (hundreds of
//   scans of a few bytes, each walking every block of a large picture).
ImageCheck::Verdict ImageCheck::checkJPEG(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    Cursor in{data, size, 0};
    nextMarker(in); // the start marker
    Tables tables;
    // Up to the frame, the decoder steps over stray bytes between segments.
    unsigned marker = nextMarker(in);
    while (marker != 0xC0 && marker != 0xC1 && marker != 0xC2) {
        if (!passSegment(in, marker, tables))
            return verdict;
        marker = nextMarker(in);
        while (marker == noMarker) {
            if (in.atEnd())
                return verdict;
            marker = nextMarker(in);
        }
    }
    Frame frame;
    if (!readFrame(in, marker == 0xC2, frame))
        return verdict;
    const long long affordable = maxCostPerByte * static_cast<long long>(size);
    long long cost = 0;
    marker = nextMarker(in);
    while (marker != 0xD9) {
        if (marker == 0xDA) {
            Scan scan;
            if (!readScanHeader(in, frame, scan))
                return verdict;
            const String undefined = undefinedTable(frame, scan, tables);
            if (!undefined.isEmpty()) {
                verdict.fault = undefined + " used before it is defined in JPEG";
                return verdict;
            }
            long long restarts = 0;
            marker = markerAfterScan(in, restarts);
            const long long units = unitsOf(frame, scan);
            const long long interval = tables.restartInterval;
            // Without a restart marker after each interval but the last, the
            // decoder ends the scan at the first missing one.
            const bool finished = interval == 0 || restarts >= (units + interval - 1) / interval - 1;
            const bool writes = !frame.progressive || (scan.start == 0 && (scan.refine >> 4) == 0);
            for (unsigned i = 0; i < scan.count; ++i)
                frame.components[scan.order[i]].whole |= finished && writes;
            cost += blocksOf(frame, scan) * (scan.start == 0 ? 64 : scan.end - scan.start + 1);
            if (cost > affordable) {
                verdict.fault = String("Scans decode more than the ") + affordable + " coefficients " +
                                static_cast<long long>(size) + " bytes pay for in JPEG";
                return verdict;
            }
            continue;
        }
        if (marker == 0xDC)
            in.skip(4); // the height after the first scan
        else if (!passSegment(in, marker, tables))
            return verdict;
        marker = nextMarker(in);
    }
    for (unsigned i = 0; i < frame.count; ++i) {
        const Component& c = frame.components[i];
        if (!c.whole) {
            verdict.fault = String("Component ") + static_cast<int>(i + 1) + " of " + static_cast<int>(frame.count) +
                            " is not decoded whole in JPEG";
            return verdict;
        }
        if ((tables.quantisation & 1u << c.quantisation) == 0) {
            verdict.fault = String("Quantisation table ") + static_cast<int>(c.quantisation) +
                            " used before it is defined in JPEG";
            return verdict;
        }
    }
    return verdict;
}

} // namespace zel
