/*
 * Checks the generator from its grid helpers up to whole levels. The first tests call the static
 * helpers on small grids and check bounds, marks and the turning of cells into stored lines. The
 * later ones set a stage, difficulty and world, call generate and read the level back through
 * getLineCount and getLine. Results depend on the seed and on the exact order of the draws, so
 * some tests replay the first draws with ReferenceDraws, and the last compares a complete level
 * character by character.
 */
#include "level/LevelGenerator.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelGeneratorTestSupport.h"

namespace {

using leveltest::Grid;
using leveltest::gridOf;
using leveltest::ReferenceDraws;
using leveltest::TestGenerator;
using leveltest::textOf;
using zel::LevelGenerator;

std::vector<std::string> linesOf(const LevelGenerator& generator)
{
    std::vector<std::string> lines;
    // The count must bound this loop, because getLine clamps its index and would repeat the last
    // row instead of signalling the end.
    for (int i = 0; i < generator.getLineCount(); ++i)
        lines.push_back(generator.getLine(i).getText());
    return lines;
}

TEST(LevelGeneratorTest, AreaTestSortsCornersAndCountsOutsideAsTaken)
{
    // Two cells are taken: the reserved one at column 2, row 1, and the brick at column 0, row 3.
    const Grid grid = gridOf({
        "......",
        "..:...",
        "......",
        "+.....",
    });
    struct Case {
        int x1, y1, x2, y2;
        bool free;
    };
    // The first two pairs of cases name the same area from opposite corners. Corners belong to the
    // area, as the single cells (0, 3) and (2, 1) show, and one column or row beyond the edge is
    // enough to make an area not free.
    const Case cases[] = {
        {3, 0, 5, 3, true},   {5, 3, 3, 0, true},   {1, 0, 3, 2, false}, {3, 2, 1, 0, false},
        {-1, 0, 1, 1, false}, {4, 2, 6, 2, false},  {1, 3, 5, 3, true},  {0, 3, 0, 3, false},
        {2, 1, 2, 1, false},  {5, -1, 5, 0, false}, {0, 0, 1, 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelGenerator::isAreaFree(grid, c.x1, c.y1, c.x2, c.y2), c.free)
            << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
}

TEST(LevelGeneratorTest, CellsOutsideTheGridReadAs255AndIgnoreWrites)
{
    Grid grid = LevelGenerator::makeGrid(3, 2);
    // Each point lies one step beyond a different side of the 3 by 2 grid.
    for (const auto& p : std::vector<std::pair<int, int>>{{-1, 0}, {3, 0}, {0, -1}, {0, 2}}) {
        LevelGenerator::setCell(grid, p.first, p.second, 7);
        LevelGenerator::setMark(grid, p.first, p.second, 7);
        EXPECT_EQ(LevelGenerator::getCell(grid, p.first, p.second), 255);
        EXPECT_EQ(LevelGenerator::getMark(grid, p.first, p.second), 255);
    }
    // A write that was not stopped could land in another row: if cells are stored row by row,
    // column 3 of row 0 is the place of column 0 in row 1. Both rows must therefore still be free.
    EXPECT_EQ(textOf(grid), (std::vector<std::string>{"...", "..."}));

    // A width of 0 leaves no cells whatever the height, so even (0, 0) counts as outside.
    const Grid empty = LevelGenerator::makeGrid(0, 10);
    EXPECT_TRUE(empty.cells.empty());
    EXPECT_EQ(LevelGenerator::getCell(empty, 0, 0), 255);
}

TEST(LevelGeneratorTest, MarksReplaceTheWholeCellLayerWhenApplied)
{
    Grid grid = gridOf({"++", "+."});
    LevelGenerator::setMark(grid, 1, 1, 'x');
    const Grid applied = LevelGenerator::applyMarks(grid);
    // The three bricks are gone because cells without a mark become free; the old cells are not
    // merged in. A pass that wants to keep a cell has to mark it before the marks are applied.
    EXPECT_EQ(textOf(applied), (std::vector<std::string>{"..", ".x"}));
    EXPECT_EQ(LevelGenerator::getMark(applied, 1, 1), 0);
    // The marks were applied to a copy. The source keeps both its mark and its bricks, so a caller
    // has to use the returned grid.
    EXPECT_EQ(LevelGenerator::getMark(grid, 1, 1), 'x');
    EXPECT_EQ(textOf(grid), (std::vector<std::string>{"++", "+."}));

    // Clearing drops the marks and leaves the cells alone, the opposite of applying them.
    const Grid cleared = LevelGenerator::clearMarks(grid);
    EXPECT_EQ(LevelGenerator::getMark(cleared, 1, 1), 0);
    EXPECT_EQ(textOf(cleared), textOf(grid));
}

TEST(LevelGeneratorTest, StoredLinesTurnReservedAndLowValuesIntoBlanks)
{
    Grid grid = LevelGenerator::makeGrid(6, 2);
    // The values 31 and 32 sit on either side of the limit: 31 is turned into a blank, while 32 is
    // the blank character itself. Row 0 is never written and must come out blank too.
    const int values[] = {0, 10, 32, 31, '+', '~'};
    for (int x = 0; x < 6; ++x)
        LevelGenerator::setCell(grid, x, 1, values[x]);
    TestGenerator generator(1);
    generator.storeLines(grid);
    EXPECT_EQ(linesOf(generator), (std::vector<std::string>{"      ", "    +~"}));
}

TEST(LevelGeneratorTest, GetLineClampsTheIndexAndAnEmptyMapGivesAnEmptyRow)
{
    TestGenerator generator(1);
    EXPECT_EQ(generator.getLineCount(), 0);
    EXPECT_EQ(generator.getLine(0), "");
    EXPECT_EQ(generator.getLine(-3), "");

    for (int i = 0; i < 10; ++i)
        generator.rows.emplace_back(std::string(1, static_cast<char>('a' + i)));
    // Indices past the end give the last row and negative ones the first, so 10 and 99 both read
    // "j" and -1 reads "a".
    const std::pair<int, const char*> cases[] = {{0, "a"}, {4, "e"}, {9, "j"}, {10, "j"}, {99, "j"}, {-1, "a"}};
    for (const auto& c : cases)
        EXPECT_EQ(generator.getLine(c.first), c.second) << c.first;
}

// The first draws of a generation replayed with the reference generator: the
// level seed, the amounts of each world (the fallback set draws none), the
// width and the ground thickness that places the "1" mark.
TEST(LevelGeneratorTest, FirstDrawsFollowTheReferenceGeneratorOfTheSameSeed)
{
    struct Case {
        int world, stage, worldDifficulty;
        int worldDraws;
    };
    const Case cases[] = {
        {0, 0, 0, 4}, {0, 3, 1, 4}, {0, 6, 0, 5}, {1, 2, 1, 5}, {2, 0, 2, 5},
        {3, 5, 0, 5}, {4, 3, 1, 5}, {7, 1, 0, 0}, {-1, 2, 3, 0},
    };
    for (const Case& c : cases) {
        for (std::uint32_t seed : {11u, 987654321u}) {
            SCOPED_TRACE(testing::Message() << "world " << c.world << " stage " << c.stage << " seed " << seed);
            TestGenerator generator(seed);
            generator.setLevel(c.stage, c.worldDifficulty, c.world);
            generator.generate(-1, -1);

            ReferenceDraws reference(seed);
            const int levelSeed = reference.getInt(0, 1073741824);
            // Three draws common to all worlds and those of the chosen world come between the
            // level seed and the width. A wrong count here would show up as a wrong width.
            reference.skip(3 + c.worldDraws);
            const int difficulty = c.stage + 5 * c.worldDifficulty;
            // For stage 3 at world difficulty 1 the difficulty is 8, and the width is drawn from
            // 102 to 160. The halves are cut off by integer division: difficulty 1 gives 56 to
            // 107.
            const int width = std::min(reference.getInt((13 * difficulty) / 2 + 50, (15 * difficulty) / 2 + 100), 240);
            // The thickness comes from a second generator started with the level seed, so it takes
            // nothing from the main sequence.
            const int thickness = ReferenceDraws(static_cast<std::uint32_t>(levelSeed)).getInt(1, 6);

            EXPECT_EQ(generator.levelSeed, levelSeed);
            ASSERT_EQ(generator.getLineCount(), 10);
            EXPECT_EQ(generator.getLine(0).length(), width);
            // Row 9 is the bottom one. A thickness of 1 puts the mark in row 8, a thickness of 6
            // in row 3, in the first column inside the left wall.
            EXPECT_EQ(generator.getLine(9 - thickness)[10], '1');
        }
    }
}

TEST(LevelGeneratorTest, WidthFollowsTheDifficultyUnlessTheCallerGivesIt)
{
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        TestGenerator easy(seed);
        easy.setLevel(0, 0, 0);
        easy.generate(-1, -1);
        EXPECT_GE(easy.getLine(0).length(), 50);
        EXPECT_LE(easy.getLine(0).length(), 100);

        TestGenerator hard(seed);
        hard.setLevel(0, 4, 9);
        // Other negative sizes than -1 also leave the choice to the generator. Stage 0 at world
        // difficulty 4 gives difficulty 20, so the width is drawn from 180 to 250 and then cut to
        // 240.
        hard.generate(-5, -5);
        EXPECT_GE(hard.getLine(0).length(), 180);
        EXPECT_LE(hard.getLine(0).length(), 240);
    }

    // A seed whose width draw at difficulty 20 lies past 240.
    std::uint32_t wide = 1;
    for (;; ++wide) {
        ReferenceDraws reference(wide);
        // World 9 uses the fallback set and draws no amounts, so only the level seed and the three
        // common draws precede the width.
        reference.skip(4);
        if (reference.getInt(180, 250) > 240)
            break;
    }
    TestGenerator capped(wide);
    capped.setLevel(0, 4, 9);
    capped.generate(-1, -1);
    EXPECT_EQ(capped.getLine(0).length(), 240);

    TestGenerator given(3);
    given.generate(70, 14);
    ASSERT_EQ(given.getLineCount(), 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(given.getLine(i).length(), 70);
}

// Every character the passes write, and the fixed frame of every level.
TEST(LevelGeneratorTest, EveryLevelHasItsBorderWallsMarksAndOnlyGeneratedCharacters)
{
    const std::string generated = " +-\\_/GWSwsh'!vTE1234#pxOo&~|";
    for (int world = 0; world <= 5; ++world) {
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << "world " << world << " seed " << seed);
            TestGenerator generator(seed * 7919u);
            // The four seeds also run through stages 1 to 4, so each world is tried at several
            // difficulties.
            generator.setLevel(static_cast<int>(seed) % 5, 1, world);
            generator.generate(-1, -1);
            const std::vector<std::string> lines = linesOf(generator);
            ASSERT_EQ(lines.size(), 10u);
            const int W = static_cast<int>(lines[0].size());
            int ones = 0;
            int exits = 0;
            for (const std::string& line : lines) {
                ASSERT_EQ(static_cast<int>(line.size()), W);
                // Each side has eight blank columns and a wall two bricks thick. The playable part
                // therefore runs from column 10 to column W - 11, the two columns where the start
                // mark and the exit are looked for below.
                EXPECT_EQ(line.substr(0, 8), "        ");
                EXPECT_EQ(line.substr(8, 2), "++");
                EXPECT_EQ(line.substr(W - 10, 2), "++");
                EXPECT_EQ(line.substr(W - 8), "        ");
                EXPECT_EQ(line.find_first_not_of(generated), std::string::npos) << line;
                ones += line[10] == '1';
                exits += line[W - 11] == 'E';
                // No "1" may stand anywhere but in column 10; together with the count after the
                // loop this allows exactly one in the level.
                EXPECT_EQ(std::count(line.begin(), line.end(), '1'), line[10] == '1' ? 1 : 0);
            }
            EXPECT_EQ(ones, 1);
            EXPECT_EQ(exits, 1);
        }
    }
}

