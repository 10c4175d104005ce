/*
 * Runs the generator's placing passes one at a time on small levels drawn as text, where the cells
 * that fit are known in advance. A test typically builds a grid, gives each seed its own
 * TestGenerator, and reads the result as whole rows or as change strings of the form
 * "x,y:old>new", such as "33,8:.>#". What is seen over many seeds is collected in sets or
 * counters, so a test can show both that nothing landed elsewhere and that the expected places
 * were really reached. Where the number or order of random draws matters, ReferenceDraws replays
 * them from the same seed.
 */
#include "level/LevelGenerator.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelGeneratorTestSupport.h"

namespace {

using leveltest::changes;
using leveltest::Grid;
using leveltest::gridOf;
using leveltest::ReferenceDraws;
using leveltest::TestGenerator;
using leveltest::textOf;

TEST(LevelGeneratorHazardsTest, EnemyTableBySlotAndStage)
{
    struct Case {
        int stage;
        const char* slot2;
        const char* slot3;
        const char* slot4;
    };
    // Stages 0 to 28 each have a row. The last two rows, 29 and -1, lie just past either end of
    // that range and must give empty names instead of a neighbour's enemies.
    const Case cases[] = {
        {0, "rat", "rat", "bat"},           {1, "rat", "goblin", "bat"},       {2, "rat", "orc", "bat"},
        {3, "rat", "orc", "bat"},           {4, "goblin", "orc", "bat"},       {5, "goblin", "orc", "bat"},
        {6, "orc", "orc", "bat"},           {7, "rat", "orc", "bat"},          {8, "orc", "werewolf", "bat"},
        {9, "orc", "werewolf", "bat"},      {10, "goblin", "orc", "eye"},      {11, "rat", "werewolf", "eye"},
        {12, "orc", "werewolf", "eye"},     {13, "mummy", "mummy", "bat"},     {14, "mummy", "mummy", "eye"},
        {15, "mummy", "werewolf", "bat"},   {16, "mummy", "werewolf", "eye"},  {17, "rat", "mummy", "eye"},
        {18, "mummy", "werewolf", "bat"},   {19, "mummy", "magician", "bat"},  {20, "goblin", "orc", "bat"},
        {21, "orc", "werewolf", "bat"},     {22, "orc", "magician", "eye"},    {23, "goblin", "orc", "dragon"},
        {24, "orc", "magician", "bat"},     {25, "orc", "werewolf", "dragon"}, {26, "orc", "magician", "bat"},
        {27, "orc", "magician", "dragon"},  {28, "orc", "magician", "dragon"}, {29, "", "", ""},
        {-1, "", "", ""},
    };
    for (const Case& c : cases) {
        TestGenerator generator(1);
        // Difficulty 3 and world 1 stay fixed for all rows, so only the stage can account for a
        // different name.
        generator.setLevel(c.stage, 3, 1);
        EXPECT_EQ(generator.getEnemy(2), c.slot2) << "stage " << c.stage;
        EXPECT_EQ(generator.getEnemy(3), c.slot3) << "stage " << c.stage;
        EXPECT_EQ(generator.getEnemy(4), c.slot4) << "stage " << c.stage;
        // Only slots 2 to 4 name an enemy; the values tried here include the nearest ones on both
        // sides, 1 and 5.
        for (int slot : {-1, 0, 1, 5})
            EXPECT_EQ(generator.getEnemy(slot), "") << "stage " << c.stage << " slot " << slot;
    }
}

// One row: bricks up to column 19, a pit of `width` free cells, a brick, then
// reserved cells. Every try draws a column from 20 to 40 and the only row.
std::vector<std::string> pitRow(int width)
{
    // For width 4 this gives bricks in columns 0 to 19, free cells in 20 to 23 and the closing
    // brick in column 24. The padding keeps the row 50 cells long for every width, so the range of
    // the column draw does not move with the pit.
    std::string row = std::string(20, '+') + std::string(static_cast<std::size_t>(width), '.') + "+";
    row += std::string(50 - row.size(), ':');
    return {row};
}

// The tries replayed with the reference generator: a column in the pit asks
// the span draw and is filled when the span allows; the brick after the pit
// ends the pass with nothing; a reserved column is a failed try.
bool pitFilledByReference(std::uint32_t seed, int width)
{
    ReferenceDraws draws(seed);
    for (int attempt = 0; attempt < 125; ++attempt) {
        const int x = draws.getInt(20, 40);
        // The row draw has just one possible result here, but it still uses up an output. Without
        // the skip all later draws would be read one place too early.
        draws.skip(1);
        if (x < 20 + width) {
            // The span counts one cell more than the pit. Width 4 needs 5 and passes on either
            // draw, width 5 needs 6 and passes only on a 6, and width 6 needs 7, which is never
            // drawn. A refused span does not end the pass; the next attempt draws a new column.
            if (width + 1 <= draws.getInt(5, 6))
                return true;
        } else if (x == 20 + width) {
            return false;
        }
    }
    // All 125 attempts hit reserved cells or drew too short a span, so the pit stays open.
    return false;
}

TEST(LevelGeneratorHazardsTest, LightningFillsPitsUpToTheDrawnSpan)
{
    for (int width = 1; width <= 6; ++width) {
        int filled = 0;
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            TestGenerator generator(seed);
            std::vector<std::string> expected = pitRow(width);
            if (pitFilledByReference(seed, width))
                expected[0].replace(20, static_cast<std::size_t>(width), std::string(static_cast<std::size_t>(width), '~'));
            const std::vector<std::string> rows = textOf(generator.placeLightning(gridOf(pitRow(width))));
            EXPECT_EQ(rows, expected) << "width " << width << " seed " << seed;
            // The row comparison above would also hold if neither side ever filled a pit, so the
            // fills are counted for the checks after the seed loop.
            filled += rows != pitRow(width);
        }
        // Up to four cells always, five only on a span draw of 6, six never.
        if (width <= 5) {
            EXPECT_GT(filled, 0) << "width " << width;
        } else {
            EXPECT_EQ(filled, 0);
        }
    }
}

