#include "render/ImageCheckJPEGSegments.h"

#include <cstring>

namespace zel {
namespace jpeg {

unsigned nextMarker(Cursor& in)
{
    unsigned byte = in.next();
    if (byte != 0xFF)
        return noMarker;
    while (byte == 0xFF)
        byte = in.next();
    return byte;
}

namespace {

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

} // namespace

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

long long blocksOf(const Frame& frame, const Scan& scan, unsigned i)
{
    const Component& c = frame.components[scan.order[i]];
    if (scan.count == 1)
        return c.blocksAcross * c.blocksDown;
    return frame.mcusAcross * frame.mcusDown * c.across * c.down;
}

long long unitsOf(const Frame& frame, const Scan& scan)
{
    if (scan.count == 1)
        return blocksOf(frame, scan, 0);
    return frame.mcusAcross * frame.mcusDown;
}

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

} // namespace jpeg
} // namespace zel