TEST(LevelGeneratorTest, FirstWorldFirstStageHasUnbrokenGroundAndNoLightning)
{
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        TestGenerator generator(seed);
        generator.setLevel(0, 0, 0);
        generator.generate(-1, -1);
        const std::vector<std::string> lines = linesOf(generator);
        const std::string& bottom = lines.back();
        // The search starts at the left wall in column 8. The first cell that is not a brick must
        // be where the right margin begins, so any gap in the bottom row would be found earlier.
        EXPECT_EQ(bottom.find_first_not_of('+', 8), bottom.size() - 8) << bottom;
        for (const std::string& line : lines)
            EXPECT_EQ(line.find('~'), std::string::npos) << line;
    }
}

// The dragon's stages put their "4" enemies on the ground: two rows above a
// brick or rope bridge, over a row left free for them (where a walker, placed
// later, may stand).
TEST(LevelGeneratorTest, DragonLevelsStandTheirFlyersOnTheGround)
{
    int flyers = 0;
    // These are the stages whose fourth enemy slot is the dragon.
    for (int stage : {23, 25, 27, 28}) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            TestGenerator generator(seed + 100u * static_cast<std::uint32_t>(stage));
            generator.setLevel(stage, 0, 3);
            generator.generate(-1, -1);
            const std::vector<std::string> lines = linesOf(generator);
            for (std::size_t y = 0; y < lines.size(); ++y) {
                for (std::size_t x = 0; x < lines[y].size(); ++x) {
                    if (lines[y][x] != '4')
                        continue;
                    ++flyers;
                    // This has to stop the test before the two rows below the flyer are read,
                    // since the index would otherwise run past the last line.
                    ASSERT_LT(y + 2, lines.size());
                    EXPECT_NE(std::string(" 23").find(lines[y + 1][x]), std::string::npos)
                        << "stage " << stage << " column " << x;
                    EXPECT_NE(std::string("+_").find(lines[y + 2][x]), std::string::npos)
                        << "stage " << stage << " column " << x;
                }
            }
        }
    }
    // Without this the test would also pass if no flyer had been placed at all.
    EXPECT_GT(flyers, 0);
}