// Floors of bricks in every other column: a spike needs a brick under or
// over it, and so does a second spike beside it.
TEST(LevelGeneratorHazardsTest, SpikesStandOnFloorsOrHangFromCeilingsApart)
{
    // The first pattern has bricks in every column, the second only in even ones. In the second,
    // the cell beside a spike has no brick over or under it, so a pair can never form.
    for (const std::string& floor : {std::string("+"), std::string("+.")}) {
        int pairs = 0;
        for (std::uint32_t seed = 1; seed <= 30; ++seed) {
            SCOPED_TRACE(testing::Message() << "floor \"" << floor << "\" seed " << seed);
            std::vector<std::string> level(6, std::string(60, '.'));
            for (std::size_t x = 0; x < 60; ++x) {
                level[0][x] = floor[x % floor.size()];
                level[5][x] = floor[x % floor.size()];
            }
            TestGenerator generator(seed);
            Grid grid = gridOf(level);
            // Each call works on the result of the one before and goes on with the same generator,
            // so later calls must keep their distance from spikes that are already there.
            for (int call = 0; call < 6; ++call) {
                const Grid next = generator.placeSpikes(grid);
                const std::vector<std::string> placed = changes(grid, next);
                const std::vector<std::string> rows = textOf(grid);
                ASSERT_LE(placed.size(), 2u);
                bool apart = placed.empty();
                for (const std::string& change : placed) {
                    // std::stoi stops at the first character that is not a digit, so the whole
                    // change string yields the column, and the part after the comma yields the
                    // row.
                    const int x = std::stoi(change);
                    const int y = std::stoi(change.substr(change.find(',') + 1));
                    EXPECT_EQ(change.substr(change.find(':')), ":.>|");
                    // Row 1 hangs from the ceiling in row 0 and row 4 stands on the floor in row
                    // 5; the rows between touch neither.
                    EXPECT_TRUE(y == 1 || y == 4) << change;
                    EXPECT_EQ(level[static_cast<std::size_t>(y == 1 ? 0 : 5)][static_cast<std::size_t>(x)], '+')
                        << change;
                    bool clear = true;
                    // The window is 10 columns by 6 rows and is read from the grid before this
                    // call, so the two spikes of a new pair do not count against each other. Cells
                    // outside the grid read as 255, not as a spike, and so count as clear.
                    for (int yy = y - 3; yy <= y + 2; ++yy)
                        for (int xx = x - 5; xx <= x + 4; ++xx)
                            clear = clear && zel::LevelGenerator::getCell(grid, xx, yy) != '|';
                    // One clear window is enough for the call. The window of a second spike at x +
                    // 1 reaches to x + 5, one column further than the first one's, and may
                    // therefore touch an older spike.
                    apart = apart || clear;
                }
                EXPECT_TRUE(apart);
                pairs += placed.size() == 2;
                grid = next;
            }
        }
        if (floor == "+") {
            EXPECT_GT(pairs, 0);
        } else {
            EXPECT_EQ(pairs, 0);
        }
    }
}

