// A level 240 cells wide, the widest the generator draws: generating it,
// writing it as a level file, and reading the file back into a map, each in
// milliseconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "level/LevelGenerator.h"
#include "level/LevelMap.h"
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

} // namespace

BENCHMARK(LevelGenerate240)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelWriteFile240)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelReadBack240)->Unit(benchmark::kMillisecond);
