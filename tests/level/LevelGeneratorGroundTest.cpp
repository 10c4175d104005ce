#include "level/LevelGenerator.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelGeneratorTestSupport.h"

namespace {

using leveltest::Grid;
using leveltest::ReferenceDraws;
using leveltest::TestGenerator;
using leveltest::textOf;
using zel::LevelGenerator;

// A generator set up for the ground pass alone: its level generator seeded,
// no gaps and no height changes unless a test asks for them.
TestGenerator groundGenerator(std::uint32_t seed, std::uint32_t levelSeed)
{
    TestGenerator generator(seed);
    generator.seedLevelRandom(levelSeed);
    generator.gapProbability = 0.0f;
    generator.heightChangeProbability = 0.0f;
    generator.holesAllowed = false;
    generator.enemyGapMin = 20;
    generator.enemyGapMax = 45;
    return generator;
}

int surfaceRow(const std::vector<std::string>& rows, int x)
{
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        if (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '+')
            return y;
    return -1;
}

// Border columns hold the reserved value, walls are bricks from top to bottom,
// and the flat floor between carries the start mark and the exit gate.
TEST(LevelGeneratorGroundTest, BorderWallsFloorAndMarksOnAFlatLevel)
{
    for (std::uint32_t levelSeed : {5u, 77u, 3001u}) {
        TestGenerator generator = groundGenerator(1, levelSeed);
        const Grid ground = generator.buildGround(LevelGenerator::makeGrid(32, 10), false);

        const int h = ReferenceDraws(levelSeed).getInt(1, 6);
        std::vector<std::string> expected(10, "::::::::++............++::::::::");
        for (int y = 10 - h; y < 10; ++y)
            expected[static_cast<std::size_t>(y)] = "::::::::++++++++++++++++::::::::";
        expected[static_cast<std::size_t>(9 - h)][10] = '1';
        expected[static_cast<std::size_t>(9 - h)][21] = 'E';
        EXPECT_EQ(textOf(ground), expected) << "level seed " << levelSeed;
    }
}

// The draws from the main generator: the first countdown, then one chance of
// a height change per column outside a gap, and two draws per ground enemy.
TEST(LevelGeneratorGroundTest, DrawsAndEnemyColumnsFollowTheCountdown)
{
    for (std::uint32_t seed : {9u, 1234u}) {
        TestGenerator quiet = groundGenerator(seed, 8);
        quiet.buildGround(LevelGenerator::makeGrid(40, 10), false);
        ReferenceDraws afterQuiet(seed);
        afterQuiet.skip(1 + 20);
        EXPECT_EQ(quiet.nextOutput(), afterQuiet.next());

        TestGenerator busy = groundGenerator(seed, 8);
        busy.enemyGapMin = 3;
        busy.enemyGapMax = 3;
        const Grid ground = busy.buildGround(LevelGenerator::makeGrid(40, 10), true);
        ReferenceDraws afterBusy(seed);
        afterBusy.skip(1 + 20 + 2 * 6);
        EXPECT_EQ(busy.nextOutput(), afterBusy.next());

        const std::vector<std::string> rows = textOf(ground);
        const int h = ReferenceDraws(8).getInt(1, 6);
        std::string enemies;
        for (int x = 10; x <= 29; ++x)
            enemies.push_back(rows[static_cast<std::size_t>(9 - h)][static_cast<std::size_t>(x)]);
        for (char& c : enemies)
            if (c == '2' || c == '3')
                c = '*';
        // No enemy step in the start and exit columns 10 and 29.
        EXPECT_EQ(enemies, "1..*..*..*..*..*..*E");
    }
}

// Pits decided from the float chance: bridged pits of at least five columns
// read backslash, "_" cells and "/"; shorter ones are two to four cells of one
// bridge character; a single open column only where holes are allowed. Gaps
// end well before the exit, the thickness never jumps, and a bridge lies on
// the surface row of the ground on both sides.
TEST(LevelGeneratorGroundTest, GapsBridgesAndHolesKeepTheirShapes)
{
    int gapsSeen = 0;
    int holesSeen = 0;
    bool kindsSeen[4] = {};
    for (bool holes : {false, true}) {
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " holes " << holes);
            TestGenerator generator = groundGenerator(seed, seed * 31u);
            generator.gapProbability = 0.6f;
            generator.heightChangeProbability = 0.3f;
            generator.holesAllowed = holes;
            const int W = 90;
            const std::vector<std::string> rows =
                textOf(generator.buildGround(LevelGenerator::makeGrid(W, 10), false));

            int x = 10;
            int previousSurface = surfaceRow(rows, 10);
            while (x <= W - 11) {
                const int surface = surfaceRow(rows, x);
                if (surface >= 0) {
                    EXPECT_LE(std::abs(surface - previousSurface), 1) << "column " << x;
                    previousSurface = surface;
                    ++x;
                    continue;
                }
                int end = x;
                while (surfaceRow(rows, end) < 0)
                    ++end;
                const int length = end - x;
                std::string bridge;
                for (int cx = x; cx < end; ++cx)
                    bridge.push_back(rows[static_cast<std::size_t>(previousSurface)][static_cast<std::size_t>(cx)]);
                ++gapsSeen;
                EXPECT_LT(end - 1, W - 15) << "gap at " << x;
                EXPECT_EQ(surfaceRow(rows, end), previousSurface) << "gap at " << x;
                if (length == 1 && bridge == ".") {
                    EXPECT_TRUE(holes) << "hole at " << x;
                    ++holesSeen;
                } else if (length >= 5) {
                    EXPECT_EQ(bridge, "\\" + std::string(static_cast<std::size_t>(length - 2), '_') + "/");
                    kindsSeen[0] = true;
                } else {
                    EXPECT_GE(length, 2);
                    const std::string kinds = "GWS";
                    const std::size_t kind = kinds.find(bridge[0]);
                    ASSERT_NE(kind, std::string::npos) << bridge;
                    EXPECT_EQ(bridge, std::string(static_cast<std::size_t>(length), bridge[0]));
                    kindsSeen[kind + 1] = true;
                }
                for (int y = previousSurface + 1; y < 10; ++y)
                    for (int cx = x; cx < end; ++cx)
                        EXPECT_EQ(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(cx)], '.');
                x = end;
            }
        }
    }
    EXPECT_GT(gapsSeen, 100);
    EXPECT_GT(holesSeen, 0);
    for (bool seen : kindsSeen)
        EXPECT_TRUE(seen);
}

TEST(LevelGeneratorGroundTest, AnEnemyOverAHoleStandsAboveTheOpenPit)
{
    int overHoles = 0;
    for (std::uint32_t seed = 1; seed <= 200 && overHoles == 0; ++seed) {
        TestGenerator generator = groundGenerator(seed, seed);
        generator.gapProbability = 1.0f;
        generator.holesAllowed = true;
        generator.enemyGapMin = 1;
        generator.enemyGapMax = 1;
        const std::vector<std::string> rows = textOf(generator.buildGround(LevelGenerator::makeGrid(60, 10), true));
        for (int x = 11; x < 49; ++x) {
            const bool hole = surfaceRow(rows, x) < 0 && surfaceRow(rows, x - 1) >= 0 && surfaceRow(rows, x + 1) >= 0;
            if (!hole)
                continue;
            const int row = surfaceRow(rows, x - 1) - 1;
            const char enemy = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)];
            EXPECT_TRUE(enemy == '2' || enemy == '3') << "seed " << seed << " column " << x;
            ++overHoles;
        }
    }
    EXPECT_GT(overHoles, 0);
}

} // namespace
