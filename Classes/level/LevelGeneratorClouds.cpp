// Clouds: floating brick platforms with an elevator beside them, and the one
// teleporter cloud whose gate pairs with a gate on the ground.
#include "level/LevelGenerator.h"

#include <utility>

namespace zel {
namespace {

constexpr int elevatorAttempts = 20;
constexpr int teleporterTries = 75;

} // namespace

// All checks come before the first write, so a rejected attempt changes nothing in the grid and
// only uses up draws. With lastX and lastY back at -1, no brick of an earlier structure passes for
// a result of this pass; extendPlatform returns at once for such a position.
LevelGenerator::Grid LevelGenerator::placeElevator(Grid grid)
{
    lastX = -1;
    lastY = -1;
    const int W = grid.width;
    const int H = grid.height;

    for (int attempt = 0; attempt < elevatorAttempts; ++attempt) {
        const int cx = random.getInt(15, W - 15);
        const int cy = random.getInt(2, H - 5);
        const int t = random.getInt(7, 9);
        const int length = random.getInt(2, t);
        // The cloud covers columns x0 to x1 - 1: cx = 30 and length = 5 give bricks in 28 to 32,
        // and the shaft then runs in column 27 or 33.
        const int x0 = cx - length / 2;
        const int x1 = x0 + length;
        if (!isAreaFree(grid, x0, cy, x1 - 1, cy))
            continue;
        report("There is sufficient space for cloud");

        const int ex = random.getBool() ? x0 - 1 : x1;
        if (!isAreaFree(grid, ex - 1, cy - 2, ex + 1, cy - 1))
            continue;
        report("There is sufficient space for elevator top");

        int ground = cy;
        // The scan cannot run off the bottom, because isFree is false outside the grid. There
        // getCell gives outside instead of '+', so a shaft over an open pit is dropped below.
        while (isFree(grid, ex, ground))
            ++ground;
        const int bottom = ground - 1;
        if (getCell(grid, ex, ground) != '+') {
            report("There is no ground for elevator");
            continue;
        }
        // The shaft needs at least seven rows from cy - 2 to bottom. With cy = 5 the landing is in
        // row 3 and bottom must be row 9 or lower, which also keeps the 'v' at bottom - 1 below
        // the cloud's row.
        if (bottom - (cy - 2) <= 5) {
            report("Height not sufficient for elevator");
            continue;
        }
        if (!isAreaFree(grid, ex, cy - 2, ex, bottom)) {
            report(String("Elevator area ") + ex + ";" + (cy - 2) + " - " + ex + ";" + bottom + " is not empty");
            continue;
        }
        report("Elevator can be placed");
        for (int x = x0; x < x1; ++x)
            setCell(grid, x, cy, '+');
        for (int x = ex - 1; x <= ex + 1; ++x)
            setCell(grid, x, cy - 2, '+');
        // Keep other passes off the landing, never over a neighbouring brick.
        const int around[][2] = {{ex - 1, cy - 3}, {ex, cy - 3},     {ex + 1, cy - 3}, {ex - 2, cy - 2},
                                 {ex + 2, cy - 2}, {ex - 2, cy - 3}, {ex + 2, cy - 3}};
        for (const auto& cell : around)
            if (isFree(grid, cell[0], cell[1]))
                setCell(grid, cell[0], cell[1], reserved);
        setCell(grid, ex, cy - 1, '!');
        setCell(grid, ex, cy, '!');
        for (int y = cy + 1; y <= bottom; ++y)
            setCell(grid, ex, y, y == bottom - 1 ? 'v' : '!');
        return grid;
    }
    return grid;
}

LevelGenerator::Grid LevelGenerator::placeTeleporterCloud(Grid grid)
{
    lastX = -1;
    lastY = -1;
    const int W = grid.width;
    const int H = grid.height;
    int tries = teleporterTries;

    bool cloudFound = false;
    int cy = 0;
    int x0 = 0;
    int x1 = 0;
    while (tries > 0 && !cloudFound) {
        --tries;
        const int cx = random.getInt(15, W - 15);
        cy = random.getInt(3, H - 5);
        const int t = random.getInt(7, 10);
        const int length = random.getInt(5, t);
        x0 = cx - length / 2;
        x1 = x0 + length;
        // The cloud is only remembered here and written once a ground gate is found, so a failed
        // search leaves no cloud without a partner. The two clear rows above and below it hold no
        // brick, which keeps the ground gate from landing on the cloud's cells.
        cloudFound = isAreaFree(grid, x0 - 5, cy - 2, x1 + 4, cy + 2);
    }
    if (!cloudFound)
        return grid;
    report("There is sufficient space for teleporter cloud");

    // The rest of the budget goes to the gate on the ground.
    while (tries > 0) {
        --tries;
        const int gx = random.getInt(15, W - 15);
        const int gy = random.getInt(2, H - 1);
        if (getCell(grid, gx, gy + 1) != '+' || getCell(grid, gx - 1, gy + 1) != '+' ||
            getCell(grid, gx + 1, gy + 1) != '+' || !isAreaFree(grid, gx - 1, gy - 1, gx + 1, gy))
            continue;
        setCell(grid, gx, gy, 'T');
        setCell(grid, gx - 1, gy, reserved);
        setCell(grid, gx + 1, gy, reserved);
        for (int x = x0; x < x1; ++x)
            setCell(grid, x, cy, '+');
        // The range leaves a cloud brick under the gate and under both reserved neighbours: for x0
        // = 28 and x1 = 33, tx is 29 to 31.
        const int tx = random.getInt(x0 + 1, x1 - 2);
        setCell(grid, tx, cy - 1, 'T');
        setCell(grid, tx - 1, cy - 1, reserved);
        setCell(grid, tx + 1, cy - 1, reserved);
        // The gate is no brick, so this finds no platform; its draws still count.
        return extendPlatform(std::move(grid), tx, cy - 1);
    }
    return grid;
}

} // namespace zel
