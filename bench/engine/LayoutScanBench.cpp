// Scanning a 1024 x 768 layout image for the boxes of 30 elements, against
// one plain pass over the same pixels in the same run. The picture is opaque
// grey with 30 coloured boxes, so no pixel is skipped for its alpha; the scan
// should stay within a small factor of the plain pass, whatever the number of
// elements.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "BenchStatistics.h"
#include "foundation/Log.h"
#include "layout/LayoutElement.h"
#include "layout/LayoutHandler.h"
#include "render/Bitmap.h"
#include "render/BitmapData.h"

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr int ELEMENTS = 30;

void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

struct Scene {
    zel::Bitmap* bitmap = nullptr;
    std::vector<zel::LayoutElement> elements;
};

// Six columns by five rows of 120 x 90 boxes, each its own colour.
Scene& scene()
{
    static Scene made = [] {
        for (const char* tag : {"Bitmap", "System", "SysMem", "GfxMem", "ImageHandler", "FormatANY"})
            zel::Log::setTagMaxLevel(tag, 0);
        Scene s;
        std::vector<unsigned char> pixels(static_cast<std::size_t>(WIDTH) * HEIGHT * 4);
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = pixels[i + 1] = pixels[i + 2] = 0x80;
            pixels[i + 3] = 0xFF;
        }
        for (int e = 0; e < ELEMENTS; ++e) {
            zel::LayoutElement element;
            element.name = zel::String("element") + e;
            element.red = 10 + e * 8;
            element.green = 200 - e * 5;
            element.blue = e * 3;
            const int x0 = 20 + (e % 6) * 165;
            const int y0 = 20 + (e / 6) * 145;
            for (int y = y0; y < y0 + 90; ++y)
                for (int x = x0; x < x0 + 120; ++x) {
                    unsigned char* p = &pixels[(static_cast<std::size_t>(y) * WIDTH + x) * 4];
                    p[0] = static_cast<unsigned char>(element.red);
                    p[1] = static_cast<unsigned char>(element.green);
                    p[2] = static_cast<unsigned char>(element.blue);
                }
            s.elements.push_back(element);
        }
        std::vector<unsigned char> png;
        stbi_write_png_to_func(appendBytes, &png, WIDTH, HEIGHT, 4, pixels.data(), WIDTH * 4);
        char name[] = "/tmp/layoutbenchXXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0)
            ::close(fd);
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        s.bitmap = new zel::Bitmap(name, 1);
        s.bitmap->setLoaded(0, true, false);
        std::remove(name);
        return s;
    }();
    return made;
}

// The baseline: every pixel read as the scan reads it, its alpha tested.
std::uint32_t plainPass(zel::BitmapData* data)
{
    const int rowBytes = data->getTextureWidth() * 4;
    std::uint32_t sum = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        const unsigned char* row = data->getPixels() + static_cast<long long>(data->getTextureHeight() - 1 - y) * rowBytes;
        for (int x = 0; x < WIDTH; ++x) {
            const unsigned char* p = row + x * 4;
            const std::uint32_t argb = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
                                       static_cast<std::uint32_t>(p[1]) << 8 | p[2];
            sum += argb >> 24 == 0 ? 0 : argb;
        }
    }
    return sum;
}

// False when the scan missed a box.
bool scan(Scene& s)
{
    std::vector<zel::LayoutElement> elements = s.elements;
    zel::LayoutHandler::scanImage(s.bitmap, elements);
    benchmark::DoNotOptimize(elements.data());
    return elements.back().found && elements.back().maxX - elements.back().minX == 119;
}

void BM_PlainPassOverPixels(benchmark::State& state)
{
    zel::BitmapData* data = scene().bitmap->getPixelData();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainPass(data));
    state.SetItemsProcessed(state.iterations() * WIDTH * HEIGHT);
}
BENCHMARK(BM_PlainPassOverPixels)->Unit(benchmark::kMillisecond);

void BM_ScanLayoutImage30Elements(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state)
        if (!scan(s))
            state.SkipWithError("the scan missed a box");
    state.SetItemsProcessed(state.iterations() * WIDTH * HEIGHT);
}
BENCHMARK(BM_ScanLayoutImage30Elements)->Unit(benchmark::kMillisecond);

// Both in every iteration: the medians of the two times and of their ratio
// (the goal is a ratio of 3 at most).
void BM_ScanAgainstPlainPass(benchmark::State& state)
{
    Scene& s = scene();
    zel::BitmapData* data = s.bitmap->getPixelData();
    benchsupport::PairedTimes times;
    for (auto _ : state)
        times.run([&] { benchmark::DoNotOptimize(plainPass(data)); },
                  [&] {
                      if (!scan(s))
                          state.SkipWithError("the scan missed a box");
                  });
    state.counters["plain_ms"] = times.first();
    state.counters["scan_ms"] = times.second();
    state.counters["ratio"] = times.secondOverFirst();
}
BENCHMARK(BM_ScanAgainstPlainPass)->Unit(benchmark::kMillisecond);

} // namespace
