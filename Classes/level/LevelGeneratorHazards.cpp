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
    static const char* const table[][3] = {
        {"rat", "rat", "bat"},           {"rat", "goblin", "bat"},       {"rat", "orc", "bat"},
        {"goblin", "orc", "bat"},        {"orc", "orc", "bat"},          {"orc", "werewolf", "bat"},
        {"goblin", "orc", "eye"},        {"rat", "werewolf", "eye"},     {"orc", "werewolf", "eye"},
        {"mummy", "mummy", "bat"},       {"mummy", "mummy", "eye"},      {"mummy", "werewolf", "bat"},
        {"mummy", "werewolf", "eye"},    {"rat", "mummy", "eye"},        {"mummy", "magician", "bat"},
        {"orc", "magician", "eye"},      {"goblin", "orc", "dragon"},    {"orc", "magician", "bat"},
        {"orc", "werewolf", "dragon"},   {"orc", "magician", "dragon"},
    };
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

String LevelGenerator::getEnemy(int slot) const
{
    const char* const* enemies = enemiesOfStage(stage);
    if (enemies == nullptr || slot < 2 || slot > 4)
        return String("");
    return String(enemies[slot - 2]);
}

LevelGenerator::Grid LevelGenerator::placeLightning(Grid grid)
{
    lastX = -1;
    lastY = -1;
    const int W = grid.width;
    for (int attempt = 0; attempt < lightningTries; ++attempt) {
        const int x = random.getInt(20, W - 10);
        const int y = random.getInt(0, grid.height - 1);
        int xl = x;
        if (x > lightningMargin)
            while (xl > lightningMargin && isFree(grid, xl, y))
                --xl;
        if (getCell(grid, xl, y) != '+')
            continue;
        int xr = x;
        if (x < W - lightningMargin)
            while (xr < W - lightningMargin && isFree(grid, xr, y))
                ++xr;
        if (getCell(grid, xr, y) != '+')
            continue;
        if (xr - xl > random.getInt(5, 6))
            continue;
        // A brick drawn itself gives an empty span: the pass ends with nothing.
        for (int cx = xl + 1; cx < xr; ++cx)
            setCell(grid, cx, y, '~');
        return grid;
    }
    return grid;
}

LevelGenerator::Grid LevelGenerator::placeSpikes(Grid grid)
{
    lastX = -1;
    lastY = -1;
    const auto onFloorOrCeiling = [&grid](int x, int y) {
        return isFree(grid, x, y) && (getCell(grid, x, y + 1) == '+' || getCell(grid, x, y - 1) == '+');
    };
    for (int attempt = 0; attempt < spikeTries; ++attempt) {
        const int x = random.getInt(20, grid.width - 10);
        const int y = random.getInt(0, grid.height - 1);
        if (!onFloorOrCeiling(x, y))
            continue;
        bool crowded = false;
        for (int yy = y - 3; yy <= y + 2 && !crowded; ++yy)
            for (int xx = x - 5; xx <= x + 4 && !crowded; ++xx)
                crowded = getCell(grid, xx, yy) == '|';
        if (crowded)
            continue;
        setCell(grid, x, y, '|');
        if (random.getBool()) {
            const int x2 = random.getBool() ? x - 1 : x + 1;
            if (onFloorOrCeiling(x2, y))
                setCell(grid, x2, y, '|');
        }
        return grid;
    }
    return grid;
}

LevelGenerator::Grid LevelGenerator::placeBlock(Grid grid)
{
    lastX = -1;
    lastY = -1;
    for (int attempt = 0; attempt < blockTries; ++attempt) {
        const int x = random.getInt(20, grid.width - 10);
        const int y = random.getInt(0, grid.height - 1);
        if (isFree(grid, x, y) && getCell(grid, x, y + 1) == '+' && getCell(grid, x, y - 1) == '+') {
            setCell(grid, x, y, '#');
            return grid;
        }
    }
    return grid;
}

LevelGenerator::Grid LevelGenerator::placeItem(Grid grid)
{
    lastX = -1;
    lastY = -1;
    for (int attempt = 0; attempt < itemTries; ++attempt) {
        const int x = random.getInt(20, grid.width - 10);
        const int y = random.getInt(0, grid.height - 1);
        if (isFree(grid, x, y) && getCell(grid, x, y + 1) == '+') {
            setCell(grid, x, y, 'p');
            return grid;
        }
    }
    return grid;
}

