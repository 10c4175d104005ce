// 2-D effects: 10,000 textured rectangles a frame through the visualization
// layer (reset, add, one batched draw) under llvmpipe, with the heap
// allocations of a frame after warm-up, against the same rectangles drawn
// one image at a time; 10,000 particles stepped per update, as a share of a
// 60 Hz frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "render/Bitmap.h"
#include "render/Canvas.h"
#include "render/Image.h"
#include "render/ImageHandler.h"
#include "support/BmpWriter.h"
#include "support/ScratchFolder.h"
#include "visualization/Particles.h"
#include "visualization/TexturedRect.h"
#include "visualization/VisualizationLayer.h"

#include "AllocationCounter.h"
#include "BenchDisplay.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const int rectCount = 10000;

// A 1024 x 768 window, a 32 x 32 picture and 10,000 rectangles of it in a
// 100 x 100 grid filling the window.
class Stage {
public:
    Stage()
    {
        benchsupport::Display::ensure();
        zel::Log::disable();
        if (folder.empty())
            std::abort();
        testsupport::writeBmp24(folder + "/spark.bmp", 32, 32, [](int x, int y) {
            return testsupport::Bgr{static_cast<unsigned char>(x * 8), 200, static_cast<unsigned char>(y * 8)};
        });
        zel::Canvas::install();
        window.reset(new zel::Window(1024, 768, 32, false));
        if (!window->hasVideoMode())
            return;
        bitmap = zel::ImageHandler::getInstance()->loadBitmap(zel::String(folder + "/spark.bmp"), 2, 0, 1.0f);
        image.reset(new zel::Image(bitmap));
        for (int i = 0; i < rectCount; ++i) {
            rects.emplace_back(new zel::TexturedRect(image.get(), 0));
            rects.back()->setColor(0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8));
            zel::VisualizationLayer::Placement p;
            // One unit is 50 pixels, the origin at the centre.
            p.positionX = static_cast<float>(i % 100) * 0.2048f - 10.14f;
            p.positionY = static_cast<float>(i / 100) * 0.1536f - 7.6f;
            p.scaleX = 0.2f;
            p.scaleY = 0.2f;
            p.angle = static_cast<float>(i % 360);
            placements.push_back(p);
        }
        rects[0]->loadTexture();
        key.texture = rects[0]->getTextureName();
        ready = key.texture != 0;
    }
    ~Stage()
    {
        rects.clear();
        image.reset();
        zel::ImageHandler::getInstance()->unloadAll();
        window.reset();
        zel::Platform::destroy();
        zel::Log::enable();
    }

    // Reset and adds: the layer's own work before OpenGL.
    void gather()
    {
        layer.reset();
        for (int i = 0; i < rectCount; ++i)
            layer.add(rects[static_cast<std::size_t>(i)].get(), placements[static_cast<std::size_t>(i)], key);
    }

    void frame()
    {
        gather();
        layer.render();
        glFinish();
    }

    // The same rectangles as images drawn one by one through the canvas.
    void imagesFrame()
    {
        zel::Canvas* canvas = window->getCanvas();
        for (int i = 0; i < rectCount; ++i) {
            const zel::VisualizationLayer::Placement& p = placements[static_cast<std::size_t>(i)];
            image->setPosition(512.0f + p.positionX * 50.0f, 384.0f + p.positionY * 50.0f);
            image->setRotation(p.angle);
            canvas->drawObject(image.get());
        }
        glFinish();
    }

    bool ready = false;

private:
    testsupport::ScratchFolder scratch;
    std::string folder = scratch.path;
    std::unique_ptr<zel::Window> window;
    zel::Bitmap* bitmap = nullptr;
    std::unique_ptr<zel::Image> image;
    std::vector<std::unique_ptr<zel::TexturedRect>> rects;
    std::vector<zel::VisualizationLayer::Placement> placements;
    zel::VisualizationLayer::Key key;
    zel::VisualizationLayer layer;
};

// Time is milliseconds per frame of 10,000 rectangles (reset, adds, render,
// glFinish). "allocs_per_frame" counts heap allocations in the timed frames,
// after three warm-up frames; "gather_ms" is reset and adds alone;
// "images_ms" draws the same rectangles as 10,000 images, "vs_images" is
// the ratio of the two frame times.
void BM_VisualizationLayer10000Rects(benchmark::State& state)
{
    Stage stage;
    if (!stage.ready) {
        state.SkipWithError("no video mode or texture");
        return;
    }
    for (int i = 0; i < 3; ++i)
        stage.frame();
    std::uint64_t allocations = 0;
    const Clock::time_point timed = Clock::now();
    for (auto _ : state) {
        const std::uint64_t before = benchsupport::allocationCount();
        stage.frame();
        allocations += benchsupport::allocationCount() - before;
    }
    const double layerSeconds = secondsSince(timed) / static_cast<double>(state.iterations());

    const int frames = 10;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; ++i)
        stage.gather();
    const double gatherSeconds = secondsSince(start) / frames;

    stage.imagesFrame();
    start = Clock::now();
    for (int i = 0; i < frames; ++i)
        stage.imagesFrame();
    const double imagesSeconds = secondsSince(start) / frames;

    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["gather_ms"] = gatherSeconds * 1e3;
    state.counters["images_ms"] = imagesSeconds * 1e3;
    state.counters["vs_images"] = layerSeconds / imagesSeconds;
}
BENCHMARK(BM_VisualizationLayer10000Rects)->UseRealTime()->Unit(benchmark::kMillisecond);

// Time is microseconds per update of 10,000 live particles;
// "ns_per_particle" the same per particle, "allocs_per_update" the heap
// allocations of the timed updates and "vs_frame" the update's share of one
// frame at 60 Hz.
void BM_Particles10000Update(benchmark::State& state)
{
    const int count = 10000;
    zel::Particles particles(count);
    const zel::Particles::Particle* newest = nullptr;
    for (int i = 0; i < count; ++i) {
        const float f = static_cast<float>(i);
        const int slot = particles.emit(0, f, -f);
        particles.setVelocity(slot, 0.01f * f, 1.0f);
        particles.setAcceleration(slot, 0.0f, -1e-6f);
        particles.setRotation(slot, 0.0f, 1.0f, 0.0f);
        particles.setAlpha(slot, 1.0f, -1e-9f, 0.0f);
        newest = particles.setScale(slot, 1.0f, 1e-9f, 0.0f);
    }
    std::uint64_t allocations = 0;
    const Clock::time_point timed = Clock::now();
    for (auto _ : state) {
        const std::uint64_t before = benchsupport::allocationCount();
        particles.update();
        allocations += benchsupport::allocationCount() - before;
        benchmark::ClobberMemory();
    }
    const double seconds = secondsSince(timed) / static_cast<double>(state.iterations());

    state.counters["ns_per_particle"] = seconds * 1e9 / count;
    state.counters["allocs_per_update"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["vs_frame"] = seconds * 60.0;
    state.counters["alive"] = newest->active ? 1 : 0;
}
BENCHMARK(BM_Particles10000Update)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
