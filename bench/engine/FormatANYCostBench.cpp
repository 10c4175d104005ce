// What the image reader's dearest files of under 64 KB cost. For each
// format, a file at the edge of what the reader decodes without pay (the
// largest sides, scans or codes its check lets through, each paid for by
// under 64 KB of coded data; or one the decoder gives up on, at what that
// costs), and real encoders' files the reader once refused, read whole as
// the program reads it, into a power-of-two buffer, against the baseline at
// that edge: an 8-bit grey PNG of 5792 x 5792 whose rows need no
// unfiltering. Each iteration reads both, each in turn first, so a busy
// machine slows both alike; "ratio" is the edge file's wall time over the
// baseline's, "cpu_ratio" of their processor times, "min_ratio" of their
// fastest reads, which others' work on a loaded machine stretches least.
// The cost bound counts a PNG's rows at the dearest filter, so that PNG
// with its rows unfiltered at the dearest filter is the ceiling every other
// file should stay near.
//   build/gcc/bench/engine_bench --benchmark_filter=EdgeAgainstPlainPng

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "render/FormatANY.h"
#include "render/DeflateTestSupport.h"
#include "render/ImageCheck.h"
#include "render/ReaderTestSupport.h"

#include "BenchStatistics.h"
#include "SourceFiles.h"

namespace {

using rendertest::Bytes;

void putBigEndian(Bytes& out, std::uint32_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void appendChunk(Bytes& png, const char* type, const Bytes& data)
{
    Bytes chunk(type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    putBigEndian(png, static_cast<std::uint32_t>(data.size()), 4);
    png.insert(png.end(), chunk.begin(), chunk.end());
    putBigEndian(png, static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))), 4);
}

struct PngShape {
    int depth;
    int colour; // the PNG's colour type
    bool interlaced;
    int filter; // each row's
    bool transparency;

    int channels() const { return colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1; }
};

// Deflate blocks of fixed codes and nothing else, four to five bytes, as
// many as fit in `bytes`, then `data` deflated as densely as zlib can, with
// zlib's header and check.
Bytes afterEmptyBlocks(const Bytes& data, std::size_t bytes)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes packed(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    Bytes out = {0x78, 0xDA}; // as compress2 writes them at level 9
    while (out.size() + 5 + packed.size() + 4 <= bytes)
        out.insert(out.end(), {0x02, 0x08, 0x20, 0x80, 0x00});
    out.insert(out.end(), packed.begin(), packed.end());
    putBigEndian(out, static_cast<std::uint32_t>(adler32(1, data.data(), static_cast<uInt>(data.size()))), 4);
    return out;
}

// A 1 x 1 grey PNG whose image data is blocks of nothing, each with codes
// of its own for all 288 literals and lengths and 32 distances, written in
// runs (about 30 bytes a block), as many as fit in `bytes`, then the row;
// or, `cutShort`, no row and the last block's end cut off, so that the
// check walks all the blocks once more, counting as the decoder does where
// the data ends.
Bytes blocksOfTheirOwnCodes(std::size_t bytes, bool cutShort = false)
{
    using Written = deflatetest::DeflateWriter::Written;
    std::vector<unsigned> codeLengths(19, 0);
    codeLengths[16] = 1;
    codeLengths[9] = 2;
    codeLengths[5] = 2;
    std::vector<Written> written = {{9, 0}};
    for (int i = 0; i < 47; ++i)
        written.push_back({16, 3});
    written.insert(written.end(), 5, {9, 0});
    written.push_back({5, 0});
    written.insert(written.end(), 5, {16, 3});
    written.push_back({5, 0});
    deflatetest::DeflateWriter w;
    std::size_t blocks = 0;
    for (; (blocks + 1) * 30 + 16 <= bytes; ++blocks) {
        w.dynamicHeader(false, 288, 32, codeLengths, written);
        w.codes(std::vector<unsigned>(288, 9), std::vector<unsigned>(32, 5));
        w.end();
    }
    if (!cutShort)
        w.storedBlock(true, {0, 0});
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    putBigEndian(header, 1, 4);
    putBigEndian(header, 1, 4);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    appendChunk(png, "IHDR", header);
    Bytes data = w.bytes();
    if (cutShort)
        data.resize(data.size() - 2);
    appendChunk(png, "IDAT", data);
    appendChunk(png, "IEND", Bytes());
    return png;
}

