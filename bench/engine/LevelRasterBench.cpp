// The level grid at two sizes in the same run: a 100 x 100-field level and a
// 1,000 x 1,000-field one, each frame of each in every iteration, so a busy
// machine slows both alike. Counters are the medians of the frame times (us)
// and of their ratio large / small, which should stay near 1: a move or a
// collision query costs the same however large the level is.
//   - moves: setPosition of 10,000 objects per frame, on the same 100 x 100
//     fields of both levels, and spread over each whole level;
//   - queries: 200 moving objects, collision radius 1 to 3, against bricks
//     standing on one field in ten, on the same 100 x 100 fields of both;
//   - memory: heap bytes per placement for 10,000 brick placements and per
//     object for 10,000 single objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include <malloc.h>

#include "foundation/AddressSanitizer.h"
#ifdef ZEL_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

#include "foundation/Log.h"
#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "render/CollisionInfo.h"

#include "BenchStatistics.h"

namespace {

double heapInUse()
{
#ifdef ZEL_ADDRESS_SANITIZER
    return static_cast<double>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
#endif
}

struct Mover {
    std::unique_ptr<zel::LevelObject> object;
    float x, y, vx, vy;
};

// A level of side x side fields of 48 pixels whose movers wander over a
// square of roam x roam fields in its middle.
class Level {
public:
    Level(int side, int roam, int movers, bool bricks, unsigned seed)
        : low(static_cast<float>((side - roam) / 2 * 48)), high(low + static_cast<float>(roam * 48)), random(seed)
    {
        raster.setFieldSize(48, 48);
        // The whole level is made up front, as a loaded level would be.
        raster.ensureSubRaster(0, 0);
        raster.ensureSubRaster((side - 1) / 10, (side - 1) / 10);
        zel::CollisionInfo square;
        square.addLine(-20, -20, 20, 20);
        if (bricks) {
            brick.reset(new zel::LevelObject(&raster, zel::LevelObject::optionMultiplePlacements));
            brick->copyCollisionInfo(&square);
            std::uniform_int_distribution<int> field(0, side - 1);
            const long placements = static_cast<long>(side) * side / 10;
            for (long i = 0; i < placements; ++i)
                brick->placeAtField(static_cast<float>(field(random)), static_cast<float>(field(random)));
        }
        std::uniform_real_distribution<float> where(low, high);
        std::uniform_real_distribution<float> speed(-6.0f, 6.0f);
        for (int i = 0; i < movers; ++i) {
            Mover mover{std::make_unique<zel::LevelObject>(&raster, 0), where(random), where(random), speed(random),
                        speed(random)};
            mover.object->copyCollisionInfo(&square);
            mover.object->setCollisionRadius(1 + i % 3);
            mover.object->setPosition(mover.x, mover.y);
            this->movers.push_back(std::move(mover));
        }
    }
    ~Level() { raster.clear(); }

    void moveAll()
    {
        for (Mover& m : movers) {
            m.x += m.vx;
            m.y += m.vy;
            if (m.x < low || m.x >= high)
                m.vx = -m.vx, m.x += 2 * m.vx;
            if (m.y < low || m.y >= high)
                m.vy = -m.vy, m.y += 2 * m.vy;
            m.object->setPosition(m.x, m.y);
        }
    }

    std::size_t queryAll()
    {
        std::size_t met = 0;
        for (Mover& m : movers)
            met += m.object->checkCollisions(false, false).size();
        return met;
    }

private:
    float low;
    float high;
    std::mt19937 random;
    zel::LevelRaster raster;
    std::unique_ptr<zel::LevelObject> brick;
    std::vector<Mover> movers;
};

template <class Frame>
void compareSizes(benchmark::State& state, Level& small, Level& large, Frame frame)
{
    benchsupport::PairedTimes times;
    for (auto _ : state)
        times.run([&] { frame(small); }, [&] { frame(large); });
    state.counters["small_us"] = 1000.0 * times.first();
    state.counters["large_us"] = 1000.0 * times.second();
    state.counters["large_over_small"] = times.secondOverFirst();
}

// The log stays quiet until the levels are gone.
struct QuietLog {
    QuietLog() { zel::Log::disable(); }
    ~QuietLog() { zel::Log::enable(); }
};

// The same movers on the same 100 x 100 fields; only the level around them differs.
void BM_LevelMoves(benchmark::State& state)
{
    QuietLog quiet;
    Level small(100, 100, 10000, false, 1);
    Level large(1000, 100, 10000, false, 1);
    compareSizes(state, small, large, [](Level& level) { level.moveAll(); });
}

// The movers spread over the whole of each level: the large level's moves
// touch a hundred times more memory, which the caches feel.
void BM_LevelMovesSpread(benchmark::State& state)
{
    QuietLog quiet;
    Level small(100, 100, 10000, false, 1);
    Level large(1000, 1000, 10000, false, 1);
    compareSizes(state, small, large, [](Level& level) { level.moveAll(); });
}

void BM_LevelCollisionQueries(benchmark::State& state)
{
    QuietLog quiet;
    Level small(100, 100, 200, true, 2);
    Level large(1000, 100, 200, true, 2);
    std::size_t met = 0;
    compareSizes(state, small, large, [&met](Level& level) {
        level.moveAll();
        met += level.queryAll();
    });
    benchmark::DoNotOptimize(met);
    state.counters["met_per_frame"] = static_cast<double>(met) / static_cast<double>(2 * state.iterations());
}

void BM_LevelMemory(benchmark::State& state)
{
    QuietLog quiet;
    double perPlacement = 0.0;
    double perObject = 0.0;
    for (auto _ : state) {
        zel::LevelRaster raster;
        raster.ensureSubRaster(0, 0);
        raster.ensureSubRaster(9, 9);
        const double empty = heapInUse();
        {
            zel::LevelObject brick(&raster, zel::LevelObject::optionMultiplePlacements);
            for (int i = 0; i < 10000; ++i)
                brick.placeAtField(static_cast<float>(i % 100), static_cast<float>(i / 100));
            perPlacement = (heapInUse() - empty) / 10000.0;
            raster.clear();
        }
        raster.ensureSubRaster(0, 0);
        raster.ensureSubRaster(9, 9);
        // The list that holds the objects is the benchmark's, not the level's.
        std::vector<std::unique_ptr<zel::LevelObject>> objects;
        objects.reserve(10000);
        const double reserved = heapInUse();
        for (int i = 0; i < 10000; ++i) {
            objects.push_back(std::make_unique<zel::LevelObject>(&raster, 0));
            objects.back()->setPosition(static_cast<float>(i % 100) * 48 + 5, static_cast<float>(i / 100) * 48 + 5);
        }
        perObject = (heapInUse() - reserved) / 10000.0;
        raster.clear();
    }
    state.counters["bytes_per_placement"] = perPlacement;
    state.counters["bytes_per_object"] = perObject;
    state.counters["object_size"] = static_cast<double>(sizeof(zel::LevelObject));
}

} // namespace

BENCHMARK(BM_LevelMoves)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LevelMovesSpread)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LevelCollisionQueries)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LevelMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
