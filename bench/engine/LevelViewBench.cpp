// One frame of a level under llvmpipe: the raster's update and render of a
// 1024 x 768 view, over a 100 x 100-field level and a 1,000 x 1,000-field
// one in the same run, each frame of each in every iteration. The levels
// are alike where the view is: ground on every field of layer 0, a brick on
// one field in four on layer 1, a blended disc on one in nine on layer 2, and
// 50 figures (one image each) and 20 level texts without font in view. Counters: the median frame times
// (ms), their ratio large / small (near 1: the frame does not grow with the
// level), the small level's share of the 1/60 s frame, and the time of a
// frame that only clears, the baseline of the same window.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "figures/GameFigureSimple.h"
#include "foundation/Log.h"
#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "level/LevelText.h"
#include "level/LevelTile.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "render/Canvas.h"
#include "render/Image.h"
#include "render/ImageHandler.h"

#include "BenchDisplay.h"
#include "BenchStatistics.h"

namespace {

std::string atlas()
{
    const std::string path = __FILE__;
    return path.substr(0, path.rfind("/bench/")) + "/tests/data/level/LevelTiles.png";
}

class Tile : public zel::LevelTile {
public:
    Tile(zel::LevelRaster* raster, const char* name, unsigned flags)
        : LevelTile(raster, zel::String(name), 0, true, flags, 0.0f, 0.0f)
    {
    }
};

// A square level of side x side fields, the view in its middle.
class Level {
public:
    explicit Level(int side)
        : ground(&raster, "Ground", 0x20), brick(&raster, "Brick", 0x40), disc(&raster, "Disc", 0x80),
          look(zel::ImageHandler::getInstance()->getImage("Figure"))
    {
        look->setFlags(0x23);
        look->centerHandle(0x1F);
        look->loadTexture();
        raster.setFieldSize(48, 48);
        disc.getImage()->addFlags(zel::Image::FLAG_BLEND);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                ground.placeAtField(x, y);
                if ((x + y) % 4 == 0)
                    brick.placeAtField(x, y);
                if (x % 3 == 0 && y % 3 == 0)
                    disc.placeAtField(x, y);
            }
        const float middle = static_cast<float>(side * 48 / 2);
        raster.setViewCenter(middle, middle);
        for (int i = 0; i < 50; ++i) {
            figures.emplace_back(new zel::GameFigureSimple(&raster));
            figures.back()->getLevelObject()->setImage(look.get());
            figures.back()->getLevelObject()->setPosition(middle - 480 + static_cast<float>(i * 19),
                                                          middle - 300 + static_cast<float>((i * 37) % 600));
        }
        for (int i = 0; i < 20; ++i)
            raster.addText(nullptr, "+10", 0, 1e6f, 0, 0, 0, 0xFFFFFF)
                ->setPosition(middle - 400 + static_cast<float>(i * 40), middle);
    }
    ~Level() { raster.clear(); }

    void frame(zel::Canvas* canvas)
    {
        raster.update();
        canvas->clear();
        raster.render();
        glFinish();
    }

private:
    zel::LevelRaster raster;
    Tile ground;
    Tile brick;
    Tile disc;
    // The figures are drawn as one image each, as a sprite would draw them.
    std::unique_ptr<zel::Image> look;
    std::vector<std::unique_ptr<zel::GameFigureSimple>> figures;
};

void BM_LevelViewFrame(benchmark::State& state)
{
    benchsupport::Display::ensure();
    zel::Log::disable();
    zel::Canvas::install();
    {
        zel::Window window(1024, 768, 32, false);
        if (!window.hasVideoMode() ||
            zel::ImageHandler::getInstance()->loadBitmap(zel::String(atlas()), 1, 0, 1.0f) == nullptr) {
            state.SkipWithError("no video mode or no tile atlas");
        } else {
            zel::Canvas* canvas = window.getCanvas();
            canvas->set2DMode(true);
            Level small(100);
            Level large(1000);
            std::vector<double> clearMs;
            benchsupport::PairedTimes times;
            for (auto _ : state) {
                const auto cleared = std::chrono::steady_clock::now();
                canvas->clear();
                glFinish();
                clearMs.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - cleared).count());
                times.run([&] { small.frame(canvas); }, [&] { large.frame(canvas); });
            }
            state.counters["small_ms"] = times.first();
            state.counters["large_ms"] = times.second();
            state.counters["large_over_small"] = times.secondOverFirst();
            state.counters["share_of_60Hz_frame"] = times.first() / (1000.0 / 60.0);
            state.counters["clear_only_ms"] = benchsupport::median(clearMs);
        }
        zel::ImageHandler::getInstance()->unloadAll();
    }
    zel::Platform::destroy();
    zel::Log::enable();
}
BENCHMARK(BM_LevelViewFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
