/*
 * Tests two passes that add floating platforms to a level: an elevator with its landing, and a
 * cloud whose gate is paired with one on the ground. Each test turns rows of text into a grid,
 * runs one pass with a fixed seed and turns the result back into text. Since positions depend on
 * the seed, the successful cases find the placed parts in the result, check their ranges and
 * rebuild the whole expected level from them, so that a stray change in another cell fails as
 * well. The log lines and the number of random draws show how many attempts were made.
 */
#include "level/LevelGenerator.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelGeneratorTestSupport.h"

namespace {

using leveltest::changes;
using leveltest::generatorLog;
using leveltest::Grid;
using leveltest::gridOf;
using leveltest::ReferenceDraws;
using leveltest::TestGenerator;
using leveltest::textOf;

// Forty columns of air over one row of floor.
std::vector<std::string> openLevel(char floor)
{
    // Row 0 is the top, so the floor is row 9 and the lowest air is row 8.
    std::vector<std::string> rows(9, std::string(40, '.'));
    rows.push_back(std::string(40, floor));
    return rows;
}

// These texts are matched in full against the generator's log, so rewording a message there breaks
// the tests here.
const char* const cloudSpace = "There is sufficient space for cloud";
const char* const topSpace = "There is sufficient space for elevator top";

TEST(LevelGeneratorCloudsTest, ElevatorRunsFromItsLandingDownToTheGround)
{
    const std::vector<std::string> level = openLevel('+');
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TestGenerator generator(seed);
        Grid after;
        const std::vector<std::string> log = generatorLog([&] { after = generator.placeElevator(gridOf(level)); });
        const std::vector<std::string> rows = textOf(after);

        // The runner stands one cell above the track's bottom end, which is
        // the cell above the ground.
        const std::size_t ex = rows[7].find('v');
        ASSERT_NE(ex, std::string::npos);
        // The first '!' from the top lies one row above the landing, which gives the landing's row
        // as top + 1.
        int top = 0;
        while (rows[static_cast<std::size_t>(top)][ex] != '!')
            ++top;
        const int cy = top + 1;
        EXPECT_GE(cy, 2);
        EXPECT_LE(cy, 4);

        std::vector<std::string> expected = level;
        // The landing touches the shaft on one side only. The search starts at the brick next to
        // the shaft and widens in both directions until the bricks end.
        const bool cloudLeft = rows[static_cast<std::size_t>(cy)][ex - 1] == '+';
        std::size_t x0 = cloudLeft ? ex - 1 : ex + 1;
        std::size_t x1 = x0;
        const std::string& cloudRow = rows[static_cast<std::size_t>(cy)];
        while (x0 > 0 && cloudRow[x0 - 1] == '+')
            --x0;
        while (x1 + 1 < cloudRow.size() && cloudRow[x1 + 1] == '+')
            ++x1;
        const int length = static_cast<int>(x1 - x0 + 1);
        EXPECT_GE(length, 2);
        EXPECT_LE(length, 9);
        // The middle is rounded to the right for even lengths: a landing from column 16 to 19 has
        // length 4 and middle 18. The allowed range applies to this middle, so the ends may lie
        // outside 15 to 25.
        const int cx = static_cast<int>(x0) + length / 2;
        EXPECT_GE(cx, 15);
        EXPECT_LE(cx, 25);
        for (std::size_t x = x0; x <= x1; ++x)
            expected[static_cast<std::size_t>(cy)][x] = '+';
        // Three bricks two rows above the landing close the shaft at the top.
        for (std::size_t x = ex - 1; x <= ex + 1; ++x)
            expected[static_cast<std::size_t>(cy - 2)][x] = '+';
        // Offsets from the shaft's column and the landing's row for the reserved cells: five above
        // the top bricks and one on either side of them. With the landing in row 2 the upper five
        // would be in row -1 and are left out.
        const int around[][2] = {{-1, -3}, {0, -3}, {1, -3}, {-2, -2}, {2, -2}, {-2, -3}, {2, -3}};
        for (const auto& d : around)
            if (cy + d[1] >= 0)
                expected[static_cast<std::size_t>(cy + d[1])][ex + static_cast<std::size_t>(d[0])] = ':';
        // The shaft is written from the row above the landing down to the floor. For a landing in
        // row 3 that is rows 2 to 8, with 'v' in row 7 and '!' in the others.
        for (int y = cy - 1; y <= 8; ++y)
            expected[static_cast<std::size_t>(y)][ex] = y == 7 ? 'v' : '!';
        EXPECT_EQ(rows, expected);

        // Attempts at cy 5 leave too short a shaft: six rows from the landing.
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log.size() % 3, 0u);
        // Each attempt logs three lines, so the log is read in threes. All but the last attempt
        // must have failed on the height alone.
        for (std::size_t i = 0; i + 3 < log.size(); i += 3)
            EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(i), log.begin() + static_cast<long>(i) + 3),
                      (std::vector<std::string>{cloudSpace, topSpace, "Height not sufficient for elevator"}));
        EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
                  (std::vector<std::string>{cloudSpace, topSpace, "Elevator can be placed"}));
        EXPECT_EQ(generator.lastX, -1);
    }
}

