// Decoding one 1024 x 768 picture, as an RGBA PNG and as a JPEG, through the
// generic reader against calling the decoder directly on the same bytes: the
// reader's own cost is the file copy, the walk through the file that the
// checks before decoding make, the upside-down copy into the power-of-two
// buffer and its zeroing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <malloc.h>
#include <time.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "platform/DataStream.h"
#include "render/FormatANY.h"
#include "render/ImageDecoder.h"
#include "render/ReaderTestSupport.h"

#include "BenchStatistics.h"
#include "SourceFiles.h"

namespace {

class BytesStream : public zel::DataStream {
public:
    explicit BytesStream(const std::vector<unsigned char>& bytes) : data(bytes) {}
    int getSize() override { return static_cast<int>(data.size()); }
    bool isEndOfStream() override { return position >= data.size(); }
    bool isOpen() override { return true; }
    bool canRead() override { return true; }
    bool canWrite() override { return false; }
    void close() override {}
    bool hasError() override { return error; }
    void seek(int offset, int origin) override
    {
        if (origin == 0 && offset >= 0)
            position = static_cast<std::size_t>(offset);
    }
    bool read(void* buffer, unsigned size) override
    {
        if (size == 0 || position + size > data.size()) {
            error = true;
            return error;
        }
        std::memcpy(buffer, data.data() + position, size);
        position += size;
        return error;
    }
    bool write(const void*, unsigned) override { return true; }

private:
    const std::vector<unsigned char>& data;
    std::size_t position = 0;
    bool error = false;
};

const int screenWidth = 1024;
const int screenHeight = 768;

void append(void* context, void* bytes, int size)
{
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    out->insert(out->end(), static_cast<unsigned char*>(bytes), static_cast<unsigned char*>(bytes) + size);
}

// A screen-sized picture with gradients and some texture, so the files are
// neither trivially compressible nor noise.
const std::vector<unsigned char>& screenPixels()
{
    static const std::vector<unsigned char> pixels = [] {
        std::vector<unsigned char> out(static_cast<std::size_t>(screenWidth) * screenHeight * 4);
        unsigned state = 12345;
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x) {
                state = state * 1103515245u + 12345u;
                unsigned char* p = &out[(static_cast<std::size_t>(y) * screenWidth + x) * 4];
                p[0] = static_cast<unsigned char>(x / 4);
                p[1] = static_cast<unsigned char>(y / 3);
                p[2] = static_cast<unsigned char>((x ^ y) + ((state >> 16) & 7));
                p[3] = static_cast<unsigned char>(x < 512 ? 255 : 128 + (y & 127));
            }
        return out;
    }();
    return pixels;
}

const std::vector<unsigned char>& screenFile(bool jpeg)
{
    static const std::vector<unsigned char> png = [] {
        std::vector<unsigned char> out;
        stbi_write_png_to_func(append, &out, screenWidth, screenHeight, 4, screenPixels().data(), screenWidth * 4);
        return out;
    }();
    static const std::vector<unsigned char> jpg = [] {
        std::vector<unsigned char> out;
        stbi_write_jpg_to_func(append, &out, screenWidth, screenHeight, 4, screenPixels().data(), 90);
        return out;
    }();
    return jpeg ? jpg : png;
}

