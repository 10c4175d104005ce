// What the image reader's dearest files of under 64 KB cost. For each
// format, a file at the edge of what the reader decodes without pay (the
// largest sides its header check lets through, each paid for by under 64 KB
// of coded data), read whole as the program reads it, into a power-of-two
// buffer, against the baseline at that edge: an 8-bit grey PNG of 5792 x
// 5792 whose rows need no unfiltering. Each iteration reads both, so a busy
// machine slows both alike; "ratio" is the edge file's time over the
// baseline's. The cost bound counts a PNG's rows at the dearest filter, so
// that PNG with its rows unfiltered at the dearest filter is the ceiling
// every other file should stay near.
//   build/gcc/bench/engine_bench --benchmark_filter=EdgeAgainstPlainPng

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "render/FormatANY.h"
#include "render/ReaderTestSupport.h"

#include "BenchStatistics.h"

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

// The picture of black rows, deflated as densely as zlib can, or, for the
// search, `claimed` zeros in their place (all the header check reads).
Bytes deflatedPng(const PngShape& shape, int side, std::size_t claimed = 0)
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
        uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
        Bytes packed(packedSize);
        compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9);
        packed.resize(packedSize);
        appendChunk(png, "IDAT", packed);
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

// A JPEG whose every block decodes to nothing: one-bit codes for a DC
// difference of none and for the end of a block, and each scan's data
// `scanBytes` zeros. Progressive, its one scan is the first of DC.
Bytes jpegFile(int side, const std::vector<Sampling>& components, bool progressive, std::size_t scanBytes)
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
    for (unsigned char kind : {0x00, 0x10}) {
        out.insert(out.end(), {0xFF, 0xC4, 0x00, 0x14, kind, 1});
        out.insert(out.end(), 15, 0);
        out.push_back(0);
    }
    out.insert(out.end(), {0xFF, 0xDA});
    putBigEndian(out, static_cast<std::uint32_t>(6 + 2 * components.size()), 2);
    out.push_back(static_cast<unsigned char>(components.size()));
    for (std::size_t i = 0; i < components.size(); ++i)
        out.insert(out.end(), {static_cast<unsigned char>(i + 1), 0x00});
    out.insert(out.end(), {0, static_cast<unsigned char>(progressive ? 0 : 63), 0});
    out.insert(out.end(), scanBytes, 0);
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

// A Softimage PIC 8192 wide of ten packets of mixed runs, each a run of its
// whole row (the last of the colours, the others of no channel).
Bytes picOfTenPackets(int height)
{
    Bytes out = {0x53, 0x80, 0xF6, 0x34};
    out.resize(88, 0);
    out.insert(out.end(), {'P', 'I', 'C', 'T'});
    putBigEndian(out, 8192, 2);
    putBigEndian(out, static_cast<std::uint32_t>(height), 2);
    out.insert(out.end(), 8, 0);
    for (int packet = 0; packet < 10; ++packet)
        out.insert(out.end(), {static_cast<unsigned char>(packet < 9 ? 1 : 0), 8, 2,
                               static_cast<unsigned char>(packet < 9 ? 0 : 0xE0)});
    for (int y = 0; y < height; ++y)
        for (int packet = 0; packet < 10; ++packet) {
            out.insert(out.end(), {128, 0x20, 0x00});
            if (packet == 9)
                out.insert(out.end(), 3, 0x80);
        }
    return out;
}

Bytes fileOf(const std::string& name)
{
    std::ifstream in(std::string(ZEL_SOURCE_DIR) + "/tests/data/render/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool readsWhole(const Bytes& file, bool headerOnly)
{
    rendertest::MemoryStream stream(file);
    zel::FormatANY reader(&stream, true, headerOnly);
    return !reader.hasError();
}

// The largest n up to `most` whose file's header the reader passes.
int largestPassing(const std::function<Bytes(int)>& make, int most)
{
    int low = 1;
    int high = most;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (readsWhole(make(middle), true))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// The edge file: the largest that passes, made whole.
using Maker = std::function<Bytes(int)>;
Bytes atTheEdge(const Maker& search, const Maker& whole, int most)
{
    zel::Log::disable();
    const int n = largestPassing(search, most);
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

Bytes edgeJpeg(const std::vector<Sampling>& components, bool progressive)
{
    const Maker make = [&](int side) { return jpegFile(side, components, progressive, 60000); };
    return atTheEdge(make, make, 8192);
}

const Bytes& edgeFile(int which)
{
    static std::vector<Bytes> files(10);
    Bytes& file = files[static_cast<std::size_t>(which)];
    if (!file.empty())
        return file;
    const Maker bmp = [](int side) { return runLengthBmp(side, 60000); };
    switch (which) {
    case 0: file = deflatedPng({8, 0, false, 0, false}, 5792); break;
    case 1: file = edgePng({8, 0, false, 4, false}); break;
    case 2: file = edgePng({16, 0, true, 4, false}); break;
    case 3: file = edgePng({4, 0, false, 4, true}); break;
    case 4: file = edgePng({1, 3, true, 4, true}); break;
    case 5: file = edgeJpeg({{1, 1}}, false); break;
    case 6: file = edgeJpeg({{1, 1}, {1, 1}, {1, 1}}, true); break;
    case 7: file = edgeJpeg({{2, 2}, {1, 1}, {1, 1}}, false); break;
    // ImageMagick's one colour, the densest GIF a real encoder writes:
    //   convert -size 2896x2896 xc:'#3060a0' -colors 2 one-colour-2896.gif
    case 8: file = fileOf("one-colour-2896.gif"); break;
    case 9: file = atTheEdge(bmp, bmp, 8192); break;
    default: break;
    }
    return file;
}

const char* const edgeNames[] = {
    "PNG grey, no unfiltering (the baseline itself)",
    "PNG grey, the dearest filter",
    "PNG 16-bit grey interlaced, the dearest filter",
    "PNG 4-bit grey with transparency, the dearest filter",
    "PNG 1-bit palette with transparency, interlaced",
    "JPEG grey",
    "JPEG progressive colour",
    "JPEG colour of quartered chroma",
    "GIF of one colour",
    "BMP run-length",
};

// The argument picks the edge file; 10 is the PIC, made here for its own
// search.
void EdgeAgainstPlainPng(benchmark::State& state)
{
    const Bytes& baseline = edgeFile(0);
    static const Bytes pic = [] {
        const Maker make = [](int height) { return picOfTenPackets(height); };
        return atTheEdge(make, make, 8192);
    }();
    const int which = static_cast<int>(state.range(0));
    const Bytes& file = which == 10 ? pic : edgeFile(which);
    if (!readsWhole(file, false) || !readsWhole(baseline, false)) {
        state.SkipWithError("a file at the edge does not load");
        return;
    }
    benchsupport::PairedTimes times;
    for (auto _ : state)
        times.run([&] { readsWhole(baseline, false); }, [&] { readsWhole(file, false); });
    state.SetLabel(which == 10 ? "PIC of ten packets" : edgeNames[which]);
    state.counters["file_bytes"] = static_cast<double>(file.size());
    state.counters["baseline_ms"] = times.first();
    state.counters["edge_ms"] = times.second();
    state.counters["ratio"] = times.secondOverFirst();
}
BENCHMARK(EdgeAgainstPlainPng)->DenseRange(0, 10)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
