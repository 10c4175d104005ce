// The single-cell passes that finish a level: lightning, spikes, objects,
// ledges, flyers, walkers and stacks, and the enemy of each slot by stage.
#include "level/LevelGenerator.h"

#include <algorithm>
#include <utility>

namespace zel {
namespace {

// The enemies of slots 2, 3 and 4, by stage.
const char* const* enemiesOfStage(int stage)
{
    // The columns belong to slots 2, 3 and 4 in that order, which getEnemy relies on when it
    // subtracts 2 from the slot.
    static const char* const table[][3] = {
        {"rat", "rat", "bat"},           {"rat", "goblin", "bat"},       {"rat", "orc", "bat"},
        {"goblin", "orc", "bat"},        {"orc", "orc", "bat"},          {"orc", "werewolf", "bat"},
        {"goblin", "orc", "eye"},        {"rat", "werewolf", "eye"},     {"orc", "werewolf", "eye"},
        {"mummy", "mummy", "bat"},       {"mummy", "mummy", "eye"},      {"mummy", "werewolf", "bat"},
        {"mummy", "werewolf", "eye"},    {"rat", "mummy", "eye"},        {"mummy", "magician", "bat"},
        {"orc", "magician", "eye"},      {"goblin", "orc", "dragon"},    {"orc", "magician", "bat"},
        {"orc", "werewolf", "dragon"},   {"orc", "magician", "dragon"},
    };
    // Stages share table rows through this index: stage 6 gives row 4, so its enemies are orc, orc
    // and bat. Each entry must be an existing row of the table, since only the stage is checked,
    // not the row.
    static const int rowOfStage[] = {0, 1, 2,  2,  3,  3,  4,  2,  5,  5,  6,  7,  8,  9,  10,
                                     11, 12, 13, 11, 14, 3, 5, 15, 16, 17, 18, 17, 19, 19};
    if (stage < 0 || stage >= static_cast<int>(sizeof rowOfStage / sizeof rowOfStage[0]))
        return nullptr;
    return table[rowOfStage[stage]];
}

constexpr int lightningTries = 125;
constexpr int spikeTries = 30;
constexpr int blockTries = 50;
constexpr int itemTries = 20;
constexpr int ledgeTries = 100;
constexpr int ledgeGrowthTries = 75;
constexpr int flyerTries = 25;
constexpr int groundFlyerTries = 2500;
constexpr int walkerTries = 20;
constexpr int stackTriesPerObject = 500;
// Lightning scans stop this many columns from either end.
constexpr int lightningMargin = 15;

bool isBrickOrRope(int cell)
{
    return cell == '+' || cell == '_';
}

} // namespace

// The attempt works on the grid itself and nothing is rolled back, so it must finish its checks
// before its first write. It may draw from random too, which makes the positions of later tries
// depend on what earlier ones found. The template's body is in this source file, so only code here
// can instantiate it.
template <class Attempt>
LevelGenerator::Grid LevelGenerator::tryPositions(Grid grid, int tries, Attempt attempt)
{
    lastX = -1;
    lastY = -1;
    for (int i = 0; i < tries; ++i) {
        const int x = random.getInt(20, grid.width - 10);
        const int y = random.getInt(0, grid.height - 1);
        if (attempt(grid, x, y))
            break;
    }
    return grid;
}

String LevelGenerator::getEnemy(int slot) const
{
    const char* const* enemies = enemiesOfStage(stage);
    // The null check must stay ahead of the indexing, because a stage without an entry has no row
    // to read from.
    if (enemies == nullptr || slot < 2 || slot > 4)
        return String("");
    return String(enemies[slot - 2]);
}

LevelGenerator::Grid LevelGenerator::placeLightning(Grid grid)
{
    const int W = grid.width;
    return tryPositions(std::move(grid), lightningTries, [this, W](Grid& g, int x, int y) {
        // From the drawn cell the scan runs left and then right over free cells. Both ends must be
        // bricks; a scan that stops at the margin on a free cell fails the test that follows.
        int xl = x;
        if (x > lightningMargin)
            while (xl > lightningMargin && isFree(g, xl, y))
                --xl;
        if (getCell(g, xl, y) != '+')
            return false;
        int xr = x;
        if (x < W - lightningMargin)
            while (xr < W - lightningMargin && isFree(g, xr, y))
                ++xr;
        // The limit is drawn only when both walls exist. Walls in columns 30 and 35 always pass
        // and give four cells, 31 to 34; a distance of 6 passes only when 6 is drawn, and 7 never
        // does.
        if (getCell(g, xr, y) != '+' || xr - xl > random.getInt(5, 6))
            return false;
        // A brick drawn itself gives an empty span: the pass ends with nothing.
        for (int cx = xl + 1; cx < xr; ++cx)
            setCell(g, cx, y, '~');
        return true;
    });
}

LevelGenerator::Grid LevelGenerator::placeSpikes(Grid grid)
{
    return tryPositions(std::move(grid), spikeTries, [this](Grid& g, int x, int y) {
        const auto onFloorOrCeiling = [&g](int cx, int cy) {
            return isFree(g, cx, cy) && (getCell(g, cx, cy + 1) == '+' || getCell(g, cx, cy - 1) == '+');
        };
        if (!onFloorOrCeiling(x, y))
            return false;
        // The window is lopsided, five columns to the left but four to the right, three rows up
        // but two down. A spike in column x - 5 therefore blocks this one, while one in column x +
        // 5 does not.
        for (int yy = y - 3; yy <= y + 2; ++yy)
            for (int xx = x - 5; xx <= x + 4; ++xx)
                if (getCell(g, xx, yy) == '|')
                    return false;
        setCell(g, x, y, '|');
        if (random.getBool()) {
            // The second spike needs its own floor or ceiling but skips the spacing test, which
            // the spike just written would always fail.
            const int x2 = random.getBool() ? x - 1 : x + 1;
            if (onFloorOrCeiling(x2, y))
                setCell(g, x2, y, '|');
        }
        return true;
    });
}

LevelGenerator::Grid LevelGenerator::placeBlock(Grid grid)
{
    return tryPositions(std::move(grid), blockTries, [](Grid& g, int x, int y) {
        // Bricks directly above and below mean that a block only goes into a passage one row high.
        if (!isFree(g, x, y) || getCell(g, x, y + 1) != '+' || getCell(g, x, y - 1) != '+')
            return false;
        setCell(g, x, y, '#');
        return true;
    });
}

LevelGenerator::Grid LevelGenerator::placeItem(Grid grid)
{
    return tryPositions(std::move(grid), itemTries, [](Grid& g, int x, int y) {
        if (!isFree(g, x, y) || getCell(g, x, y + 1) != '+')
            return false;
        setCell(g, x, y, 'p');
        return true;
    });
}

LevelGenerator::Grid LevelGenerator::placeLedge(Grid grid)
{
    return tryPositions(std::move(grid), ledgeTries, [this](Grid& g, int x, int y) {
        if (!isFree(g, x, y) || getCell(g, x, y + 1) != '+' || !isAreaFree(g, x - 1, y - 1, x + 1, y - 1))
            return false;
        // The corner between the ground and a one-brick step on either side.
        const int step = random.getBool() ? -1 : 1;
        // Only the drawn side is tested, so a corner on the other side still costs the try. The
        // free row above, checked earlier, is what limits the step to one brick.
        if (getCell(g, x + step, y) != '+' || getCell(g, x + step, y + 1) != '+' ||
            getCell(g, x - step, y + 1) != '+')
            return false;
        setCell(g, x, y, '-');
        return true;
    });
}

// Each successful call adds one cell beside an existing '-', so repeated calls lengthen a ledge.
// The '-' steps that placeIsland writes are starting points as well.
LevelGenerator::Grid LevelGenerator::growLedge(Grid grid)
{
    return tryPositions(std::move(grid), ledgeGrowthTries, [this](Grid& g, int x, int y) {
        if (getCell(g, x, y) != '-')
            return false;
        const int s = random.getBool() ? -1 : 1;
        // The floor must reach one column past the new cell and the row above must be free over
        // both columns, so a ledge does not grow up to the edge of its floor.
        if (getCell(g, x + s, y + 1) != '+' || getCell(g, x + 2 * s, y + 1) != '+' || !isFree(g, x + 2 * s, y - 1) ||
            !isFree(g, x + s, y - 1) || !isFree(g, x + s, y))
            return false;
        setCell(g, x + s, y, '-');
        return true;
    });
}

LevelGenerator::Grid LevelGenerator::placeFlyer(Grid grid)
{
    return tryPositions(std::move(grid), flyerTries, [](Grid& g, int x, int y) {
        // A flyer needs a free box of 21 columns by 3 rows. As nothing outside the grid is free,
        // this also rules out the top and bottom rows.
        if (!isAreaFree(g, x - 10, y - 1, x + 10, y + 1))
            return false;
        setCell(g, x, y, '4');
        return true;
    });
}

LevelGenerator::Grid LevelGenerator::placeGroundFlyer(Grid grid)
{
    return tryPositions(std::move(grid), groundFlyerTries, [this](Grid& g, int x, int y) {
        if (!isAreaFree(g, x - 4, y - 1, x + 4, y + 1))
            return false;
        // The box covered rows up to y + 1, so the descent starts at y + 2 and stops at the first
        // row that is not free over all nine columns, at the latest below the grid. Here y is the
        // lambda's own copy, so tryPositions is not affected.
        y += 2;
        while (isAreaFree(g, x - 4, y, x + 4, y))
            ++y;
        const int leftMost = random.getInt(1, 3);
        const int a = random.getInt(1, leftMost);
        const int rightMost = random.getInt(1, 3);
        const int b = random.getInt(1, rightMost);
        // Both a and b are at least 1, so columns x - 1 and x are always tested: a = 2 and b = 1
        // test x - 2 to x. The nested draws make narrow supports more frequent. A descent that
        // left the grid fails here, because outside is neither a brick nor a rope.
        for (int cx = x - a; cx <= x + b - 1; ++cx)
            if (!isBrickOrRope(getCell(g, cx, y)))
                return false;
        // Two rows above the ground, with one empty row under it.
        setCell(g, x, y - 2, '4');
        return true;
    });
}

LevelGenerator::Grid LevelGenerator::placeWalker(Grid grid)
{
    lastX = -1;
    lastY = -1;
    for (int attempt = 0; attempt < walkerTries; ++attempt) {
        const int x = random.getInt(20, grid.width - 10);
        const int above = random.getInt(3, 5);
        // The row is only a starting point that findSlot moves to a place to stand. With a height
        // of 10 and above = 3 it is drawn from 0 to 7. The slot found may still be unusable, hence
        // the test that follows.
        const int y = findSlot(grid, x, random.getInt(0, grid.height - above));
        if (!isFree(grid, x, y) || getCell(grid, x, y + 1) != '+')
            continue;
        setCell(grid, x, y, random.getBool() ? '2' : '3');
        return grid;
    }
    return grid;
}

// The caller must have checked (x, y), because the bottom object is written without a test. The
// stack grows upward from there and ends early at the first cell that is not free, so it can be
// lower than size.
LevelGenerator::Grid LevelGenerator::placeStack(Grid grid, int x, int y, int size)
{
    char pattern[] = "xxx";
    if (random.getBool())
        pattern[0] = pattern[1] = pattern[2] = 'O';
    if (size == 1) {
        if (random.getBool())
            pattern[0] = '&';
    } else if (size == 2 || size == 3) {
        // The draw decides the top object only, and the wider range makes a special top rarer:
        // four of ten values for size 2, four of seven for size 3. Any other value leaves the
        // pattern's own character.
        const int r = size == 2 ? random.getInt(0, 9) : random.getInt(0, 6);
        char& top = pattern[size - 1];
        if (r <= 1)
            top = '&';
        else if (r == 2)
            top = 'o';
        else if (r == 3)
            top = 'O';
    }
    setCell(grid, x, y, pattern[0]);
    // The pattern has three characters, so the height is capped at 3 whatever size says.
    for (int i = 1; i < std::min(size, 3); ++i) {
        --y;
        if (!isFree(grid, x, y))
            break;
        setCell(grid, x, y, pattern[i]);
    }
    return grid;
}

// Stacks are placed only near a '2' or '3' already on the map, so this pass has to follow those
// that write the walking enemies.
LevelGenerator::Grid LevelGenerator::placeStacks(Grid grid, int count)
{
    if (count <= 0)
        return grid;
    const int W = grid.width;
    // Fixed before the loop, because count drops with every stack and would shrink the budget.
    const int tries = stackTriesPerObject * count;
    for (int attempt = 0; attempt < tries && count > 0; ++attempt) {
        const int x = random.getInt(10, W - 10);
        const int y = random.getInt(2, grid.height - 1);
        const int enemy = getCell(grid, x, y);
        if (enemy != '2' && enemy != '3')
            continue;
        const int s = random.getBool() ? -1 : 1;

        // Climb beside the walking enemy to the first brick a stack can stand on.
        for (int k = 1; k <= 4 && y - k > 0; ++k) {
            // For an enemy at (40, 8) and s = 1, a free row 7 sends the climb on to row 6. A brick
            // at (41, 6) with (41, 5) free then puts the stack's bottom at (41, 5). As yy stays at
            // 1 or more, top is never above the grid.
            const int yy = y - k;
            const int top = yy - 1;
            if (!isFree(grid, x, yy))
                break;
            int standX;
            if (isFree(grid, x + s, yy)) {
                if (getCell(grid, x + 2 * s, yy) == '+') {
                    if (!isFree(grid, x + 2 * s, top))
                        break;
                    standX = x + 2 * s;
                } else if (isFree(grid, x + 2 * s, yy)) {
                    continue;
                } else {
                    break;
                }
            } else if (getCell(grid, x + s, yy) == '+' && isFree(grid, x + s, top)) {
                standX = x + s;
            } else {
                break;
            }
            // Draws of 4 and 5 count as 2, so three of the five values give a stack of two.
            int size = random.getInt(1, 5);
            if (size >= 4)
                size = 2;
            grid = placeStack(std::move(grid), standX, top, size);
            // The requested size is subtracted even if the stack came out lower. Count may fall
            // below zero, as when a stack of 3 answers a count of 1, and the loop ends all the
            // same.
            count -= size;
            break;
        }
    }
    return grid;
}

} // namespace zel