// The argument: 0 the PNG, 1 the JPEG.
void genericReader(benchmark::State& state)
{
    const std::vector<unsigned char>& file = screenFile(state.range(0) == 1);
    for (auto _ : state) {
        BytesStream stream(file);
        zel::FormatANY reader(&stream, true, false);
        if (reader.hasError())
            state.SkipWithError("reader failed");
        benchmark::DoNotOptimize(reader.getPixels());
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
}

void decoderDirect(benchmark::State& state)
{
    const std::vector<unsigned char>& file = screenFile(state.range(0) == 1);
    for (auto _ : state) {
        int width = 0, height = 0, components = 0;
        stbi_set_unpremultiply_on_load(1);
        unsigned char* pixels =
            stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &components, 0);
        if (pixels == nullptr)
            state.SkipWithError("decoder failed");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

// On a busy machine the fastest repetition says most about the code.
double fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

// Ordinary 1024 x 768 JPEGs as real encoders write them, baseline and
// progressive: ImageMagick's (libjpeg's) of a plasma picture, a photograph's
// mix of smooth and busy, made as the benchmark starts, and
// stb_image_write's of the picture above.
struct OrdinaryJpeg {
    const char* name;
    std::function<std::vector<unsigned char>()> make;
};

const std::vector<OrdinaryJpeg>& ordinaryJpegs()
{
    static const std::vector<OrdinaryJpeg> jpegs = {
        {"ImageMagick's baseline plasma, quality 85",
         [] { return rendertest::convertOutput("-seed 7 -size 1024x768 plasma:fractal -blur 0x1 -quality 85 jpg:-"); }},
        {"ImageMagick's progressive plasma, quality 85",
         [] {
             return rendertest::convertOutput(
                 "-seed 7 -size 1024x768 plasma:fractal -blur 0x1 -quality 85 -interlace JPEG jpg:-");
         }},
        {"ImageMagick's baseline plasma, quality 95, full chroma",
         [] { return rendertest::convertOutput("-seed 7 -size 1024x768 plasma:fractal -blur 0x1 -quality 95 jpg:-"); }},
        {"ImageMagick's progressive plasma, quality 95, full chroma",
         [] {
             return rendertest::convertOutput(
                 "-seed 7 -size 1024x768 plasma:fractal -blur 0x1 -quality 95 -interlace JPEG jpg:-");
         }},
        {"stb_image_write's baseline screen picture, quality 90", [] { return screenFile(true); }},
    };
    return jpegs;
}

// The whole read of an ordinary JPEG (the checks before decoding, the
// decoding, the rows turned in a power-of-two buffer) against the engine's own
// decoder alone on the same bytes, as the reader calls it. Each iteration
// times both, each in turn first, so a busy machine slows both alike;
// "cpu_ratio" is the median of the read's processor time over the
// decoder's, "ratio" of their wall times, "min_ratio" of their fastest
// reads. The read should cost no more than 1.1 times the decoder.
//   build/gcc/bench/engine_bench --benchmark_filter=JpegReadAgainstDecoder
// The allocator is set to keep the memory freed for the next block (for the
// rest of the run): left to itself it gives one of the two fresh pages and
// the other memory it kept, by turns that change with the order, and on a
// virtual machine fresh pages of a picture cost more than decoding it.
void JpegReadAgainstDecoder(benchmark::State& state)
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    const OrdinaryJpeg& jpeg = ordinaryJpegs()[static_cast<std::size_t>(state.range(0))];
    const std::vector<unsigned char> file = jpeg.make();
    const auto decode = [&file] {
        int width = 0, height = 0, components = 0;
        unsigned char* pixels =
            zelDecodeImage(file.data(), static_cast<int>(file.size()), 0, &width, &height, &components);
        benchmark::DoNotOptimize(pixels);
        zelFreeImage(pixels);
        return pixels != nullptr;
    };
    const auto read = [&file] {
        BytesStream stream(file);
        zel::FormatANY reader(&stream, true, false);
        benchmark::DoNotOptimize(reader.getPixels());
        return !reader.hasError();
    };
    if (file.empty() || !decode() || !read()) {
        state.SkipWithError("the JPEG does not load");
        return;
    }
    std::vector<double> decoderMs, readMs, ratios, cpuRatios;
    for (auto _ : state) {
        const bool readFirst = ratios.size() % 2 == 1;
        const benchsupport::Took early = readFirst ? benchsupport::took(read) : benchsupport::Took();
        const benchsupport::Took decoder = benchsupport::took(decode);
        const benchsupport::Took whole = readFirst ? early : benchsupport::took(read);
        decoderMs.push_back(decoder.wallMs);
        readMs.push_back(whole.wallMs);
        ratios.push_back(whole.wallMs / decoder.wallMs);
        cpuRatios.push_back(whole.cpuMs / decoder.cpuMs);
    }
    state.SetLabel(jpeg.name);
    state.counters["file_bytes"] = static_cast<double>(file.size());
    state.counters["decoder_ms"] = benchsupport::median(decoderMs);
    state.counters["read_ms"] = benchsupport::median(readMs);
    state.counters["ratio"] = benchsupport::median(ratios);
    state.counters["cpu_ratio"] = benchsupport::median(cpuRatios);
    state.counters["min_ratio"] =
        *std::min_element(readMs.begin(), readMs.end()) / *std::min_element(decoderMs.begin(), decoderMs.end());
}

// The whole read of a real PNG against the engine's decoder alone on the
// same bytes, in processor time, each in turn first in every iteration:
// "ratio" is the median of the read's time over the decoder's, "min_ratio"
// of their fastest. The PNGs: ImageMagick's of the screen's size, photo-like
// and flat, made as the benchmark starts; the one above; the program's own
// pictures and font sheets. The whole read grows the decoder's block to the
// picture's power-of-two size: where the allocator hands freed blocks of
// that size back to the system, the grown part meets fresh pages (tens of
// microseconds each on a busy virtual machine) that the decoder alone does
// not, while the decoder's own fresh pages weigh on both. So that the work
// is timed and not the pages, the allocator keeps its memory, as this line
// in a shell has it:
//   GLIBC_TUNABLES=glibc.malloc.trim_threshold=536870912:glibc.malloc.mmap_threshold=268435456
//     build/gcc/bench/engine_bench --benchmark_filter=PngReadAgainstDecoder
struct NamedPng {
    std::string name;
    std::function<std::vector<unsigned char>()> make;
};

const std::vector<NamedPng>& namedPngs()
{
    static const std::vector<NamedPng> pngs = [] {
        std::vector<NamedPng> out;
        const char* const made[][2] = {
            {"ImageMagick's plasma 1024 x 768", "-seed 7 -size 1024x768 plasma:fractal -depth 8 png:-"},
            {"ImageMagick's plasma 1024 x 768, blurred",
             "-seed 7 -size 1024x768 plasma:fractal -blur 0x1 -depth 8 png:-"},
            {"ImageMagick's plasma 1024 x 768 with alpha",
             "-seed 7 -size 1024x768 plasma:fractal -alpha set -channel A -fx 'i/w' +channel -depth 8 png:-"},
            {"ImageMagick's gradient 1024 x 768", "-size 1024x768 gradient:navy-skyblue -depth 8 png:-"},
            {"ImageMagick's flat drawing 1024 x 768",
             "-size 1024x768 xc:white -fill red -draw 'rectangle 100,100 400,300' -fill blue "
             "-draw 'circle 600,400 700,500' -fill green -draw 'polygon 50,700 500,450 900,740' -depth 8 png:-"},
            {"ImageMagick's flat drawing 1024 x 768, RGB",
             "-size 1024x768 xc:white -fill red -draw 'rectangle 100,100 400,300' -fill blue "
             "-draw 'circle 600,400 700,500' -fill green -draw 'polygon 50,700 500,450 900,740' -depth 8 png24:-"},
        };
        for (const auto& picture : made) {
            const std::string arguments = picture[1];
            out.push_back({picture[0], [arguments] { return rendertest::convertOutput(arguments); }});
        }
        out.push_back({"stb_image_write's RGBA 1024 x 768", [] { return screenFile(false); }});
        for (const std::string& name : benchsupport::sourceFilesUnder({"data"}, ".png"))
            out.push_back({name, [name] { return benchsupport::sourceFileBytes(name); }});
        return out;
    }();
    return pngs;
}

double processorMs()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

// Processor milliseconds a step takes: the mean of as many runs as fill two
// milliseconds, so a small picture is timed above the clock's noise.
template <class Step> double processorMsPerRun(Step step)
{
    const double start = processorMs();
    int runs = 0;
    double now = start;
    do {
        step();
        ++runs;
        now = processorMs();
    } while (now - start < 2.0);
    return (now - start) / runs;
}

bool readWhole(const std::vector<unsigned char>& file)
{
    BytesStream stream(file);
    zel::FormatANY reader(&stream, true, false);
    benchmark::DoNotOptimize(reader.getPixels());
    return !reader.hasError();
}

bool decodeAlone(const std::vector<unsigned char>& file)
{
    int width = 0, height = 0, components = 0;
    unsigned char* pixels = zelDecodeImage(file.data(), static_cast<int>(file.size()), 0, &width, &height, &components);
    benchmark::DoNotOptimize(pixels);
    zelFreeImage(pixels);
    return pixels != nullptr;
}

// The argument picks the PNG.
void PngReadAgainstDecoder(benchmark::State& state)
{
    const NamedPng& png = namedPngs()[static_cast<std::size_t>(state.range(0))];
    const std::vector<unsigned char> file = png.make();
    if (file.empty() || !readWhole(file) || !decodeAlone(file)) {
        state.SkipWithError("the PNG does not load");
        return;
    }
    std::vector<double> decoderMs;
    std::vector<double> readMs;
    std::vector<double> ratios;
    for (auto _ : state) {
        const bool readFirst = ratios.size() % 2 == 1;
        const double early = readFirst ? processorMsPerRun([&] { readWhole(file); }) : 0;
        const double decoder = processorMsPerRun([&] { decodeAlone(file); });
        const double read = readFirst ? early : processorMsPerRun([&] { readWhole(file); });
        decoderMs.push_back(decoder);
        readMs.push_back(read);
        ratios.push_back(read / decoder);
    }
    state.SetLabel(png.name);
    state.counters["file_bytes"] = static_cast<double>(file.size());
    state.counters["decoder_ms"] = benchsupport::median(decoderMs);
    state.counters["read_ms"] = benchsupport::median(readMs);
    state.counters["ratio"] = benchsupport::median(ratios);
    state.counters["min_ratio"] =
        *std::min_element(readMs.begin(), readMs.end()) / *std::min_element(decoderMs.begin(), decoderMs.end());
}

} // namespace

BENCHMARK(JpegReadAgainstDecoder)
    ->DenseRange(0, static_cast<int>(ordinaryJpegs().size()) - 1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(PngReadAgainstDecoder)
    ->DenseRange(0, static_cast<int>(namedPngs().size()) - 1)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(decoderDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(genericReader)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
