// Frames of animated level content under llvmpipe in a 1024 x 768 window,
// against the 1/60 s frame: 1,000 particles updated and drawn, and a full
// view of animated tiles (frame-loop, lightning, rotating and spring tiles)
// updated and drawn. Counters: the median frame time (ms) against that of a
// frame that only clears the window, its share of the 1/60 s frame, and the
// heap allocations per frame after a warm-up, counted by the program's
// replaced operator new. The animated tiles are drawn one by one, as their
// kinds ask (each its own draw call); llvmpipe pays per draw.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "foundation/Log.h"
#include "level/LevelParticles.h"
#include "level/LevelRaster.h"
#include "level/LevelTileFrameLoop.h"
#include "level/LevelTileLightning.h"
#include "level/LevelTileRotating.h"
#include "level/LevelTileSpring.h"
#include "platform/Platform.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "render/Canvas.h"
#include "render/ImageHandler.h"

#include "AllocationCounter.h"
#include "BenchDisplay.h"
#include "BenchStatistics.h"

namespace {

std::string atlas()
{
    const std::string path = __FILE__;
    return path.substr(0, path.rfind("/bench/")) + "/tests/data/level/LevelTiles.png";
}

// A window with the tile atlas registered, for one benchmark.
class Scene {
public:
    Scene()
    {
        benchsupport::Display::ensure();
        zel::Log::disable();
        zel::Canvas::install();
        window.reset(new zel::Window(1024, 768, 32, false));
        ready = window->hasVideoMode() &&
                zel::ImageHandler::getInstance()->loadBitmap(zel::String(atlas()), 1, 0, 1.0f) != nullptr;
        if (ready)
            window->getCanvas()->set2DMode(true);
        raster.setFieldSize(48, 48);
        raster.setViewCenter(512, 384);
    }
    ~Scene()
    {
        raster.clear();
        zel::ImageHandler::getInstance()->unloadAll();
        window.reset();
        zel::Platform::destroy();
        zel::Log::enable();
    }

    void clearOnly()
    {
        window->getCanvas()->clear();
        glFinish();
    }

    void draw()
    {
        raster.update();
        window->getCanvas()->clear();
        raster.render();
        glFinish();
    }

    bool ready = false;
    zel::LevelRaster raster;

private:
    std::unique_ptr<zel::Window> window;
};

// Runs frames: ten seconds' worth of warm-up first (every field the content
// reaches has had its first entry), then timed ones with their allocations,
// each after a frame that only clears the window, the baseline of the same
// window at that moment.
template <class Frame>
void measure(benchmark::State& state, Scene& scene, Frame frame)
{
    for (int i = 0; i < 600; ++i)
        frame();
    std::vector<double> ms;
    std::vector<double> clearMs;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const auto cleared = std::chrono::steady_clock::now();
        scene.clearOnly();
        const std::uint64_t before = benchsupport::allocationCount();
        const auto start = std::chrono::steady_clock::now();
        frame();
        const auto end = std::chrono::steady_clock::now();
        allocations += benchsupport::allocationCount() - before;
        clearMs.push_back(std::chrono::duration<double, std::milli>(start - cleared).count());
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    state.counters["frame_ms"] = benchsupport::median(ms);
    state.counters["clear_only_ms"] = benchsupport::median(clearMs);
    state.counters["share_of_60Hz_frame"] = benchsupport::median(ms) / (1000.0 / 60.0);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_LevelParticlesFrame(benchmark::State& state)
{
    Scene scene;
    if (!scene.ready) {
        state.SkipWithError("no video mode or no tile atlas");
        return;
    }
    // A fountain in the middle of the view: 17 particles a frame living one
    // second keep about 1,000 alive at 60 frames a second.
    zel::Timer clock;
    zel::LevelParticles sparks(&scene.raster, "Spark", 1000);
    sparks.setTimer(&clock);
    sparks.setOrigin(nullptr, 512, 500);
    sparks.setSpreadXRange(-40, 40);
    sparks.setVelocityXRange(-3, 3);
    sparks.setVelocityYRange(-9, -5);
    sparks.setAccelerationYRange(0.15f, 0.2f);
    sparks.setLifetime(1.0f);
    sparks.setBlendMode(1);
    sparks.loadTexture();
    measure(state, scene, [&] {
        sparks.update();
        sparks.emit(17);
        scene.draw();
    });
    int alive = 0;
    for (int i = 0; i < sparks.getParticleCount(); ++i)
        alive += sparks.getParticle(i)->active ? 1 : 0;
    state.counters["particles_alive"] = alive;
}

class Blink : public zel::LevelTileFrameLoop {
public:
    explicit Blink(zel::LevelRaster* raster) : LevelTileFrameLoop(raster, "Blink", 0, true, 0x20, 0, 0) {}
};

void BM_LevelAnimatedTilesFrame(benchmark::State& state)
{
    Scene scene;
    if (!scene.ready) {
        state.SkipWithError("no video mode or no tile atlas");
        return;
    }
    // Every field of the view and its margin: a looping tile on layer 0, and
    // on one field in four a lightning, a wheel or a spring above it.
    Blink blink(&scene.raster);
    std::vector<std::unique_ptr<zel::LevelTile>> above;
    int springs = 0;
    for (int y = -3; y < 20; ++y)
        for (int x = -3; x < 25; ++x) {
            blink.placeAtField(x, y);
            if ((x + y) % 4 != 0)
                continue;
            switch ((x * 7 + y) % 3) {
            case 0:
                above.emplace_back(new zel::LevelTileLightning(&scene.raster, "Bolt", 0, false, 0x100));
                break;
            case 1:
                above.emplace_back(new zel::LevelTileRotating(&scene.raster, "Wheel", 0, false));
                break;
            default:
                above.emplace_back(new zel::LevelTileSpring(&scene.raster, "Spring", 0, false));
                ++springs;
                break;
            }
            above.back()->setPositionToField(x, y, 0, 0);
        }
    int frame = 0;
    measure(state, scene, [&] {
        // Every spring is touched now and then, so some are always moving.
        if (++frame % 10 == 0)
            for (auto& tile : above)
                tile->onCollisionWithFigure(nullptr, false);
        scene.draw();
    });
    state.counters["tiles_above"] = static_cast<double>(above.size());
    state.counters["springs"] = springs;
}

} // namespace

BENCHMARK(BM_LevelParticlesFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LevelAnimatedTilesFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