TEST(LevelGeneratorCloudsTest, ElevatorNeedsBricksUnderItsShaft)
{
    // None of these floors is a brick, so each attempt must fail at the ground check. The
    // character's code also serves as the seed.
    for (char floor : {'-', '_', 'w'}) {
        const std::vector<std::string> level = openLevel(floor);
        TestGenerator generator(floor);
        Grid after;
        const std::vector<std::string> log = generatorLog([&] { after = generator.placeElevator(gridOf(level)); });
        EXPECT_EQ(textOf(after), level);
        std::vector<std::string> expected;
        // The pass gives up after 20 attempts, which makes 60 lines, and the level must come back
        // unchanged.
        for (int attempt = 0; attempt < 20; ++attempt)
            for (const char* line : {cloudSpace, topSpace, "There is no ground for elevator"})
                expected.push_back(line);
        EXPECT_EQ(log, expected) << floor;
    }
}

TEST(LevelGeneratorCloudsTest, ElevatorReservesOnlyFreeCellsAroundItsLanding)
{
    std::vector<std::string> level = openLevel('+');
    // A brick row at the top puts bricks where some landings would reserve cells. With the landing
    // in row 3, for example, the reserved row is row 0.
    level[0] = std::string(40, '+');
    int placed = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        TestGenerator generator(seed);
        const Grid before = gridOf(level);
        const Grid after = generator.placeElevator(before);
        // A change containing "+>" means that a brick was replaced by something else, which
        // reserving must not do.
        for (const std::string& change : changes(before, after))
            EXPECT_EQ(change.find("+>"), std::string::npos) << "seed " << seed << ": " << change;
        placed += !changes(before, after).empty();
    }
    // Seeds that place nothing pass the check above trivially, so enough of them must really place
    // an elevator.
    EXPECT_GT(placed, 10);
}

// Sixty columns of air over two rows of floor.
std::vector<std::string> teleporterLevel(const std::string& floorPattern)
{
    std::vector<std::string> rows(8, std::string(60, '.'));
    std::string floor;
    // The pattern is repeated past the width and then cut to 60 columns. Both floor rows are the
    // same, and a gate on the ground stands in row 7.
    while (floor.size() < 60)
        floor += floorPattern;
    floor.resize(60);
    rows.push_back(floor);
    rows.push_back(floor);
    return rows;
}

TEST(LevelGeneratorCloudsTest, TeleporterCloudPairsAGateOnItWithOneOnTheGround)
{
    const std::vector<std::string> level = teleporterLevel("+");
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TestGenerator generator(seed);
        Grid after;
        const std::vector<std::string> log =
            generatorLog([&] { after = generator.placeTeleporterCloud(gridOf(level)); });
        const std::vector<std::string> rows = textOf(after);

        const std::size_t gx = rows[7].find('T');
        ASSERT_NE(gx, std::string::npos);
        // Looks for the second gate above row 7. Reaching row 7 means that only the ground gate
        // exists, and the assertion then stops the test.
        int gateRow = 0;
        while (gateRow < 7 && rows[static_cast<std::size_t>(gateRow)].find('T') == std::string::npos)
            ++gateRow;
        ASSERT_LT(gateRow, 7);
        const int cy = gateRow + 1;
        EXPECT_GE(cy, 3);
        EXPECT_LE(cy, 5);
        const std::string& cloudRow = rows[static_cast<std::size_t>(cy)];
        const std::size_t x0 = cloudRow.find('+');
        // One past the last brick, so x1 - x0 is the width of the cloud.
        const std::size_t x1 = cloudRow.rfind('+') + 1;
        const std::size_t tx = rows[static_cast<std::size_t>(gateRow)].find('T');
        EXPECT_GE(x1 - x0, 5u);
        EXPECT_LE(x1 - x0, 10u);
        // The gate keeps one brick free on each side, so its two reserved cells still lie above
        // the cloud. For a cloud from column 20 to 24 the gate may stand in 21 to 23.
        EXPECT_GE(tx, x0 + 1);
        EXPECT_LE(tx, x1 - 2);

        std::vector<std::string> expected = level;
        expected[7].replace(gx - 1, 3, ":T:");
        expected[static_cast<std::size_t>(cy)].replace(x0, x1 - x0, std::string(x1 - x0, '+'));
        expected[static_cast<std::size_t>(gateRow)].replace(tx - 1, 3, ":T:");
        EXPECT_EQ(rows, expected);

        // The hill pass on the gate finds no platform.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0], "There is sufficient space for teleporter cloud");
        // Some seeds log only the first line. Where the hill pass runs, it must start and end at
        // the gate's column and give up there.
        if (log.size() > 1) {
            EXPECT_EQ(log, (std::vector<std::string>{log[0],
                                                     "Trying to extend from " + std::to_string(tx) + " to " +
                                                         std::to_string(tx) + " in line " + std::to_string(gateRow),
                                                     "Too small"}));
        }
    }
}

// One try finds the cloud, the other 74 look for three bricks in a row.
TEST(LevelGeneratorCloudsTest, TeleporterCloudWithoutGroundForItsGateUsesAllTries)
{
    // This pattern has at most two bricks side by side, so no spot on the ground can take the
    // second gate. The level must then stay unchanged, without a cloud or a single gate left
    // behind.
    const std::vector<std::string> level = teleporterLevel("++.");
    for (std::uint32_t seed : {5u, 50u}) {
        TestGenerator generator(seed);
        EXPECT_EQ(textOf(generator.placeTeleporterCloud(gridOf(level))), level);
        ReferenceDraws reference(seed);
        // Four draws go to the try that finds the cloud and two to each of the other 74, 152 in
        // all. If the next outputs agree, the pass used exactly that many, and whatever draws
        // after it stays in step.
        reference.skip(4 + 74 * 2);
        EXPECT_EQ(generator.nextOutput(), reference.next());
    }
}

} // namespace