// The picture of black rows, deflated as densely as zlib can with `past`
// zero bytes after them, or, for the search, `claimed` zeros in their place
// (all the header check reads); with `blocks`, after deflate blocks of
// nothing up to that many bytes.
Bytes deflatedPng(const PngShape& shape, int side, std::size_t claimed = 0, std::size_t past = 0,
                  std::size_t blocks = 0)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    putBigEndian(header, static_cast<std::uint32_t>(side), 4);
    putBigEndian(header, static_cast<std::uint32_t>(side), 4);
    header.insert(header.end(), {static_cast<unsigned char>(shape.depth), static_cast<unsigned char>(shape.colour), 0,
                                 0, static_cast<unsigned char>(shape.interlaced ? 1 : 0)});
    appendChunk(png, "IHDR", header);
    if (shape.colour == 3)
        appendChunk(png, "PLTE", Bytes(3 << shape.depth, 0x40));
    if (shape.transparency)
        appendChunk(png, "tRNS", Bytes(shape.colour == 3 ? 1 : 2 * static_cast<std::size_t>(shape.channels()), 0));
    Bytes rows;
    const auto addRows = [&](long long width, long long height) {
        if (width == 0 || height == 0)
            return;
        Bytes row(1 + static_cast<std::size_t>((width * shape.channels() * shape.depth + 7) / 8), 0);
        row[0] = static_cast<unsigned char>(shape.filter);
        for (long long y = 0; y < height; ++y)
            rows.insert(rows.end(), row.begin(), row.end());
    };
    if (claimed == 0) {
        if (shape.interlaced) {
            const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
            for (const auto& p : passes)
                addRows((side - p[0] + p[2] - 1) / p[2], (side - p[1] + p[3] - 1) / p[3]);
        } else {
            addRows(side, side);
        }
        rows.resize(rows.size() + past, 0);
        appendChunk(png, "IDAT", afterEmptyBlocks(rows, blocks));
    } else {
        appendChunk(png, "IDAT", Bytes(claimed, 0));
    }
    appendChunk(png, "IEND", Bytes());
    return png;
}

struct Sampling {
    int across;
    int down;
};

// A Huffman table of one code of `bits` bits, all zeros, for `symbol`.
struct OneCode {
    int bits;
    unsigned char symbol;
};

// A JPEG whose Huffman tables each hold one code, of one bit for a DC
// difference of none and `ac` for AC (by default one bit for the end of a
// block, so that every block decodes to nothing), and each scan's data
// `scanBytes` zeros. Progressive, its first scan is the first of DC, then
// come `acScans` first scans of AC 1 to 63 of the first component.
Bytes jpegFile(int side, const std::vector<Sampling>& components, bool progressive, std::size_t scanBytes,
               OneCode ac = {1, 0}, int acScans = 0)
{
    Bytes out = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    out.insert(out.end(), 64, 1);
    out.insert(out.end(), {0xFF, static_cast<unsigned char>(progressive ? 0xC2 : 0xC0)});
    putBigEndian(out, static_cast<std::uint32_t>(8 + 3 * components.size()), 2);
    out.push_back(8);
    putBigEndian(out, static_cast<std::uint32_t>(side), 2);
    putBigEndian(out, static_cast<std::uint32_t>(side), 2);
    out.push_back(static_cast<unsigned char>(components.size()));
    for (std::size_t i = 0; i < components.size(); ++i)
        out.insert(out.end(), {static_cast<unsigned char>(i + 1),
                               static_cast<unsigned char>(components[i].across << 4 | components[i].down), 0});
    const OneCode codes[] = {{1, 0}, ac};
    for (int table = 0; table < 2; ++table) {
        out.insert(out.end(), {0xFF, 0xC4, 0x00, 0x14, static_cast<unsigned char>(table << 4)});
        for (int bits = 1; bits <= 16; ++bits)
            out.push_back(bits == codes[table].bits ? 1 : 0);
        out.push_back(codes[table].symbol);
    }
    out.insert(out.end(), {0xFF, 0xDA});
    putBigEndian(out, static_cast<std::uint32_t>(6 + 2 * components.size()), 2);
    out.push_back(static_cast<unsigned char>(components.size()));
    for (std::size_t i = 0; i < components.size(); ++i)
        out.insert(out.end(), {static_cast<unsigned char>(i + 1), 0x00});
    out.insert(out.end(), {0, static_cast<unsigned char>(progressive ? 0 : 63), 0});
    out.insert(out.end(), scanBytes, 0);
    for (int i = 0; i < acScans; ++i) {
        out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F, 0x00});
        out.insert(out.end(), scanBytes, 0);
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// An 8-bit run-length BMP of runs of 255 pixels, `codes` bytes of them,
// then the end code.
Bytes runLengthBmp(int side, std::size_t codes)
{
    Bytes out = {'B', 'M'};
    const std::uint32_t offset = 14 + 40 + 4 * 256;
    rendertest::put32(out, offset + static_cast<std::uint32_t>(codes + 2));
    rendertest::put32(out, 0);
    rendertest::put32(out, offset);
    for (std::uint32_t field : {40u, static_cast<std::uint32_t>(side), static_cast<std::uint32_t>(side)})
        rendertest::put32(out, field);
    rendertest::put16(out, 1);
    rendertest::put16(out, 8);
    rendertest::put32(out, 1);
    out.resize(offset, 0);
    for (std::size_t i = 0; i < codes / 2; ++i)
        out.insert(out.end(), {255, 0});
    out.insert(out.end(), {0, 1});
    return out;
}