TEST(LevelGeneratorTest, GoldenLevelOfAFixedSeed)
{
    TestGenerator generator(53);
    generator.setLevel(3, 1, 4);
    generator.generate(-1, -1);
    // One draw added, dropped or moved in any pass shifts the ones after it and can change much of
    // this level, so a difference here may start far from the cell that shows it.
    const std::vector<std::string> expected = {
        "        ++      +++                ||  2                       +++                        |                                          ++        ",
        "        ++       !   3            ++++++++----                 #!             &       +\\_/++ p         p++||            p            ++        ",
        "        ++       !+++++++ +   +++ +++++++++++++'h'''''''''++++++!         --+++              ++++   p ++++++ sssssss ++++            ++        ",
        "        ++       !  |               ##  o     |                 !      2 +++++                    +|+                                ++        ",
        "        ++       !           T      ++ px                       !    ||+p  #      ++pp        ---+++++       3                       ++        ",
        "        ++       !+++pp     +++++ww++++++                       !    ++++  ++     |+++++ 3 2 ++++++++++   2-++-p                     ++        ",
        "        ++       !++++++++     #        |2 +++          + p     v  ++++++   # -p2  p  ##|+-+ #       #|   ++++++++       2 +         ++        ",
        "        ++   +   v  |# ### +|  ++        +      32| T p | +3232p!-2#####  -++++++++++++++++++++++GGGG+     ##   #  ---||-+ #3 33||3 E++        ",
        "        ++1    + ! + + ++++++  #  +p---++++WWW+WW++++++SS++++++++++++++++++++++++++++++++++++++++    ++WWWW+++-++++++++++++++++++++++++        ",
        "        ++++++++++++ ++++++++++++++++++++++   +  ++++++  ++++++++++++++++++++++++++++++++++++++++    ++    ++++++++++++++++++++++++++++        ",
    };
    EXPECT_EQ(linesOf(generator), expected);

    // The main generator goes on from where the level left it.
    TestGenerator again(53);
    again.setLevel(3, 1, 4);
    again.generate(-1, -1);
    // Both generators have now made two levels from the same seed, one of them with its first
    // level read in between, and must agree. The second level differs from the first because
    // generate does not return to the start of the sequence.
    again.generate(-1, -1);
    generator.generate(-1, -1);
    EXPECT_EQ(linesOf(again), linesOf(generator));
    EXPECT_NE(linesOf(again), expected);
}

} // namespace
