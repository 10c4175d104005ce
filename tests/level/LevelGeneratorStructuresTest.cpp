#include "level/LevelGenerator.h"

#include <algorithm>
#include <map>
#include <set>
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

// Twenty columns put every island attempt in column 10, where the one slot is
// (10, 3): empty, on the ground, with empty cells beside it.
const std::vector<std::string> islandGround = {
    "....................",
    "....................",
    "....................",
    "....................",
    "++++++++++++++++++++",
    "++++++++++++++++++++",
};

// The island drawn as its Part orders the draws, with the reference generator:
// the step, the side, the length; the ledge one row above the step, from two
// columns beside it, as far as the free area and the edge allow.
TEST(LevelGeneratorStructuresTest, IslandStepAndLedgeFollowTheDrawsInOrder)
{
    for (float ledgeProbability : {0.0f, 0.4f, 1.0f}) {
        int ledgeSteps = 0;
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " ledge chance " << ledgeProbability);
            TestGenerator generator(seed);
            generator.ledgeProbability = ledgeProbability;
            const Grid before = gridOf(islandGround);
            const Grid after = generator.placeIsland(before);

            ReferenceDraws draws(seed);
            draws.skip(3);
            const float f = draws.getFloat(0.0f, 1.0f);
            const bool left = draws.getInt(0, 1) == 1;
            int length;
            if (left) {
                const int maxLength = draws.getInt(8, 16);
                const int minLength = draws.getInt(1, 4);
                length = draws.getInt(minLength, maxLength);
            } else {
                const int longest = draws.getInt(8, 12);
                length = draws.getInt(1, longest);
            }
            const int bricks = std::min(length, 6);

            std::vector<std::string> expected = islandGround;
            expected[3][10] = f < ledgeProbability ? '-' : '+';
            ledgeSteps += expected[3][10] == '-';
            const int first = left ? 8 : 12;
            const int last = left ? first - bricks + 1 : first + bricks - 1;
            for (int x = std::min(first, last); x <= std::max(first, last); ++x)
                expected[2][static_cast<std::size_t>(x)] = '+';
            expected[1][static_cast<std::size_t>(first)] = ' ';

            EXPECT_EQ(textOf(after), expected);
            EXPECT_EQ(generator.lastX, last);
            EXPECT_EQ(generator.lastY, 2);
            EXPECT_EQ(textOf(before), islandGround);
        }
        if (ledgeProbability == 0.0f) {
            EXPECT_EQ(ledgeSteps, 0);
        } else if (ledgeProbability == 1.0f) {
            EXPECT_EQ(ledgeSteps, 40);
        } else {
            EXPECT_GT(ledgeSteps, 5);
        }
    }
}

TEST(LevelGeneratorStructuresTest, IslandWithoutAFittingSlotOrLedgeLeavesNothing)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<std::string> log;
    };
    std::vector<std::string> blocked;
    for (int i = 0; i < 10; ++i)
        blocked.push_back("Empty slot found for island");
    blocked.push_back("No island location found");
    std::vector<std::string> cramped;
    for (int i = 0; i < 10; ++i)
        for (const char* line : {"Empty slot found for island", "No obstacles near the empty slot",
                                 "Below the empty slot are walls", "Building island"})
            cramped.push_back(line);
    cramped.push_back("No island location found");

    const Case cases[] = {
        {"a brick beside the slot",
         {"....................", "....................", "....................", ".........+..........",
          "++++++++++++++++++++", "++++++++++++++++++++"},
         blocked},
        // The step is written, then neither side has room for a ledge brick:
        // the attempt's copy goes, step and all.
        {"no room for a ledge",
         {"....................", "......+++...+++.....", "......+++...+++.....", "......+++...+++.....",
          "++++++++++++++++++++", "++++++++++++++++++++"},
         cramped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGenerator generator(7);
        generator.lastX = 4;
        generator.lastY = 4;
        Grid after;
        const std::vector<std::string> log = generatorLog([&] { after = generator.placeIsland(gridOf(c.rows)); });
        EXPECT_EQ(textOf(after), c.rows);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(generator.lastX, -1);
        EXPECT_EQ(generator.lastY, -1);
    }
}

// A wall in the middle of a level whose floor is reserved: a junction starts
// at the wall's top brick row and juts out over the open space on either side.
std::vector<std::string> junctionLevel()
{
    std::vector<std::string> rows;
    const std::string air(50, '.');
    const std::string floor(50, ':');
    const std::string wall(20, '+');
    for (int y = 0; y < 5; ++y)
        rows.push_back(air + std::string(20, '.') + air);
    for (int y = 5; y < 8; ++y)
        rows.push_back(air + wall + air);
    for (int y = 8; y < 10; ++y)
        rows.push_back(floor + wall + floor);
    return rows;
}

