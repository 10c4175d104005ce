#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Log.h"
#include "level/LevelGenerator.h"
#include "render/ReaderTestSupport.h"
#include "support/LogCapture.h"

namespace leveltest {

using Grid = zel::LevelGenerator::Grid;

// A generator whose main random generator starts from a given seed, with the
// working fields that the passes read and write in reach of the tests.
class TestGenerator : public zel::LevelGenerator {
public:
    explicit TestGenerator(std::uint32_t seed) { random.seed(seed); }

    void seedLevelRandom(std::uint32_t seed) { levelRandom.seed(seed); }
    // The next output of the main generator: equal outputs of two generators
    // started alike show that they made the same number of draws.
    std::uint32_t nextOutput() { return random.next(); }

    using zel::LevelGenerator::applyWorldParameters;
    using zel::LevelGenerator::enemyGapMax;
    using zel::LevelGenerator::enemyGapMin;
    using zel::LevelGenerator::gapProbability;
    using zel::LevelGenerator::heightChangeProbability;
    using zel::LevelGenerator::holesAllowed;
    using zel::LevelGenerator::lastX;
    using zel::LevelGenerator::lastY;
    using zel::LevelGenerator::ledgeProbability;
    using zel::LevelGenerator::levelSeed;
    using zel::LevelGenerator::rows;
};

// Grids as text, one string per row: "." is the empty cell 0, ":" the
// reserved value 10, a blank the reserved blank 32, any other character its code.
inline Grid gridOf(const std::vector<std::string>& rows)
{
    const int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    Grid grid = zel::LevelGenerator::makeGrid(width, static_cast<int>(rows.size()));
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < width; ++x) {
            const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            const int value = c == '.' ? 0 : c == ':' ? zel::LevelGenerator::reserved : static_cast<unsigned char>(c);
            zel::LevelGenerator::setCell(grid, x, y, value);
        }
    }
    return grid;
}

inline std::vector<std::string> textOf(const Grid& grid)
{
    std::vector<std::string> rows;
    for (int y = 0; y < grid.height; ++y) {
        std::string row;
        for (int x = 0; x < grid.width; ++x) {
            const int value = zel::LevelGenerator::getCell(grid, x, y);
            row.push_back(value == 0 ? '.' : value == zel::LevelGenerator::reserved ? ':' : static_cast<char>(value));
        }
        rows.push_back(row);
    }
    return rows;
}

// The cells in which two grids of one size differ, as "x,y:before>after".
inline std::vector<std::string> changes(const Grid& before, const Grid& after)
{
    std::vector<std::string> found;
    const std::vector<std::string> a = textOf(before);
    const std::vector<std::string> b = textOf(after);
    for (std::size_t y = 0; y < a.size(); ++y)
        for (std::size_t x = 0; x < a[y].size(); ++x)
            if (a[y][x] != b[y][x])
                found.push_back(std::to_string(x) + "," + std::to_string(y) + ":" + a[y][x] + ">" + b[y][x]);
    return found;
}

// The information lines the generator logs while step runs, without stamps.
inline std::vector<std::string> generatorLog(const std::function<void()>& step)
{
    zel::Log::setTagMaxLevel("LevelGenerator", 4);
    testing::internal::CaptureStderr();
    step();
    zel::Log::setTagMaxLevel("LevelGenerator", 3);
    std::vector<std::string> lines;
    for (const std::string& line : testsupport::logLines(testing::internal::GetCapturedStderr())) {
        const std::size_t tag = line.find("[LevelGenerator] ");
        if (tag != std::string::npos)
            lines.push_back(line.substr(tag + 17));
    }
    return lines;
}

// The reference MT19937, independent of zel::Random, drawing as the
// generator's range operations are specified to.
class ReferenceDraws {
public:
    explicit ReferenceDraws(std::uint32_t seed) : engine(seed) {}

    int getInt(int low, int high)
    {
        if (low > high)
            std::swap(low, high);
        const std::uint32_t count = static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low) + 1u;
        return static_cast<int>(static_cast<std::uint32_t>(low) + engine() % count);
    }
    float getFloat(float low, float high)
    {
        const double unit = static_cast<double>(engine()) / 4294967296.0;
        return static_cast<float>(low + unit * (static_cast<double>(high) - low));
    }
    std::uint32_t next() { return engine(); }
    void skip(int count)
    {
        for (int i = 0; i < count; ++i)
            engine();
    }

private:
    std::mt19937 engine;
};

} // namespace leveltest