// Objects in their places: a "#" only between a floor and a ceiling brick, a
// "p" on a brick, a flyer in a free area of 21 x 3 cells; none left of column
// 20 or right of column W - 10.
TEST(LevelGeneratorHazardsTest, BlocksItemsAndFlyersTakeOnlyFittingCells)
{
    std::vector<std::string> level(10, std::string(60, '.'));
    level[9] = std::string(60, '+');
    level[7] = std::string(60, '+');
    level[8] = std::string(60, '+');
    // Three gaps of the same shape lie between the brick rows 7 and 9. Only column 33 is inside
    // the allowed range; columns 5 and 55 fit a block just as well and must be refused for their
    // position alone.
    level[8][33] = '.';
    level[8][5] = '.';
    level[8][55] = '.';
    const Grid before = gridOf(level);
    std::set<std::string> blocks;
    std::set<std::string> items;
    std::set<int> flyerColumns;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        TestGenerator generator(seed);
        // All three passes start from the untouched grid, so a block placed here cannot take a
        // cell from the item or the flyer.
        for (const std::string& change : changes(before, generator.placeBlock(before)))
            blocks.insert(change);
        for (const std::string& change : changes(before, generator.placeItem(before))) {
            const int x = std::stoi(change);
            const int y = std::stoi(change.substr(change.find(',') + 1));
            EXPECT_EQ(change.substr(change.find(':')), ":.>p");
            EXPECT_EQ(level[static_cast<std::size_t>(y + 1)][static_cast<std::size_t>(x)], '+') << change;
            items.insert(change);
        }
        for (const std::string& change : changes(before, generator.placeFlyer(before))) {
            // Rows 0 to 6 are free. An area three rows high with the flyer in its middle row
            // therefore fits only for rows 1 to 5.
            EXPECT_TRUE(change.find(",1:.>4") != std::string::npos || change.find(",5:.>4") != std::string::npos ||
                        change.find(",2:.>4") != std::string::npos || change.find(",3:.>4") != std::string::npos ||
                        change.find(",4:.>4") != std::string::npos)
                << change;
            flyerColumns.insert(std::stoi(change));
        }
    }
    // Comparing the whole set shows that the gap in column 33 was found at least once and that no
    // other cell was ever used.
    EXPECT_EQ(blocks, std::set<std::string>{"33,8:.>#"});
    EXPECT_FALSE(items.empty());
    for (const std::string& item : items) {
        EXPECT_GE(std::stoi(item), 20);
        EXPECT_LE(std::stoi(item), 50);
    }
    ASSERT_FALSE(flyerColumns.empty());
    EXPECT_GE(*flyerColumns.begin(), 20);
    // The limit is 49 and not 50 because of the area's width: with ten cells on each side, a flyer
    // in column 50 would need column 60, and the last column is 59.
    EXPECT_LE(*flyerColumns.rbegin(), 49);
}

