// Islands, junctions and hills: the structure the island cycles raise above
// the ground. A failed attempt leaves nothing behind.
#include "level/LevelGenerator.h"

#include <algorithm>

namespace zel {
namespace {

constexpr int islandAttempts = 10;
constexpr int junctionAttempts = 20;
// Junctions keep out of this many columns at either end of the level.
constexpr int junctionMargin = 14;

} // namespace

// An island is a step at (x, y) and a ledge one row higher that runs away from it, with one open
// column between them. On success lastX and lastY name the ledge's far end, a brick from which
// extendPlatform can start.
LevelGenerator::Grid LevelGenerator::placeIsland(Grid grid)
{
    lastX = -1;
    lastY = -1;
    const int W = grid.width;
    const int H = grid.height;

    for (int attempt = 0; attempt < islandAttempts; ++attempt) {
        // The value can only be 0 and is dropped; the call belongs to the sequence of draws that
        // fixes the level.
        random.getInt(0, 0);
        const int x = random.getInt(10, W - 10);
        const int y = findSlot(grid, x, random.getInt(0, H - 1));

        // Testing for exactly 0 is stricter than isFree, which accepts values up to 9.
        if (getCell(grid, x, y) != 0 || getCell(grid, x, y + 1) != '+')
            continue;
        report("Empty slot found for island");
        if (getCell(grid, x - 1, y) != 0 || getCell(grid, x + 1, y) != 0)
            continue;
        report("No obstacles near the empty slot");
        if (getCell(grid, x - 1, y + 1) != '+' || getCell(grid, x + 1, y + 1) != '+' ||
            !isAreaFree(grid, x - 1, y - 1, x + 1, y - 1))
            continue;
        report("Below the empty slot are walls");
        const float f = random.getFloat(0.0f, 1.0f);
        const int step = f < ledgeProbability ? '-' : '+';

        // The ledge lies one row above the step, two columns beside it. Its
        // free areas never reach the step's column, so the step is written
        // last, once the ledge has a brick: a failed attempt leaves nothing.
        bool placed = false;
        int xs;
        if (random.getBool()) {
            const int maxLength = random.getInt(8, 16);
            const int minLength = random.getInt(1, 4);
            int length = random.getInt(minLength, maxLength);
            report("Building island");
            xs = x - 2;
            if (xs <= 2)
                continue;
            // The area looks two columns ahead and never back, so the brick just written does not
            // stop the next one. With x = 30 and length = 3 the ledge takes columns 28, 27 and 26,
            // and lastX ends at 26.
            for (int cx = xs; cx > 2 && length > 0 && isAreaFree(grid, cx - 2, y - 2, cx, y); --cx, --length) {
                setCell(grid, cx, y - 1, '+');
                lastX = cx;
                lastY = y - 1;
                placed = true;
            }
        } else {
            const int longest = random.getInt(8, 12);
            int length = random.getInt(1, longest);
            report("Building island");
            xs = x + 2;
            if (xs >= W - 2)
                continue;
            for (int cx = xs; cx < W - 2 && length > 0 && isAreaFree(grid, cx, y - 2, cx + 2, y); ++cx, --length) {
                setCell(grid, cx, y - 1, '+');
                lastX = cx;
                lastY = y - 1;
                placed = true;
            }
        }
        if (!placed)
            continue;
        setCell(grid, x, y, step);
        // This mark over the brick nearest the step is not free, so it stops the span search in
        // extendPlatform one column short. For a ledge in columns 24 to 28 the hill's span ends at
        // 27 and its layers stay off column 28.
        setCell(grid, xs, y - 2, reservedBlank);
        return grid;
    }
    report("No island location found");
    return grid;
}

// A junction continues the top of a wall outward from its edge: an optional gap, a special
// stretch, an optional gap, then bricks. The grid is first written after the area test, so each
// way out before that leaves it unchanged.
LevelGenerator::Grid LevelGenerator::placeJunction(Grid grid)
{
    lastX = -1;
    lastY = -1;
    const int W = grid.width;
    const int H = grid.height;

    for (int attempt = 0; attempt < junctionAttempts; ++attempt) {
        const int dir = random.getInt(1, 2) == 2 ? 1 : -1;
        int x = random.getInt(10, W - 10);
        int y = random.getInt(0, H - 1);

        // Find the top of a wall and walk along it to its edge.
        if (getCell(grid, x, y) == '+') {
            // The loop stops on the first cell above the wall, and the step back down returns to
            // its top brick.
            while (y > 1 && getCell(grid, x, y) == '+')
                --y;
            ++y;
        } else {
            ++y;
            while (getCell(grid, x, y) == 0 && y < H - 1)
                ++y;
        }
        // Afterwards x is the first column past the edge and xb the last one on the wall. For a
        // top in row 8 that reaches column 35 and dir = 1, x is 36 and xb is 35.
        while (getCell(grid, x, y) == '+' && x > 10 && x < W - 10)
            x += dir;
        const int xb = x - dir;
        const int startY = y;
        // The edge column may rise higher than the row walked along, so y moves up to that
        // column's own top and the junction starts level with it.
        while (getCell(grid, xb, y) == '+' && y > 1)
            --y;
        if (y != startY)
            ++y;
        report("Empty slot found for junction");

        const int m = random.getInt(20, 40);
        const int l0 = random.getInt(1, m);
        int length = l0 + 1;

        const int end = x + (l0 + 2) * dir;
        // Coming too close to either end finishes the whole pass, while a blocked area further
        // down only moves on to the next attempt.
        if (x <= junctionMargin || end <= junctionMargin || x >= W - junctionMargin || end >= W - junctionMargin)
            return grid;

        int kind = random.getInt(1, 5);
        // Kind 4 needs two end pieces, a middle and a brick after them, so four cells are its
        // minimum.
        if (length <= 3 && kind == 4)
            length = 4;

        if (getCell(grid, x, y) != 0 || !isAreaFree(grid, x, y - 1, x + (length + 2) * dir, y + 1))
            continue;
        report("There is sufficient space for junction");

        // The special stretch takes between a third and two thirds of length - 2, so length = 20
        // gives 6 to 12. Even with both gaps or the later additions at least one cell is left for
        // a brick, which is why a finished junction always sets lastX and lastY.
        int special = random.getInt((length - 2) / 3, (2 * (length - 2)) / 3);
        bool leadingGap = false;
        if (special > 8 && random.getInt(0, 2) != 0) {
            special += 2;
            kind = 6;
            random.getInt(0, 2);
        } else if (kind != 4) {
            leadingGap = random.getInt(0, 2) != 0;
        }
        bool middleGap = leadingGap;
        // A very short stretch is raised to 3 for kind 4, enough for both end pieces and one
        // middle. With no stretch at all the second gap is dropped, as there would be nothing for
        // it to separate.
        if (special <= 2) {
            if (kind == 4 || kind == 6)
                special = 3;
            else if (special <= 0)
                middleGap = false;
        }
        if (length <= 1) {
            special = 0;
            middleGap = false;
        }

        int character = 'w';
        switch (kind) {
        case 1:
            character = 's';
            break;
        case 2:
            // All bricks.
            special = 0;
            middleGap = false;
            break;
        case 3:
            character = 'G';
            special = std::min(special, 6);
            break;
        case 4:
            character = '_';
            break;
        case 6:
            character = '\'';
            break;
        default:
            break;
        }
        // From here cx and left move together, so the parts add up to length. With x = 36, dir =
        // 1, length = 10, special = 3 and both gaps, column 36 is blank, 37 to 39 are special, 40
        // is blank and 41 to 45 are bricks.
        int cx = x;
        int left = length;
        if (leadingGap) {
            setCell(grid, cx, y, reservedBlank);
            cx += dir;
            --left;
        }
        for (int i = 0; i < special; ++i, cx += dir, --left) {
            int cell = character;
            if (i == 0)
                setCell(grid, cx, y - 1, reservedBlank);
            // Cells are laid in direction dir, so the end pieces swap when it is -1. The leftmost
            // piece is a backslash and the rightmost a slash either way, as in the bridges of
            // buildGround.
            if (kind == 4 && i == 0)
                cell = dir == 1 ? '\\' : '/';
            else if (kind == 4 && i == special - 1)
                cell = dir == 1 ? '/' : '\\';
            else if (kind == 6 && i == special - 2)
                cell = 'h';
            setCell(grid, cx, y, cell);
        }
        if (middleGap) {
            setCell(grid, cx, y, reservedBlank);
            cx += dir;
            --left;
        }
        for (int i = 0; i < left; ++i, cx += dir) {
            if (i == 0)
                setCell(grid, cx, y - 1, reservedBlank);
            setCell(grid, cx, y, '+');
            lastX = cx;
            lastY = y;
        }
        return grid;
    }
    return grid;
}

// A hill is a stack of ever narrower layers on the platform around (x0, y0). A negative position
// returns before the first draw, so a pass that placed nothing costs no random values here.
LevelGenerator::Grid LevelGenerator::extendPlatform(Grid grid, int x0, int y0)
{
    if (x0 < 0 || y0 < 0)
        return grid;
    const int most = random.getInt(1, 6);
    int levels = random.getInt(0, most);
    if (levels == 0)
        return grid;
    const int W = grid.width;

    // The platform's span: it may end on the first cell beyond the bricks.
    int left = x0;
    // A cell is passed only if it is a brick with two free rows above it and its neighbours.
    // Bricks in 20 to 24 under open air give left = 19 and right = 25.
    while (getCell(grid, left, y0) == '+' && isAreaFree(grid, left - 1, y0 - 2, left + 1, y0 - 1) && left - 1 != -1)
        --left;
    int right = x0;
    while (getCell(grid, right, y0) == '+' && isAreaFree(grid, right - 1, y0 - 2, right + 1, y0 - 1) &&
           right + 1 != W)
        ++right;
    report(String("Trying to extend from ") + left + " to " + right + " in line " + y0);

    // A reserved cell above an end makes that side a 45-degree slope.
    const bool leftFlag = getCell(grid, left, y0 - 1) == reservedBlank;
    const int leftBase = leftFlag ? left : 0;
    const bool rightFlag = getCell(grid, right, y0 - 1) == reservedBlank;
    const int rightBase = rightFlag ? right : W;

    if (right - left < random.getInt(2, 4)) {
        report("Too small");
        return grid;
    }

    for (int k = 1;; ++k) {
        const int newRow = y0 - k;
        const int row = newRow + 1;
        const int minX = leftBase + k;
        const int maxX = rightBase - k;
        if (leftFlag)
            ++left;
        if (rightFlag)
            --right;

        if (k == 1) {
            if (!leftFlag) {
                // Only the first layer may reach past the platform. The coin is tossed last, so a
                // value is drawn only where there is room, and the inner test stops the layer
                // before it closes the gap to a neighbouring brick.
                while (isAreaFree(grid, left - 1, newRow - 1, left, newRow) && left > 8 && random.getBool()) {
                    if (isFree(grid, left, row) && getCell(grid, left - 1, row) == '+')
                        break;
                    --left;
                }
            }
            if (!rightFlag) {
                while (isAreaFree(grid, right, newRow - 1, right + 1, newRow) && right < W - 8 && random.getBool()) {
                    if (isFree(grid, right, row) && getCell(grid, right + 1, row) == '+')
                        break;
                    ++right;
                }
            }
        }

        const int a = random.getInt(left, right);
        const int b = random.getInt(left, right);
        // The two draws are the layer's ends in either order: 27 and 22 give bricks 22 to 27. If
        // the margins push lo past hi, nothing is written and the width test below ends the hill.
        int lo = std::max(std::min(a, b), minX);
        int hi = std::min(std::max(a, b), maxX);
        // Only one margin is enforced per layer, the left one first.
        if (lo <= 14)
            lo = 15;
        else if (hi >= W - 14)
            hi = W - 15;
        for (int x = lo; x <= hi; ++x)
            setCell(grid, x, newRow, '+');

        // The next layer has to fit one column inside this one on both sides, which makes the
        // flanks climbable steps. After 22 to 27 the range is 23 to 26, a difference of 3, which
        // goes on unless 4 is drawn.
        left = lo + 1;
        right = hi - 1;
        if (right - left < random.getInt(2, 4))
            break;
        --levels;
        // The next layer needs its own row and one more free above it. Rows outside the grid are
        // not free, so a layer in row 1 is the last.
        if (!isAreaFree(grid, left, newRow - 2, right, newRow - 1) || levels == 0)
            break;
    }
    return grid;
}

} // namespace zel
