// The ground pass: border, walls, the floor with its pits and bridges, the
// start and exit marks and the ground enemies.
#include "level/LevelGenerator.h"

namespace zel {

LevelGenerator::Grid LevelGenerator::buildGround(Grid grid, bool withEnemies)
{
    const int W = grid.width;
    const int H = grid.height;

    // Thickness in rows: the ground fills rows H - h to H - 1.
    int h = levelRandom.getInt(1, (2 * H) / 3);
    int enemyCountdown = random.getInt(enemyGapMin, enemyGapMax);
    int gapLeft = 0;
    int gapKind = 0;
    bool bridged = false;
    bool gapStart = false;
    bool justLanded = false;

    for (int x = 0; x < W; ++x) {
        if (x <= 7 || x >= W - 8) {
            for (int y = 0; y < H; ++y)
                setCell(grid, x, y, reserved);
            continue;
        }
        if (x <= 9 || x >= W - 10) {
            for (int y = 0; y < H; ++y)
                setCell(grid, x, y, '+');
            continue;
        }

        const int surface = H - h;
        if (gapLeft > 0) {
            if (bridged) {
                int bridge = '_';
                if (gapKind == 1) {
                    bridge = 'G';
                } else if (gapKind == 2) {
                    bridge = 'W';
                } else if (gapKind == 3) {
                    bridge = 'S';
                } else if (gapStart) {
                    bridge = '\\';
                    gapStart = false;
                } else if (gapLeft == 1) {
                    bridge = '/';
                }
                setCell(grid, x, surface, bridge);
            }
            if (gapLeft == 1)
                justLanded = true;
            --gapLeft;
        } else {
            for (int y = surface; y < H; ++y)
                setCell(grid, x, y, '+');
        }

        // Marks and enemies stand one row above the surface; setCell skips
        // that row when it lies outside the grid, the draws are made anyway.
        const int above = H - h - 1;
        if (x == 10) {
            if (W > 10)
                setCell(grid, x, above, '1');
        } else if (x == W - 11) {
            setCell(grid, x, above, 'E');
        } else if (withEnemies) {
            --enemyCountdown;
            if (enemyCountdown <= 0) {
                enemyCountdown = random.getInt(enemyGapMin, enemyGapMax);
                const int k = random.getInt(0, 1);
                setCell(grid, x, above, k == 1 ? '2' : '3');
            }
        }

        if (gapLeft > 0)
            continue;

        const float f = levelRandom.getFloat(0.0f, 1.0f);
        bool gapConsidered = false;
        if (f <= gapProbability)
            gapConsidered = random.getInt(0, 3) == 0 && x + 10 < W - 15;
        // The column in which a gap ends takes no decision of its own.
        if (justLanded) {
            justLanded = false;
            continue;
        }
        if (gapConsidered && h > 1) {
            const int longest = random.getInt(1, 10);
            const int length = random.getInt(1, longest);
            gapStart = true;
            if (length >= 2 && length <= 4) {
                gapKind = random.getInt(1, 3);
                gapLeft = length;
                bridged = true;
            } else if (length >= 5) {
                gapKind = 0;
                gapLeft = length;
                bridged = true;
            } else {
                // One column: an open hole where the world allows holes.
                gapKind = 0;
                bridged = false;
                gapLeft = holesAllowed ? 1 : 0;
            }
            continue;
        }

        if (random.getFloat(0.0f, 1.0f) <= heightChangeProbability) {
            const int t = levelRandom.getInt(2, H / 2);
            const int target = levelRandom.getInt(1, t);
            if (target > h)
                ++h;
            else if (target < h)
                --h;
        }
    }
    return grid;
}

} // namespace zel
