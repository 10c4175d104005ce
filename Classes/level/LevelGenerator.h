#pragma once

#include <vector>

#include "foundation/Random.h"
#include "foundation/String.h"

namespace zel {

// Random platform-game levels. A level is built on a grid of integer cells by
// a fixed sequence of passes (ground, islands, junctions, hills, clouds,
// elevators, hazards, objects, enemies) and kept as a character map, one row
// per String. The order of the random draws is part of the behaviour: the same
// generator state gives the same level.
//
// Cell values: 0 to 9 are free, 10 and 32 are reserved blanks that later
// passes keep off, anything else is the code of a map character.
class LevelGenerator {
public:
    struct Grid {
        int width = 0;
        int height = 0;
        // Cell (x, y) at x + width * y, row 0 on top.
        std::vector<int> cells;
        // A second layer of the same size that no pass uses.
        std::vector<int> marks;
    };

    // What getCell reports outside the grid; never stored.
    static constexpr int outside = 255;
    // Written by the ground pass, clouds and elevators.
    static constexpr int reserved = 10;
    // Written by islands and junctions; the hill pass reads it.
    static constexpr int reservedBlank = 32;

    LevelGenerator();
    virtual ~LevelGenerator();

    void setLevel(int stage, int worldDifficulty, int world);
    // A negative width draws one from the difficulty, a negative height is 10.
    void generate(int width, int height);
    bool writeLevelFile(const String& fileName);

    int getLineCount() const;
    // Indices past either end give the last or the first row; a generator
    // without rows gives an empty row.
    const String& getLine(int index) const;

    static Grid makeGrid(int width, int height);
    static int getCell(const Grid& grid, int x, int y);
    static void setCell(Grid& grid, int x, int y, int value);
    static int getMark(const Grid& grid, int x, int y);
    static void setMark(Grid& grid, int x, int y, int value);
    // Every cell of the rectangle (corners in any order) holds 9 or less; a
    // rectangle reaching outside the grid is never free.
    static bool isAreaFree(const Grid& grid, int x1, int y1, int x2, int y2);
    static Grid clearMarks(const Grid& grid);
    static Grid applyMarks(const Grid& grid);
    void storeLines(const Grid& grid);

    // The passes: each takes its grid by value and returns it with its
    // changes, so the caller's grid stays as it was unless moved in.
    Grid buildGround(Grid grid, bool withEnemies);
    Grid placeIsland(Grid grid);
    Grid placeJunction(Grid grid);
    Grid extendPlatform(Grid grid, int x0, int y0);
    Grid placeElevator(Grid grid);
    Grid placeTeleporterCloud(Grid grid);
    Grid placeLightning(Grid grid);
    Grid placeSpikes(Grid grid);
    Grid placeBlock(Grid grid);
    Grid placeItem(Grid grid);
    Grid placeLedge(Grid grid);
    Grid growLedge(Grid grid);
    Grid placeFlyer(Grid grid);
    Grid placeGroundFlyer(Grid grid);
    Grid placeWalker(Grid grid);
    Grid placeStack(Grid grid, int x, int y, int size);
    Grid placeStacks(Grid grid, int count);

    // The enemy of map digit slot 2, 3 or 4 at the current stage; "" otherwise.
    String getEnemy(int slot) const;

protected:
    // Protected rather than private, so that a game that wants a level again
    // can derive and seed random.

    // The amounts a world's parameter set fixes for one generation.
    struct Amounts {
        int walkers = 0;
        int lightning = 0;
        int flyers = 0;
        int spikes = 0;
        int items = 0;
    };

    Amounts applyWorldParameters();
    int drawStackCount(int r);

    // A value of 9 or less; nothing outside the grid is free.
    static bool isFree(const Grid& grid, int x, int y);
    // The row of the slot in column x from row y: above a run of bricks (row 1
    // at the highest, where the brick run goes on) or, from the air, the row
    // above whatever stops a fall.
    static int findSlot(const Grid& grid, int x, int y);
    // An information line under the tag "LevelGenerator".
    static void report(const String& message);
    // The single-cell passes: a position per try, the column from 20 to
    // W - 10 and then the row, until attempt(grid, x, y) writes and answers true.
    template <class Attempt>
    Grid tryPositions(Grid grid, int tries, Attempt attempt);

    std::vector<String> rows;
    Random random;
    // Reseeded with levelSeed by every generation; the ground pass draws its
    // thickness, gap chances and height targets from it.
    Random levelRandom;
    int levelSeed = 0;
    // The last brick an island or junction placed; -1 when none.
    int lastX = -1;
    int lastY = -1;
    int stage = 0;
    int worldDifficulty = 0;
    int world = 0;
    int difficulty = 0;
    int enemyGapMin = 20;
    int enemyGapMax = 45;
    bool holesAllowed = false;
    float gapProbability = 0.275f;
    float ledgeProbability = 0.4f;
    float heightChangeProbability = 0.15f;
};

} // namespace zel