// A Softimage PIC 8192 wide of `packets` packets of mixed runs, each a run
// of its whole row: the last of `channels` (RGB 0xE0, RGBA 0xF0), the others
// of no channel.
Bytes picOfPackets(int packets, unsigned channels, int height)
{
    Bytes out = {0x53, 0x80, 0xF6, 0x34};
    out.resize(88, 0);
    out.insert(out.end(), {'P', 'I', 'C', 'T'});
    putBigEndian(out, 8192, 2);
    putBigEndian(out, static_cast<std::uint32_t>(height), 2);
    out.insert(out.end(), 8, 0);
    for (int packet = 0; packet < packets; ++packet) {
        const bool last = packet + 1 == packets;
        out.insert(out.end(), {static_cast<unsigned char>(last ? 0 : 1), 8, 2,
                               static_cast<unsigned char>(last ? channels : 0)});
    }
    const std::size_t valueBytes = channels == 0xF0 ? 4 : 3;
    for (int y = 0; y < height; ++y)
        for (int packet = 0; packet < packets; ++packet) {
            out.insert(out.end(), {128, 0x20, 0x00});
            if (packet + 1 == packets)
                out.insert(out.end(), valueBytes, 0x80);
        }
    return out;
}

// A JPEG of DC table 0 (one code of one bit, a difference of none) and the
// given AC tables, each of one code; each scan's data is `bytes` zeros.
struct JpegScan {
    std::vector<int> components; // indexes into the frame's
    int acTable;
    int start;
    int end;
    int refine;
    std::size_t bytes;
};

