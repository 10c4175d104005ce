// The image registry's costs. Memory: what one loaded bitmap holds and what
// its load peaks at, against the size of its texture, measured in a child
// process so that every load starts from the same heap. The generic reader
// keeps the file's bytes beside the padded buffer, so "held" is the texture
// size plus the file size (noise pictures barely compress). Time: registering
// every image of data/ with its index file, and parsing a large index file.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <stb/stb_image_write.h>

#include "foundation/Log.h"
#include "render/Bitmap.h"
#include "render/ImageHandler.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

void quiet()
{
    for (const char* tag : {"Bitmap", "System", "SysMem", "GfxMem", "ImageHandler", "FormatANY"})
        zel::Log::setTagMaxLevel(tag, 0);
}

void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

std::string scratchFolder()
{
    static const testsupport::ScratchFolder folder;
    return folder.path.empty() ? "/tmp" : folder.path;
}

// A noisy picture, so the PNG is not trivially small.
std::string writePicture(int width, int height)
{
    const std::string path = scratchFolder() + "/picture" + std::to_string(width) + "x" + std::to_string(height) +
                             ".png";
    if (fs::exists(path))
        return path;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    unsigned state = 12345;
    for (unsigned char& p : pixels) {
        state = state * 1103515245u + 12345u;
        p = static_cast<unsigned char>(state >> 24);
    }
    std::vector<unsigned char> png;
    stbi_write_png_to_func(appendBytes, &png, width, height, 4, pixels.data(), width * 4);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
    return path;
}

struct Measured {
    long held = 0;  // heap bytes held after the load
    long peak = 0;  // resident peak during the load above the resident size before it
};

long statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size(), field) == 0)
            return std::strtol(line.c_str() + field.size(), nullptr, 10);
    return 0;
}

// Loads the bitmap's pixel data in a fresh child process.
Measured measureLoad(const std::string& path)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        quiet();
        zel::Bitmap bitmap(zel::String(path), 1);
        // Freed heap the parent left resident would absorb the load unseen;
        // give it back, then start the inherited resident peak afresh.
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long residentBefore = statusKiB("VmRSS:");
        const std::size_t heapBefore = mallinfo2().uordblks;
        bitmap.setLoaded(0, true, false);
        const std::size_t heapAfter = mallinfo2().uordblks;
        Measured m;
        m.held = static_cast<long>(heapAfter) - static_cast<long>(heapBefore);
        m.peak = (statusKiB("VmHWM:") - residentBefore) * 1024;
        if (::write(channel[1], &m, sizeof m) != static_cast<ssize_t>(sizeof m))
            ::_exit(1);
        ::_exit(0);
    }
    ::close(channel[1]);
    Measured m;
    if (::read(channel[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m))
        m = {};
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return m;
}

void BM_BitmapMemoryAgainstTextureSize(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::string path = writePicture(width, height);
    zel::Bitmap probe(zel::String(path), 1);
    const double texture = static_cast<double>(probe.getTextureWidth()) * probe.getTextureHeight() * 4;
    Measured m;
    for (auto _ : state)
        m = measureLoad(path);
    state.counters["texture_MiB"] = texture / (1024.0 * 1024.0);
    state.counters["held_per_texture"] = m.held / texture;
    state.counters["peak_per_texture"] = m.peak / texture;
}
BENCHMARK(BM_BitmapMemoryAgainstTextureSize)
    ->Args({1024, 768})
    ->Args({1024, 1024})
    ->Args({513, 257})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

std::vector<std::string> dataImages()
{
    std::vector<std::string> found;
    // bench/engine/ -> the source tree's data/.
    const fs::path data = fs::path(__FILE__).parent_path().parent_path().parent_path() / "data";
    if (!fs::is_directory(data))
        return found;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (entry.is_regular_file() && (extension == ".png" || extension == ".jpg" || extension == ".bmp"))
            found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Every image of data/ registered with its index file, as the menus and
// fonts of a run do: header probes and index files, no pixels.
void BM_RegisterAllDataImages(benchmark::State& state)
{
    quiet();
    const std::vector<std::string> images = dataImages();
    zel::ImageHandler* registry = zel::ImageHandler::getInstance();
    for (auto _ : state) {
        for (const std::string& image : images)
            benchmark::DoNotOptimize(registry->loadBitmap(zel::String(image), 1, 0, 1.0f));
        state.PauseTiming();
        registry->unloadAll();
        state.ResumeTiming();
    }
    state.counters["images"] = static_cast<double>(images.size());
}
BENCHMARK(BM_RegisterAllDataImages)->Unit(benchmark::kMillisecond);

// A layout-sized index file: 500 images with placement, frames and a group.
void BM_ParseLargeIndex(benchmark::State& state)
{
    quiet();
    std::string text = "lifetime=long\r\nprefix=menu_\r\nraster=8\r\n";
    for (int i = 0; i < 500; ++i) {
        text += "image=button" + std::to_string(i) + "\r\n";
        text += "dims=" + std::to_string(i % 64 * 16) + " " + std::to_string(i / 64 * 16) + " 16 16\r\n";
        text += "rdims=1 2 0 0\r\nposition=10.5 20\r\nscale=2\r\nhandle=8 8\r\nanimframe=1 tx=2 a=0.5\r\n";
    }
    text += "imagegroup=all menu_button1 menu_button2\r\nanimation=spin 0 7 0.1\r\n";
    for (auto _ : state) {
        zel::ImageHandler parser;
        parser.parseIndexText(text.data(), text.size());
        benchmark::DoNotOptimize(parser.getImages().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["lines"] = 3 + 500 * 7 + 2;
}
BENCHMARK(BM_ParseLargeIndex)->Unit(benchmark::kMillisecond);

} // namespace
