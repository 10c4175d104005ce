// 5,000 images of one texture per frame under llvmpipe: gathered by the image
// merger into one draw call against drawn one by one.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "render/Bitmap.h"
#include "render/Canvas.h"
#include "render/GLDispatch.h"
#include "render/Image.h"
#include "render/ImageMerger.h"

#include "BenchDisplay.h"

namespace {

constexpr int imageCount = 5000;

// Counts the draw calls that reach OpenGL.
long drawCalls = 0;

// Starts from the real table and replaces two entries, each counting and then forwarding to
// OpenGL, so the picture is unchanged. The table is a function-local static because its address is
// handed to install and must outlive every Scene.
const zel::GLDispatch& countingTable()
{
    static const zel::GLDispatch table = [] {
        zel::GLDispatch t = zel::GLDispatch::real();
        t.drawArrays = [](unsigned int mode, int first, int count) {
            ++drawCalls;
            glDrawArrays(mode, first, count);
        };
        t.drawElements = [](unsigned int mode, int count, unsigned int type, const void* indices) {
            ++drawCalls;
            glDrawElements(mode, count, type, indices);
        };
        return t;
    }();
    return table;
}

// A window, a 32 x 32 texture and 5,000 images of it at fixed random places,
// blended and coloured as the registry's images are (flags 0xAF).
class Scene {
public:
    // Each step needs the one before it: display, canvas, window, then the bitmap. A failure
    // returns early and leaves ready false, with the later members still empty.
    Scene()
    {
        benchsupport::Display::ensure();
        zel::Log::disable();
        zel::Canvas::install();
        window.reset(new zel::Window(1024, 768, 32, false));
        if (!window->hasVideoMode() || window->getCanvas() == nullptr)
            return;
        window->getCanvas()->set2DMode(true);

        // The engine format: "ZG", data offset, width, height, depth, then the pixels.
        path = "/tmp/imagemergerbench-" + std::to_string(::getpid()) + ".zg";
        // The header is 16 bytes long and names 16 as the data offset, low byte first, so the
        // pixels appended below follow it directly.
        std::vector<unsigned char> file = {'Z', 'G', 16, 0, 0, 0, 32, 0, 32, 0, 32, 0, 0, 0, 0, 0};
        std::vector<unsigned char> pixels(32 * 32 * 4);
        // Every fourth byte is 200 and the others wrap at 256, for example i = 40 gives 280,
        // stored as 24.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(i % 4 == 3 ? 200 : i * 7);
        file.insert(file.end(), pixels.begin(), pixels.end());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                    static_cast<std::streamsize>(file.size()));
        bitmap.reset(new zel::Bitmap(zel::String(path), 0));
        if (!bitmap->setLoaded(1, true, false))
            return;
        zel::GLDispatch::install(&countingTable());

        // The fixed seed gives both benchmarks the same layout. The limits are the window size
        // less the 32-pixel image, 1024 - 32 = 992 and 768 - 32 = 736, so no image hangs over the
        // edge.
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> x(0.0f, 992.0f);
        std::uniform_real_distribution<float> y(0.0f, 736.0f);
        for (int i = 0; i < imageCount; ++i) {
            images.emplace_back(new zel::Image(bitmap.get()));
            images.back()->setFlags(0xAF);
            images.back()->setPosition(x(random), y(random));
        }
        ready = true;
    }
    ~Scene()
    {
        // The images were built on the raw bitmap pointer, so they go first. Member order alone
        // would destroy them last, since they are declared before the bitmap. The destructor also
        // runs after an early return from the constructor, when path may still be empty.
        images.clear();
        zel::GLDispatch::install(nullptr);
        bitmap.reset();
        window.reset();
        zel::Platform::destroy();
        if (!path.empty())
            ::unlink(path.c_str());
        zel::Log::enable();
    }

    // True only once the constructor has run to its end; callers check it before drawing.
    bool ready = false;
    std::vector<std::unique_ptr<zel::Image>> images;

private:
    std::string path;
    std::unique_ptr<zel::Window> window;
    std::unique_ptr<zel::Bitmap> bitmap;
};

// Time is milliseconds per frame; the counter gives the draw calls of one frame.
void report(benchmark::State& state, long calls)
{
    // An average over the run: 50,000 calls in 10 frames give 5,000.
    state.counters["draw_calls"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
}

void BM_ImagesDrawnOneByOne(benchmark::State& state)
{
    Scene scene;
    if (!scene.ready) {
        state.SkipWithError("no video mode");
        return;
    }
    // The counter is global and the library may call this function several times with different
    // iteration counts, so each run starts from zero.
    drawCalls = 0;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        for (const auto& image : scene.images)
            image->render();
        // Waits until the drawing is done, so its cost falls inside the frame that issued it.
        glFinish();
    }
    report(state, drawCalls);
}
// llvmpipe rasterizes on worker threads, which the main thread's CPU time would miss; hence
// wall-clock time.
BENCHMARK(BM_ImagesDrawnOneByOne)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ImagesMerged(benchmark::State& state)
{
    Scene scene;
    if (!scene.ready) {
        state.SkipWithError("no video mode");
        return;
    }
    // Declared after the scene, so it is destroyed before the images and the window.
    zel::ImageMerger merger;
    drawCalls = 0;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        // The images are gathered anew each frame, so the time includes collecting them as well as
        // drawing.
        merger.clear();
        for (const auto& image : scene.images)
            merger.addImage(image.get());
        merger.render();
        glFinish();
    }
    report(state, drawCalls);
}
BENCHMARK(BM_ImagesMerged)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
