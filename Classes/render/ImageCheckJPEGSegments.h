#pragma once

// The JPEG walk's reading of a file's segments and tables, as the decoder
// (stb_image 2.27) reads them: markers and fill bytes, Huffman and
// quantisation tables, the frame, scan headers, and a scan's coded data up
// to the marker that ends it. ImageCheckJPEG.cpp walks a file through with
// them; ImageCheckJPEGScans.cpp follows the codes of a scan.
#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "render/ImageCheck.h"

namespace zel {
namespace jpeg {

using Cursor = ImageCheck::Cursor;

// Where the decoder wants a marker it reads FF, any fill FFs, then the
// marker; a first byte other than FF is no marker, which it writes as FF.
const unsigned noMarker = 0xFF;

unsigned nextMarker(Cursor& in);

inline bool isRestart(unsigned marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

inline bool isFrame(unsigned marker)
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

// The tables in force: Huffman tables by 4 * class + slot (DC tables are 0
// to 3, AC tables 4 to 7), defined where the bit of `huffman` is set;
// quantisation tables 0 to 3 as bits.
struct Tables {
    unsigned huffman = 0;
    unsigned quantisation = 0;
    unsigned restartInterval = 0;
    Huffman tables[8];
};

// Steps over the segment of `marker` as the decoder does, taking in the
// tables and restart interval it defines.
Segment passSegment(Cursor& in, unsigned marker, Tables& tables);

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

bool readFrame(Cursor& in, bool progressive, Frame& frame);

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
bool readScanHeader(Cursor& in, const Frame& frame, Scan& scan);

// The first table a scan decodes with that `tables` lacks, as the log names
// it ("Huffman table AC 1"), or empty.
String undefinedTable(const Frame& frame, const Scan& scan, const Tables& tables);

// The blocks of the scan's `i`th component the decoder walks: all of its
// own in a scan of it alone, else its share of every MCU.
long long blocksOf(const Frame& frame, const Scan& scan, unsigned i);

// The units a restart interval counts: blocks of a scan of one component,
// else whole MCUs.
long long unitsOf(const Frame& frame, const Scan& scan);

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

ScanData readScanData(Cursor& in);

} // namespace jpeg
} // namespace zel