// A one-brick step on flat ground: a ledge goes into either corner beside the
// step, and grows outwards along the ground, never onto the step.
TEST(LevelGeneratorHazardsTest, LedgesFillTheCornerBesideAStepAndGrowAlongTheGround)
{
    std::vector<std::string> level(9, std::string(60, '.'));
    // The step covers columns 25 to 30 in row 7, on the ground in row 8, so its two corners are
    // the cells in columns 24 and 31.
    level[7].replace(25, 6, "++++++");
    level[8] = std::string(60, '+');
    const Grid before = gridOf(level);
    std::set<std::string> ledges;
    std::set<std::string> grown;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        TestGenerator generator(seed);
        const Grid withLedge = generator.placeLedge(before);
        const std::vector<std::string> placed = changes(before, withLedge);
        ledges.insert(placed.begin(), placed.end());
        Grid grid = withLedge;
        for (int step = 0; step < 3; ++step)
            grid = generator.growLedge(grid);
        // Growth is measured against the grid that already has its ledge, so the corner cells
        // themselves do not appear in this set and the column test below can exclude them.
        const std::vector<std::string> growth = changes(withLedge, grid);
        grown.insert(growth.begin(), growth.end());
    }
    EXPECT_EQ(ledges, (std::set<std::string>{"24,7:.>-", "31,7:.>-"}));
    EXPECT_FALSE(grown.empty());
    for (const std::string& cell : grown) {
        const int x = std::stoi(cell);
        EXPECT_TRUE(x < 24 || x > 31) << cell;
        EXPECT_EQ(cell.substr(cell.find(',')), ",7:.>-");
    }
}

TEST(LevelGeneratorHazardsTest, GroundFlyersNeedAWideFreeAreaOverARunOfBricksOrRope)
{
    std::vector<std::string> flat(10, std::string(60, '.'));
    // The rope row is the surface here, with the bricks beneath it in row 9. A flyer belongs two
    // rows above the rope, in row 6, which leaves row 7 free under it.
    flat[8] = std::string(60, '_');
    flat[9] = std::string(60, '+');
    int placed = 0;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        TestGenerator generator(seed);
        const std::vector<std::string> found = changes(gridOf(flat), generator.placeGroundFlyer(gridOf(flat)));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].substr(found[0].find(',')), ",6:.>4");
        ++placed;
    }
    EXPECT_EQ(placed, 20);

    // Pillars every five columns leave no 9-cell free row: every try fails
    // after its position draws.
    std::vector<std::string> pillars(10, std::string(60, '.'));
    // Pillars in columns 0, 5, 10 and so on leave runs of four free cells, too short in every row.
    for (std::string& row : pillars)
        for (std::size_t x = 0; x < 60; x += 5)
            row[x] = '+';
    for (std::uint32_t seed : {2u, 20u}) {
        TestGenerator generator(seed);
        EXPECT_EQ(textOf(generator.placeGroundFlyer(gridOf(pillars))), pillars);
        ReferenceDraws reference(seed);
        // Each of the 2500 tries draws a column and a row and then fails. If a try drew anything
        // more, or the pass stopped early, the next outputs compared below would differ.
        reference.skip(2 * 2500);
        EXPECT_EQ(generator.nextOutput(), reference.next());
    }
}

TEST(LevelGeneratorHazardsTest, WalkersStandOnBricksBetweenColumn20AndWMinus10)
{
    std::vector<std::string> level(10, std::string(60, '.'));
    // The short platform in row 6 gives a second surface above the ground in row 8, so walkers can
    // be placed at different heights.
    level[6].replace(30, 5, "+++++");
    level[8] = std::string(60, '+');
    level[9] = std::string(60, '+');
    const Grid before = gridOf(level);
    std::set<char> kinds;
    for (std::uint32_t seed = 1; seed <= 80; ++seed) {
        TestGenerator generator(seed);
        for (const std::string& change : changes(before, generator.placeWalker(before))) {
            const int x = std::stoi(change);
            const int y = std::stoi(change.substr(change.find(',') + 1));
            EXPECT_GE(x, 20) << change;
            EXPECT_LE(x, 50) << change;
            EXPECT_EQ(level[static_cast<std::size_t>(y + 1)][static_cast<std::size_t>(x)], '+') << change;
            kinds.insert(change.back());
        }
    }
    // A change string ends with the new character, so this set holds the enemy kinds; both must
    // turn up within the 80 seeds.
    EXPECT_EQ(kinds, (std::set<char>{'2', '3'}));
}