LevelGenerator::Grid LevelGenerator::placeLedge(Grid grid)
{
    lastX = -1;
    lastY = -1;
    for (int attempt = 0; attempt < ledgeTries; ++attempt) {
        const int x = random.getInt(20, grid.width - 10);
        const int y = random.getInt(0, grid.height - 1);
        if (!isFree(grid, x, y) || getCell(grid, x, y + 1) != '+' || !isAreaFree(grid, x - 1, y - 1, x + 1, y - 1))
            continue;
        // The corner between the ground and a one-brick step on either side.
        const int step = random.getBool() ? -1 : 1;
        if (getCell(grid, x + step, y) != '+' || getCell(grid, x + step, y + 1) != '+' ||
            getCell(grid, x - step, y + 1) != '+')
            continue;
        setCell(grid, x, y, '-');
        return grid;
    }
    return grid;
}

LevelGenerator::Grid LevelGenerator::growLedge(Grid grid)
{
    lastX = -1;
    lastY = -1;
    for (int attempt = 0; attempt < ledgeGrowthTries; ++attempt) {
        const int x = random.getInt(20, grid.width - 10);
        const int y = random.getInt(0, grid.height - 1);
        if (getCell(grid, x, y) != '-')
            continue;
        const int s = random.getBool() ? -1 : 1;
        if (getCell(grid, x + s, y + 1) != '+' || getCell(grid, x + 2 * s, y + 1) != '+' ||
            !isFree(grid, x + 2 * s, y - 1) || !isFree(grid, x + s, y - 1) || !isFree(grid, x + s, y))
            continue;
        setCell(grid, x + s, y, '-');
        return grid;
    }
    return grid;
}

LevelGenerator::Grid LevelGenerator::placeFlyer(Grid grid)
{
    lastX = -1;
    lastY = -1;
    for (int attempt = 0; attempt < flyerTries; ++attempt) {
        const int x = random.getInt(20, grid.width - 10);
        const int y = random.getInt(0, grid.height - 1);
        if (isAreaFree(grid, x - 10, y - 1, x + 10, y + 1)) {
            setCell(grid, x, y, '4');
            return grid;
        }
    }
    return grid;
}

LevelGenerator::Grid LevelGenerator::placeGroundFlyer(Grid grid)
{
    lastX = -1;
    lastY = -1;
    for (int attempt = 0; attempt < groundFlyerTries; ++attempt) {
        const int x = random.getInt(20, grid.width - 10);
        int y = random.getInt(0, grid.height - 1);
        if (!isAreaFree(grid, x - 4, y - 1, x + 4, y + 1))
            continue;
        y += 2;
        while (isAreaFree(grid, x - 4, y, x + 4, y))
            ++y;
        const int leftMost = random.getInt(1, 3);
        const int a = random.getInt(1, leftMost);
        const int rightMost = random.getInt(1, 3);
        const int b = random.getInt(1, rightMost);
        bool standing = true;
        for (int cx = x - a; cx <= x + b - 1 && standing; ++cx)
            standing = isBrickOrRope(getCell(grid, cx, y));
        if (!standing)
            continue;
        // Two rows above the ground, with one empty row under it.
        setCell(grid, x, y - 2, '4');
        return grid;
    }
    return grid;
}

LevelGenerator::Grid LevelGenerator::placeWalker(Grid grid)
{
    lastX = -1;
    lastY = -1;
    for (int attempt = 0; attempt < walkerTries; ++attempt) {
        const int x = random.getInt(20, grid.width - 10);
        const int above = random.getInt(3, 5);
        const int y = findSlot(grid, x, random.getInt(0, grid.height - above));
        if (!isFree(grid, x, y) || getCell(grid, x, y + 1) != '+')
            continue;
        setCell(grid, x, y, random.getBool() ? '2' : '3');
        return grid;
    }
    return grid;
}

LevelGenerator::Grid LevelGenerator::placeStack(Grid grid, int x, int y, int size)
{
    char pattern[] = "xxx";
    if (random.getBool())
        pattern[0] = pattern[1] = pattern[2] = 'O';
    if (size == 1) {
        if (random.getBool())
            pattern[0] = '&';
    } else if (size == 2 || size == 3) {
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
    for (int i = 1; i < std::min(size, 3); ++i) {
        --y;
        if (!isFree(grid, x, y))
            break;
        setCell(grid, x, y, pattern[i]);
    }
    return grid;
}

LevelGenerator::Grid LevelGenerator::placeStacks(Grid grid, int count)
{
    if (count <= 0)
        return grid;
    const int W = grid.width;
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
            int size = random.getInt(1, 5);
            if (size >= 4)
                size = 2;
            grid = placeStack(std::move(grid), standX, top, size);
            count -= size;
            break;
        }
    }
    return grid;
}

} // namespace zel