Bytes jpegWith(int width, int height, const std::vector<Sampling>& components, bool progressive,
               const std::vector<OneCode>& acTables, const std::vector<JpegScan>& scans)
{
    Bytes out = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    out.insert(out.end(), 64, 1);
    out.insert(out.end(), {0xFF, static_cast<unsigned char>(progressive ? 0xC2 : 0xC0)});
    putBigEndian(out, static_cast<std::uint32_t>(8 + 3 * components.size()), 2);
    out.push_back(8);
    putBigEndian(out, static_cast<std::uint32_t>(height), 2);
    putBigEndian(out, static_cast<std::uint32_t>(width), 2);
    out.push_back(static_cast<unsigned char>(components.size()));
    for (std::size_t i = 0; i < components.size(); ++i)
        out.insert(out.end(), {static_cast<unsigned char>(i + 1),
                               static_cast<unsigned char>(components[i].across << 4 | components[i].down), 0});
    std::vector<std::pair<int, OneCode>> tables = {{0x00, {1, 0}}};
    for (std::size_t i = 0; i < acTables.size(); ++i)
        tables.push_back({static_cast<int>(0x10 + i), acTables[i]});
    for (const auto& table : tables) {
        out.insert(out.end(), {0xFF, 0xC4, 0x00, 0x14, static_cast<unsigned char>(table.first)});
        for (int bits = 1; bits <= 16; ++bits)
            out.push_back(bits == table.second.bits ? 1 : 0);
        out.push_back(table.second.symbol);
    }
    for (const JpegScan& scan : scans) {
        out.insert(out.end(), {0xFF, 0xDA});
        putBigEndian(out, static_cast<std::uint32_t>(6 + 2 * scan.components.size()), 2);
        out.push_back(static_cast<unsigned char>(scan.components.size()));
        for (int c : scan.components)
            out.insert(out.end(), {static_cast<unsigned char>(c + 1), static_cast<unsigned char>(scan.acTable)});
        out.insert(out.end(), {static_cast<unsigned char>(scan.start), static_cast<unsigned char>(scan.end),
                               static_cast<unsigned char>(scan.refine)});
        out.insert(out.end(), scan.bytes, 0);
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A progressive grey JPEG whose first scan of AC fills every coefficient
// from zeros, then `refinements` scans refining all of them, one bit each.
Bytes refinedJpeg(int side, int refinements)
{
    // Scan data enough for the walk's own bound on the blocks each scan decodes.
    const std::size_t blocks = static_cast<std::size_t>(side / 8) * static_cast<std::size_t>(side / 8);
    std::vector<JpegScan> scans = {{{0}, 0, 0, 0, 0x01, blocks * 64 / 2048 + 80},
                                   {{0}, 0, 1, 63, 0x01, blocks * 1506 / 8192 + 80}};
    for (int i = 0; i < refinements; ++i)
        scans.push_back({{0}, 1, 1, 63, 0x10, blocks * 99 / 8192 + 2});
    return jpegWith(side, side, {{1, 1}}, true, {{1, 0x0A}, {1, 0x00}}, scans);
}

// A progressive grey JPEG of 1024 x 1024: a first scan of DC in `dcBytes`
// (a bit a block at the least), then `firsts` first scans of AC and
// `refinements` scans refining them a bit, each of whose bytes end all 16384
// blocks in one run (a code of 1 for a run of 2^14 blocks, and fourteen 0s),
// with a table whose other code, 0, stands for `zero`; with `zeroRefinements`
// the refinements' bytes are zeros instead, which end each block afresh.
Bytes runsOfEndsJpeg(int firsts, int refinements, unsigned char zero, std::size_t dcBytes = 2048,
                     bool zeroRefinements = false)
{
    Bytes out = jpegWith(1024, 1024, {{1, 1}}, true, {}, {{{0}, 0, 0, 0, 0, dcBytes}});
    out.resize(out.size() - 2); // the end marker
    out.insert(out.end(), {0xFF, 0xC4, 0x00, 0x15, 0x10, 0x02});
    out.insert(out.end(), 15, 0);
    out.insert(out.end(), {zero, 0xE0});
    for (int i = 0; i < firsts + refinements; ++i) {
        const bool refining = i >= firsts;
        out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F,
                               static_cast<unsigned char>(refining ? 0x10 : 0x00)});
        if (refining && zeroRefinements)
            out.insert(out.end(), {0x00, 0x00});
        else
            out.insert(out.end(), {0x80, 0x01});
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A TGA of the given type and bits a pixel, with a palette of 256 entries
// of `paletteBits` where that is not 0, then `bytes` zeros of pixels.
Bytes tgaOf(unsigned type, unsigned bits, int width, int height, std::size_t bytes, unsigned paletteBits = 0)
{
    Bytes out = {0, static_cast<unsigned char>(paletteBits != 0 ? 1 : 0), static_cast<unsigned char>(type), 0, 0};
    rendertest::put16(out, paletteBits != 0 ? 256 : 0);
    out.insert(out.end(), {static_cast<unsigned char>(paletteBits), 0, 0, 0, 0});
    rendertest::put16(out, static_cast<unsigned>(width));
    rendertest::put16(out, static_cast<unsigned>(height));
    out.insert(out.end(), {static_cast<unsigned char>(bits), 0});
    out.insert(out.end(), paletteBits != 0 ? 256 * ((paletteBits + 7) / 8) : 0, 0x40);
    out.insert(out.end(), bytes, 0);
    return out;
}

// A run-length PSD of `channels` 8-bit channels in the colour mode given (1
// grey, 3 RGB), its rows' lengths and then `bytes` zeros.
Bytes psdOf(unsigned mode, unsigned channels, int width, int height, std::size_t bytes)
{
    Bytes out = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    putBigEndian(out, channels, 2);
    putBigEndian(out, static_cast<std::uint32_t>(height), 4);
    putBigEndian(out, static_cast<std::uint32_t>(width), 4);
    putBigEndian(out, 8, 2);
    putBigEndian(out, mode, 2);
    out.insert(out.end(), 12, 0);
    putBigEndian(out, 1, 2);
    out.insert(out.end(), 2 * static_cast<std::size_t>(height) * channels, 0);
    out.insert(out.end(), bytes, 0);
    return out;
}

Bytes fileOf(const std::string& name, const char* folder = "/tests/data/render/")
{
    std::ifstream in(std::string(ZEL_SOURCE_DIR) + folder + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A progressive grey JPEG of side x side: a first scan of DC in `dcBytes`,
// then `refinements` scans refining AC place 63 alone in two bytes each,
// whose zeros end each block with the AC table's one code, of 16 bits.
Bytes lastPlaceRefinements(int side, int refinements, std::size_t dcBytes)
{
    std::vector<JpegScan> scans = {{{0}, 0, 0, 0, 0x00, dcBytes}};
    scans.insert(scans.end(), static_cast<std::size_t>(refinements), {{0}, 0, 63, 63, 0x10, 2});
    return jpegWith(side, side, {{1, 1}}, true, {{16, 0x00}}, scans);
}

bool readsWhole(const Bytes& file, bool headerOnly)
{
    rendertest::MemoryStream stream(file);
    zel::FormatANY reader(&stream, true, headerOnly);
    return !reader.hasError();
}

using Maker = std::function<Bytes(int)>;

// The largest n up to `most` whose file the reader passes: judged by its
// header, or, where what it costs shows only in later bytes, read whole.
int largestPassing(const Maker& make, int most, bool whole)
{
    int low = 1;
    int high = most;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (readsWhole(make(middle), !whole))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// The edge file: the largest that passes, made whole.
Bytes atTheEdge(const Maker& search, const Maker& whole, int most, bool readWhole = false)
{
    zel::Log::disable();
    const int n = largestPassing(search, most, readWhole);
    zel::Log::enable();
    return whole(n);
}

// PNG's search claims 60000 bytes of image data, as a file of under 64 KB
// may hold.
Bytes edgePng(const PngShape& shape)
{
    return atTheEdge([&](int side) { return deflatedPng(shape, side, 60000); },
                     [&](int side) { return deflatedPng(shape, side); }, 8192);
}

// A JPEG's cost counts the codes its scans' bytes may make, which a header
// does not show.
Bytes edgeJpeg(const std::vector<Sampling>& components, bool progressive, OneCode ac = {1, 0})
{
    const Maker make = [&](int side) { return jpegFile(side, components, progressive, 60000, ac); };
    return atTheEdge(make, make, 8192, true);
}

// A GIF whose frame is followed by n KB of codes for the longest strings.
Bytes edgeGif(unsigned screen, unsigned frame)
{
    const Maker make = [=](int kilobytes) {
        return rendertest::gifFrame(screen, screen, frame, frame,
                                    rendertest::longestStrings(1024 * static_cast<std::size_t>(kilobytes)));
    };
    return atTheEdge(make, make, 62, true);
}

struct EdgeCase {
    const char* name;
    std::function<Bytes()> make;
    // False for a file the decoder gives up on: what that costs is timed.
    bool loads = true;
};

// Past the eleventh, files whose bytes make the decoder work past their
// picture's pixels: blocks of 63 coefficients read from zeros, scans of them
// again and again, strings walked past a GIF's last pixel, deflate blocks of
// nothing, image data inflating past a PNG's rows.
const std::vector<EdgeCase>& edgeCases()
{
    static const std::vector<EdgeCase> cases = {
        {"PNG grey, no unfiltering (the baseline itself)", [] { return deflatedPng({8, 0, false, 0, false}, 5792); }},
        {"PNG grey, the dearest filter", [] { return edgePng({8, 0, false, 4, false}); }},
        {"PNG 16-bit grey interlaced, the dearest filter", [] { return edgePng({16, 0, true, 4, false}); }},
        {"PNG 4-bit grey with transparency, the dearest filter", [] { return edgePng({4, 0, false, 4, true}); }},
        {"PNG 1-bit palette with transparency, interlaced", [] { return edgePng({1, 3, true, 4, true}); }},
        {"JPEG grey", [] { return edgeJpeg({{1, 1}}, false); }},
        {"JPEG progressive colour", [] { return edgeJpeg({{1, 1}, {1, 1}, {1, 1}}, true); }},
        {"JPEG colour of quartered chroma", [] { return edgeJpeg({{2, 2}, {1, 1}, {1, 1}}, false); }},
        // ImageMagick's one colour, the densest GIF a real encoder writes:
        //   convert -size 2600x2600 xc:'#3060a0' -colors 2 one-colour-2600.gif
        {"GIF of one colour", [] { return fileOf("one-colour-2600.gif"); }},
        {"BMP run-length",
         [] {
             const Maker make = [](int side) { return runLengthBmp(side, 60000); };
             return atTheEdge(make, make, 8192);
         }},
        {"PIC of ten packets",
         [] {
             const Maker make = [](int height) { return picOfPackets(10, 0xE0, height); };
             return atTheEdge(make, make, 8192);
         }},
        {"JPEG grey, zeros decoding to 63 coefficients a block", [] { return edgeJpeg({{1, 1}}, false, {1, 0x0A}); }},
        {"JPEG grey, zeros decoding to 63 codes of 16 bits a block",
         [] { return edgeJpeg({{1, 1}}, false, {16, 0x0F}); }},
        {"JPEG progressive grey 1024 x 1024, first scans of AC whose zeros fill every block",
         [] {
             const Maker make = [](int scans) { return jpegFile(1024, {{1, 1}}, true, 1024, {1, 0x0A}, scans); };
             return atTheEdge(make, make, 64, true);
         }},
        {"GIF of one pixel, then codes for the longest strings", [] { return edgeGif(1, 1); }},
        {"GIF frame of 2048 x 2048, then codes for the longest strings", [] { return edgeGif(2048, 2048); }},
        {"GIF of one pixel on a screen of 2896 x 2896, then codes for the longest strings",
         [] { return edgeGif(2896, 1); }},
        {"PNG grey 1 x 1 whose image data is 60000 bytes of deflate blocks of nothing",
         [] { return deflatedPng({8, 0, false, 0, false}, 1, 0, 0, 60000); }},
        {"PNG grey whose image data is padded to 60000 bytes with blocks of nothing",
         [] {
             const Maker make = [](int side) { return deflatedPng({8, 0, false, 0, false}, side, 0, 0, 60000); };
             return atTheEdge(make, make, 8192, true);
         }},
        {"PNG grey 1 x 1 whose image data is 60000 bytes of blocks of nothing with codes of their own",
         [] { return blocksOfTheirOwnCodes(60000); }},
        {"PNG grey 1 x 1 whose image data inflates to 67 MB",
         [] { return deflatedPng({8, 0, false, 0, false}, 1, 0, 67u << 20); }, false},
        {"PNG grey 5000 x 5000 whose image data inflates 31 MB past it",
         [] { return deflatedPng({8, 0, false, 0, false}, 5000, 0, 31u << 20); }, false},
        // A picture of 32-bit pixels read one at a time from zeros, as runs
        // or palette indexes.
        {"TGA run-length of 32-bit pixels",
         [] {
             const Maker make = [](int height) { return tgaOf(10, 32, 4096, height, 60000); };
             return atTheEdge(make, make, 8192);
         }},
        {"TGA run-length of palette indexes to 32-bit colours",
         [] {
             const Maker make = [](int height) { return tgaOf(9, 8, 4096, height, 60000, 32); };
             return atTheEdge(make, make, 8192);
         }},
        {"TGA raw grey of 15-bit pixels, read as colours of 5 bits a channel",
         [] {
             const Maker make = [](int height) { return tgaOf(3, 15, 4096, height, 60000); };
             return atTheEdge(make, make, 8192);
         }},
        // Every coefficient filled from zeros, then refined a bit at a time
        // in scan after scan.
        {"JPEG progressive grey 256 x 256, scans refining every coefficient",
         [] {
             const Maker make = [](int scans) { return refinedJpeg(256, scans); };
             return atTheEdge(make, make, 5000, true);
         }},
        {"JPEG colour of samplings 4x1, 1x4 and 1x1, each plane stretched",
         [] { return edgeJpeg({{4, 1}, {1, 4}, {1, 1}}, false); }},
        {"PSD grey, runs of one sample from zeros",
         [] {
             const Maker make = [](int height) { return psdOf(1, 1, 4096, height, 50000); };
             return atTheEdge(make, make, 8192);
         }},
        {"PSD grey and alpha, so read",
         [] {
             const Maker make = [](int height) { return psdOf(1, 2, 4096, height, 50000); };
             return atTheEdge(make, make, 8192);
         }},
        {"PSD RGB and alpha, so read",
         [] {
             const Maker make = [](int height) { return psdOf(3, 4, 4096, height, 50000); };
             return atTheEdge(make, make, 8192);
         }},
        // The picture filled and converted a pixel at a time, each into
        // memory new to the process, whatever the packets.
        {"PIC of one packet",
         [] {
             const Maker make = [](int height) { return picOfPackets(1, 0xE0, height); };
             return atTheEdge(make, make, 8192);
         }},
        {"PIC of one packet with alpha",
         [] {
             const Maker make = [](int height) { return picOfPackets(1, 0xF0, height); };
             return atTheEdge(make, make, 8192);
         }},
        // Grey samples with a transparency colour, handed back with alpha.
        {"PNG 2-bit grey with transparency, the dearest filter", [] { return edgePng({2, 0, false, 4, true}); }},
        {"PNG 1-bit grey with transparency, the dearest filter", [] { return edgePng({1, 0, false, 4, true}); }},
        // Blocks priced at the codes the scans' bytes make: runs of ends
        // from the bytes, codes the AC look-up gives whole from zeros.
        {"JPEG grey, zeros decoding to 63 codes the AC look-up gives whole a block",
         [] { return edgeJpeg({{1, 1}}, false, {1, 0x01}); }},
        {"JPEG progressive grey 1024 x 1024, first scans of AC whose zeros make 63 such codes a block",
         [] {
             const Maker make = [](int scans) { return jpegFile(1024, {{1, 1}}, true, 1024, {1, 0x01}, scans); };
             return atTheEdge(make, make, 64, true);
         }},
        {"JPEG progressive grey 1024 x 1024, first scans of AC whose bytes end every block in one run",
         [] {
             const Maker make = [](int scans) { return runsOfEndsJpeg(scans, 0, 0x0A); };
             return atTheEdge(make, make, 5000, true);
         }},
        {"JPEG progressive grey 1024 x 1024, scans refining nothing whose bytes end every block in one run",
         [] {
             const Maker make = [](int scans) { return runsOfEndsJpeg(1, scans, 0x11); };
             return atTheEdge(make, make, 5000, true);
         }},
        // Real encoders' files: ImageMagick's progressive JPEGs of smooth
        // pictures, made as the benchmark starts.
        {"JPEG progressive colour 2896 x 2896, ImageMagick's gradient",
         [] { return rendertest::convertOutput("-size 2896x2896 gradient:red-blue -quality 85 -interlace JPEG jpg:-"); }},
        {"JPEG progressive colour 4096 x 1536, ImageMagick's gradient",
         [] { return rendertest::convertOutput("-size 4096x1536 gradient:red-blue -quality 85 -interlace JPEG jpg:-"); }},
        {"JPEG progressive grey 4096 x 4096, ImageMagick's gradient",
         [] {
             return rendertest::convertOutput(
                 "-size 4096x4096 gradient:white-black -colorspace gray -quality 85 -interlace JPEG jpg:-");
         }},
        {"JPEG progressive colour 2400 x 2400 of full chroma, ImageMagick's gradient",
         [] {
             return rendertest::convertOutput(
                 "-size 2400x2400 gradient:red-blue -sampling-factor 1x1 -quality 85 -interlace JPEG jpg:-");
         }},
        // Every place of the band walked in each block, however empty:
        // refinements from zeros ending each block afresh, past a scan of DC
        // paying for no more than what needs no pay.
        {"JPEG progressive grey 1024 x 1024, scans refining empty blocks whose zeros end each block",
         [] {
             const Maker make = [](int scans) { return runsOfEndsJpeg(1, scans, 0x00, 50000, true); };
             return atTheEdge(make, make, 5000, true);
         }},
        // The check's own cost of a file refused: one scan refining every
        // block of 8192 x 8192 from zeros that decode to a coefficient of 1
        // after no zeros, again and again, in codes of 16 bits.
        {"JPEG progressive grey 8192 x 8192 refused for a scan refining from zeros",
         [] {
             return jpegWith(8192, 8192, {{1, 1}}, true, {{1, 0x00}, {16, 0x01}},
                             {{{0}, 0, 0, 0, 0x00, 64000}, {{0}, 0, 1, 63, 0x01, 2}, {{0}, 1, 1, 63, 0x10, 2}});
         },
         false},
        // The decoder's loop over the blocks, its call and a code sought
        // past its look-up for every block of every scan, however small the
        // band: as many such scans as a few kilobytes pay for.
        {"JPEG progressive grey 2048 x 2048, refinements of AC place 63 alone, a code of 16 bits a block",
         [] {
             const Maker make = [](int scans) { return lastPlaceRefinements(2048, scans, 14000); };
             return atTheEdge(make, make, 600, true);
         }},
        {"JPEG progressive grey 4096 x 4096, refinements of AC place 63 alone, a code of 16 bits a block",
         [] {
             const Maker make = [](int scans) { return lastPlaceRefinements(4096, scans, 16000); };
             return atTheEdge(make, make, 80, true);
         }},
        // Real encoders' files the reader once refused, kept byte for byte.
        {"JPEG progressive colour 2896 x 2896, ImageMagick's gradient at quality 50",
         [] { return fileOf("gradient-red-blue-2896-q50-progressive.jpg", "/tests/data/external/imagemagick/"); }},
        {"JPEG progressive colour 2896 x 2896, ImageMagick's gradient at quality 75",
         [] { return fileOf("gradient-red-blue-2896-q75-progressive.jpg", "/tests/data/external/imagemagick/"); }},
        // The walk's dearest: every block's codes built twice over.
        {"PNG grey 1 x 1 whose image data is 60000 bytes of blocks of nothing with codes of their own, cut short",
         [] { return blocksOfTheirOwnCodes(60000, true); }, false},
    };
    return cases;
}

const Bytes& edgeFile(std::size_t which)
{
    static std::vector<Bytes> files(edgeCases().size());
    if (files[which].empty())
        files[which] = edgeCases()[which].make();
    return files[which];
}

using benchsupport::Took;

// A whole read's wall and processor time.
Took took(const Bytes& file)
{
    return benchsupport::took([&file] { readsWhole(file, false); });
}

// Two reads timed in every iteration, medians of each and of the second's
// time over the first's, and the ratio of their fastest.
struct TookPairs {
    std::vector<double> firstMs;
    std::vector<double> secondMs;
    std::vector<double> ratios;
    std::vector<double> cpuRatios;

    void add(const Took& first, const Took& second)
    {
        firstMs.push_back(first.wallMs);
        secondMs.push_back(second.wallMs);
        ratios.push_back(second.wallMs / first.wallMs);
        cpuRatios.push_back(second.cpuMs / first.cpuMs);
    }

    void report(benchmark::State& state, const char* first, const char* second) const
    {
        state.counters[first] = benchsupport::median(firstMs);
        state.counters[second] = benchsupport::median(secondMs);
        state.counters["ratio"] = benchsupport::median(ratios);
        state.counters["cpu_ratio"] = benchsupport::median(cpuRatios);
        state.counters["min_ratio"] = *std::min_element(secondMs.begin(), secondMs.end()) /
                                      *std::min_element(firstMs.begin(), firstMs.end());
    }
};

// The argument picks the edge file.
void EdgeAgainstPlainPng(benchmark::State& state)
{
    const Bytes& baseline = edgeFile(0);
    const std::size_t which = static_cast<std::size_t>(state.range(0));
    const EdgeCase& edge = edgeCases()[which];
    const Bytes& file = edgeFile(which);
    if (readsWhole(file, false) != edge.loads || !readsWhole(baseline, false)) {
        state.SkipWithError(edge.loads ? "a file at the edge does not load" : "a file past the edge loads");
        return;
    }
    TookPairs pairs;
    for (auto _ : state) {
        // Each in turn first: the second of two reads runs slower here.
        const bool edgeFirst = pairs.ratios.size() % 2 == 1;
        const Took early = edgeFirst ? took(file) : Took();
        const Took baselineTook = took(baseline);
        const Took edgeTook = edgeFirst ? early : took(file);
        pairs.add(baselineTook, edgeTook);
    }
    state.SetLabel(edge.name);
    state.counters["file_bytes"] = static_cast<double>(file.size());
    pairs.report(state, "baseline_ms", "edge_ms");
}
BENCHMARK(EdgeAgainstPlainPng)
    ->DenseRange(0, static_cast<int>(edgeCases().size()) - 1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What the PNG check's walk through the image data, as the decoder inflates
// it, adds to a whole read of a real PNG: the program's own pictures, the
// tests', the PNGs at the edge above and photo-like pictures ImageMagick
// makes as the benchmark starts. Each iteration reads the file with the walk
// and without it, each in turn first; "ratio" is the first's wall time over
// the second's, "cpu_ratio" of their processor times, "min_ratio" of their
// fastest reads. The walk should cost no more than 15 % of a read.
//   build/gcc/bench/engine_bench --benchmark_filter=PngReadWithTheWalk
struct WalkedPng {
    std::string name;
    std::function<Bytes()> make;
};

const std::vector<WalkedPng>& walkedPngs()
{
    static const std::vector<WalkedPng> pngs = [] {
        std::vector<WalkedPng> out;
        for (const std::string& name : benchsupport::sourceFilesUnder({"data", "tests/data"}, ".png"))
            out.push_back({name, [name] { return benchsupport::sourceFileBytes(name); }});
        for (std::size_t i = 0; i < edgeCases().size(); ++i)
            if (edgeCases()[i].loads && std::string(edgeCases()[i].name).rfind("PNG", 0) == 0)
                out.push_back({std::string("edge: ") + edgeCases()[i].name, [i] { return edgeFile(i); }});
        for (const char* blur : {"", " -blur 0x1"})
            out.push_back({std::string("ImageMagick's plasma 1600 x 1200") + blur, [blur] {
                               return rendertest::convertOutput(std::string("-seed 7 -size 1600x1200 plasma:fractal") +
                                                                blur + " -depth 8 png:-");
                           }});
        return out;
    }();
    return pngs;
}

Took tookWalked(const Bytes& file, bool walked)
{
    zel::ImageCheck::setPngDataWalked(walked);
    const Took result = took(file);
    zel::ImageCheck::setPngDataWalked(true);
    return result;
}

// The argument picks the PNG.
void PngReadWithTheWalk(benchmark::State& state)
{
    const WalkedPng& png = walkedPngs()[static_cast<std::size_t>(state.range(0))];
    const Bytes file = png.make();
    if (file.empty() || !readsWhole(file, false)) {
        state.SkipWithError("the PNG does not load");
        return;
    }
    TookPairs pairs;
    for (auto _ : state) {
        const bool walkFirst = pairs.ratios.size() % 2 == 0;
        const Took first = tookWalked(file, walkFirst);
        const Took second = tookWalked(file, !walkFirst);
        pairs.add(walkFirst ? second : first, walkFirst ? first : second);
    }
    state.SetLabel(png.name);
    state.counters["file_bytes"] = static_cast<double>(file.size());
    pairs.report(state, "plain_ms", "walked_ms");
}
BENCHMARK(PngReadWithTheWalk)
    ->DenseRange(0, static_cast<int>(walkedPngs().size()) - 1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
