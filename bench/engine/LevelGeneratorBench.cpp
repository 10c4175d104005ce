// A level 240 cells wide, the widest the generator draws: generating it,
// writing it as a level file, reading the file back into a map, and building
// it (every cell's tiles chosen and placed on a raster, its objects listed),
// each in milliseconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/Log.h"
#include "level/LevelBuilder.h"
#include "level/LevelBuilderTestSupport.h"
#include "level/LevelGenerator.h"
#include "level/LevelMap.h"
#include "level/LevelRaster.h"
#include "level/LevelTile.h"
#include "platform/File.h"
#include "support/ScratchFolder.h"

namespace {

constexpr int levelWidth = 240;

// Difficulty 20 and the last world, where every pass has the most to do.
void setHardest(zel::LevelGenerator& generator)
{
    generator.setLevel(0, 4, 4);
}

zel::String readWhole(const std::string& path)
{
    zel::File file(zel::String(path), 0);
    std::string bytes(static_cast<std::size_t>(file.getSize()), '\0');
    if (bytes.empty() || file.read(bytes.data(), static_cast<unsigned>(bytes.size())))
        std::abort();
    return zel::String(bytes);
}

void LevelGenerate240(benchmark::State& state)
{
    zel::LevelGenerator generator;
    setHardest(generator);
    for (auto _ : state) {
        generator.generate(levelWidth, -1);
        benchmark::DoNotOptimize(generator.getLine(0));
    }
}

void LevelWriteFile240(benchmark::State& state)
{
    const testsupport::ScratchFolder scratch;
    const std::string path = scratch / "level.txt";
    zel::LevelGenerator generator;
    setHardest(generator);
    generator.generate(levelWidth, -1);
    for (auto _ : state) {
        if (!generator.writeLevelFile(zel::String(path)))
            state.SkipWithError("the level file could not be written");
    }
}

void LevelReadBack240(benchmark::State& state)
{
    const testsupport::ScratchFolder scratch;
    const std::string path = scratch / "level.txt";
    zel::LevelGenerator generator;
    setHardest(generator);
    generator.generate(levelWidth, -1);
    if (!generator.writeLevelFile(zel::String(path)))
        std::abort();
    zel::LevelMap map;
    for (auto _ : state) {
        int stage = 0;
        if (!map.loadLevelText(readWhole(path), stage))
            state.SkipWithError("the level file did not read back");
    }
    state.counters["cells"] = static_cast<double>(map.getWidth()) * (map.getRowCount() - 2);
}

// Every piece the builder names as a tile of many placements, without a
// picture: the tiles' drawing is no part of building.
void LevelBuild240(benchmark::State& state)
{
    zel::Log::disable();
    zel::LevelRaster raster;
    raster.setFieldSize(48, 48);
    std::vector<std::unique_ptr<zel::LevelTile>> tiles;
    for (const leveltest::BuilderPiece& piece : leveltest::builderPieces())
        tiles.emplace_back(new zel::LevelTile(&raster, zel::String(piece.name), 0, true, 0, 0.0f, 0.0f));
    zel::LevelGenerator generator;
    setHardest(generator);
    generator.generate(levelWidth, -1);
    zel::LevelBuilder builder(0, 1);
    for (auto _ : state) {
        if (!builder.buildFromGenerator(generator))
            state.SkipWithError("the level was not built");
        state.PauseTiming();
        raster.clear();
        state.ResumeTiming();
    }
    state.counters["cells"] = static_cast<double>(builder.getMap().getWidth()) * (builder.getMap().getRowCount() - 2);
    state.counters["objects"] = builder.getObjectCount();
}

} // namespace

BENCHMARK(LevelGenerate240)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelWriteFile240)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelReadBack240)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelBuild240)->Unit(benchmark::kMillisecond);