// A stack is written at its foot without a test and upwards only into free
// cells, from "xxx" or "OOO" with the top one possibly swapped.
TEST(LevelGeneratorHazardsTest, StackPatternsAndALowCeiling)
{
    // Column 2 has a ceiling brick in row 0, free cells in rows 1 and 2, and a brick in row 3. A
    // stack with its foot in row 3 replaces that brick, which shows that the foot is written
    // without a test.
    const std::vector<std::string> level = {"..+..", ".....", ".....", "..+..", "+++++"};
    std::set<std::string> stacks[4];
    for (std::uint32_t seed = 1; seed <= 120; ++seed) {
        for (int size = 1; size <= 3; ++size) {
            TestGenerator generator(seed);
            const std::vector<std::string> rows = textOf(generator.placeStack(gridOf(level), 2, 3, size));
            std::string stack;
            // Reading goes from the foot upwards, so the last character of the string is the top
            // of the stack.
            for (int y = 3; y >= 3 - size + 1; --y)
                stack.push_back(rows[static_cast<std::size_t>(y)][2]);
            stacks[size].insert(stack);
        }
        // Under a ceiling in row 0 the third cell is not free: two cells.
        TestGenerator generator(seed);
        const std::vector<std::string> rows = textOf(generator.placeStack(gridOf(level), 2, 2, 3));
        EXPECT_EQ(rows[0][2], '+');
        EXPECT_NE(rows[2][2], '.');
        EXPECT_NE(rows[1][2], '.');
    }
    EXPECT_EQ(stacks[1], (std::set<std::string>{"x", "O", "&"}));
    // Only the last character may differ from the pattern: "xO" is allowed, "Ox" is not. An "o" on
    // top appears only from two cells up, so a single cell is never "o".
    EXPECT_EQ(stacks[2], (std::set<std::string>{"xx", "OO", "x&", "O&", "xo", "Oo", "xO"}));
    EXPECT_EQ(stacks[3], (std::set<std::string>{"xxx", "OOO", "xx&", "OO&", "xxo", "OOo", "xxO"}));
}

// A walking enemy on the ground with a brick beside its head on the right
// and one two columns away on the left: stacks stand on either.
TEST(LevelGeneratorHazardsTest, StacksStandBesideWalkingEnemies)
{
    std::vector<std::string> level(10, std::string(40, '.'));
    // The enemy stands in column 30 of row 7. These bricks in row 6 are the supports: column 31 is
    // one step to its right, column 28 two steps to its left.
    level[6][28] = '+';
    level[6][31] = '+';
    level[7][30] = '2';
    level[8] = std::string(40, '+');
    level[9] = std::string(40, '+');
    const Grid before = gridOf(level);
    std::set<int> columns;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        TestGenerator generator(seed);
        const Grid after = generator.placeStacks(before, 8);
        for (const std::string& change : changes(before, after)) {
            const int x = std::stoi(change);
            const int y = std::stoi(change.substr(change.find(',') + 1));
            EXPECT_TRUE(x == 28 || x == 31) << change;
            // The foot of a stack rests on a brick in row 6, so it lies in row 5 and the other
            // cells lie above it.
            EXPECT_LE(y, 5) << change;
            EXPECT_NE(std::string("xOo&").find(change.back()), std::string::npos) << change;
            columns.insert(x);
        }
    }
    EXPECT_EQ(columns, (std::set<int>{28, 31}));

    // No count, no draws.
    TestGenerator generator(9);
    EXPECT_EQ(textOf(generator.placeStacks(before, 0)), level);
    EXPECT_EQ(textOf(generator.placeStacks(before, -2)), level);
    // The generator must still give the first output of its seed, which shows that neither call
    // above used a draw.
    EXPECT_EQ(generator.nextOutput(), ReferenceDraws(9).next());
}

} // namespace