// What a junction's run must look like: an optional reserved leading cell,
// the special cells of its kind, a reserved middle cell exactly when there is
// a leading one, then bricks. Returns the kind's name.
std::string checkRun(const std::string& run, std::string& problem)
{
    std::size_t i = 0;
    const bool leading = !run.empty() && run[0] == ' ';
    i += leading;
    std::size_t specialEnd = i;
    while (specialEnd < run.size() && run[specialEnd] != '+' && run[specialEnd] != ' ')
        ++specialEnd;
    const std::string special = run.substr(i, specialEnd - i);
    const bool middle = specialEnd < run.size() && run[specialEnd] == ' ';
    const std::string bricks = run.substr(specialEnd + (middle ? 1 : 0));
    if (bricks.find_first_not_of('+') != std::string::npos)
        problem = "cells after the bricks";
    if (special.empty()) {
        if (middle)
            problem = "a middle gap without special cells";
        return "bricks";
    }
    if (middle != leading)
        problem = "middle gap does not follow the leading gap";
    const char kind = special[0];
    if (kind == '\\' || kind == '/') {
        const char end = kind == '\\' ? '/' : '\\';
        if (special.size() < 3 || special.back() != end ||
            special.substr(1, special.size() - 2).find_first_not_of('_') != std::string::npos || leading)
            problem = "rope bridge " + special;
        return "rope bridge";
    }
    if (kind == '\'') {
        if (special.size() < 11 || special[special.size() - 2] != 'h' || special.back() != '\'' ||
            special.substr(0, special.size() - 2).find_first_not_of('\'') != std::string::npos || leading)
            problem = "rope track " + special;
        return "rope track";
    }
    if (special.find_first_not_of(kind) != std::string::npos)
        problem = "mixed special cells " + special;
    if (kind == 'G' && special.size() > 6)
        problem = "glowing bridge longer than 6";
    if (kind != 's' && kind != 'G' && kind != 'w')
        problem = std::string("unknown special cell ") + kind;
    return std::string(1, kind);
}

TEST(LevelGeneratorStructuresTest, JunctionsJutFromTheWallTopInEveryKind)
{
    const Grid before = gridOf(junctionLevel());
    std::map<std::string, int> kinds;
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TestGenerator generator(seed);
        const Grid after = generator.placeJunction(before);
        const std::vector<std::string> rows = textOf(after);
        if (changes(before, after).empty()) {
            EXPECT_EQ(generator.lastX, -1);
            continue;
        }
        // The wall's top row is 5; the run starts beside the wall.
        const bool right = rows[5][70] != '.';
        const int dir = right ? 1 : -1;
        std::string run;
        int x = right ? 70 : 49;
        for (; x >= 0 && x < 120 && rows[5][static_cast<std::size_t>(x)] != '.'; x += dir)
            run.push_back(rows[5][static_cast<std::size_t>(x)]);
        std::string problem;
        const std::string kind = checkRun(run, problem);
        EXPECT_EQ(problem, "") << "run \"" << run << "\"";
        ++kinds[kind];

        // Only the run and the reserved cells over its first special cell and
        // its first brick change.
        std::vector<std::string> expected = junctionLevel();
        const int start = right ? 70 : 49;
        int lastBrick = -1;
        bool specialSeen = false;
        bool brickSeen = false;
        for (std::size_t i = 0; i < run.size(); ++i) {
            const std::size_t cx = static_cast<std::size_t>(start + dir * static_cast<int>(i));
            expected[5][cx] = run[i];
            const bool special = run[i] != ' ' && run[i] != '+';
            if ((special && !specialSeen) || (run[i] == '+' && !brickSeen))
                expected[4][cx] = ' ';
            specialSeen = specialSeen || special;
            brickSeen = brickSeen || run[i] == '+';
            if (run[i] == '+')
                lastBrick = static_cast<int>(cx);
        }
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(generator.lastX, lastBrick);
        EXPECT_EQ(generator.lastY, lastBrick < 0 ? -1 : 5);
    }
    for (const char* kind : {"bricks", "s", "G", "w", "rope bridge", "rope track"})
        EXPECT_GT(kinds[kind], 0) << kind;
}

// A junction that would reach into the 14-column margins ends the pass at
// once: one attempt's five draws, no second attempt.
TEST(LevelGeneratorStructuresTest, JunctionReachingTheMarginEndsThePass)
{
    std::vector<std::string> rows(10, std::string(30, '.'));
    rows[9] = std::string(30, '+');
    for (std::uint32_t seed : {3u, 30u, 300u}) {
        TestGenerator generator(seed);
        Grid after;
        const std::vector<std::string> log = generatorLog([&] { after = generator.placeJunction(gridOf(rows)); });
        EXPECT_EQ(textOf(after), rows);
        EXPECT_EQ(log, std::vector<std::string>{"Empty slot found for junction"});
        ReferenceDraws reference(seed);
        reference.skip(5);
        EXPECT_EQ(generator.nextOutput(), reference.next());
    }
}

// A platform of bricks in row 7, columns 15 to 45, on solid ground.
std::vector<std::string> platformLevel()
{
    std::vector<std::string> rows(7, std::string(60, '.'));
    rows.push_back(std::string(15, '.') + std::string(31, '+') + std::string(14, '.'));
    rows.push_back(std::string(60, '+'));
    rows.push_back(std::string(60, '+'));
    return rows;
}

// Each layer of a hill lies within the one below it, less one cell at each
// end, and keeps to column 15 on the left; the span search names the columns
// just beyond the platform.
TEST(LevelGeneratorStructuresTest, HillLayersNarrowUpwards)
{
    const Grid before = gridOf(platformLevel());
    int hills = 0;
    int tallest = 0;
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TestGenerator generator(seed);
        Grid after;
        const std::vector<std::string> log = generatorLog([&] { after = generator.extendPlatform(before, 30, 7); });
        const std::vector<std::string> rows = textOf(after);
        if (log.empty()) {
            EXPECT_EQ(rows, platformLevel());
            continue;
        }
        EXPECT_EQ(log[0], "Trying to extend from 14 to 46 in line 7");
        int lo = 14;
        int hi = 46;
        int layers = 0;
        for (int y = 6; y >= 0; --y) {
            const std::string& row = rows[static_cast<std::size_t>(y)];
            const std::size_t first = row.find('+');
            if (first == std::string::npos) {
                EXPECT_EQ(row.find_first_not_of('.'), std::string::npos);
                for (int above = y - 1; above >= 0; --above)
                    EXPECT_EQ(rows[static_cast<std::size_t>(above)], std::string(60, '.'));
                break;
            }
            const std::size_t last = row.rfind('+');
            EXPECT_EQ(row.substr(first, last - first + 1), std::string(last - first + 1, '+'));
            EXPECT_EQ(row.find_first_not_of(".+"), std::string::npos);
            EXPECT_GE(static_cast<int>(first), 15);
            if (layers > 0) {
                EXPECT_GE(static_cast<int>(first), lo + 1);
                EXPECT_LE(static_cast<int>(last), hi - 1);
            }
            lo = static_cast<int>(first);
            hi = static_cast<int>(last);
            ++layers;
        }
        EXPECT_LE(layers, 6);
        hills += layers > 0;
        tallest = std::max(tallest, layers);
        // A first layer pushed past the left margin has no bricks either.
        ASSERT_LE(log.size(), 2u);
        if (log.size() == 2) {
            EXPECT_EQ(log[1], "Too small");
            EXPECT_EQ(layers, 0);
        }
    }
    EXPECT_GT(hills, 50);
    EXPECT_GE(tallest, 3);
}

// Without a last brick (a failed island) the hill draws nothing; a reserved
// cell above the start stops the span search there, so the span is too small.
TEST(LevelGeneratorStructuresTest, HillWithoutAPlatformChangesNothing)
{
    const Grid before = gridOf(platformLevel());
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        TestGenerator generator(seed);
        EXPECT_EQ(textOf(generator.extendPlatform(before, -1, -1)), platformLevel());
        EXPECT_EQ(textOf(generator.extendPlatform(before, 30, -1)), platformLevel());
        EXPECT_EQ(generator.nextOutput(), ReferenceDraws(seed).next());
    }

    std::vector<std::string> reservedAbove = platformLevel();
    reservedAbove[6][30] = ' ';
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        TestGenerator generator(seed);
        Grid after;
        const std::vector<std::string> log =
            generatorLog([&] { after = generator.extendPlatform(gridOf(reservedAbove), 30, 7); });
        EXPECT_EQ(textOf(after), reservedAbove);
        if (!log.empty()) {
            EXPECT_EQ(log, (std::vector<std::string>{"Trying to extend from 30 to 30 in line 7", "Too small"}));
        }
    }
}

} // namespace
