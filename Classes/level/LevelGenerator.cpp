/*
 * Builds a random level as a grid of cell values and keeps the result as text rows, which can be
 * read line by line or written to a level file. The level numbers are set first, because width,
 * island count and the world's amounts derive from them. generate then passes one grid by value
 * through a fixed series of placing steps, from ground and platforms to hazards, items, ledges,
 * enemies and stacks, and turns it into rows at the end. Grid access goes through bounds-checked
 * helpers, and a second layer of marks lets a step prepare a new map beside the current one.
 */
#include "level/LevelGenerator.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>

#include "foundation/Log.h"
#include "foundation/WallClock.h"
#include "level/LevelFile.h"
#include "platform/File.h"
#include "platform/System.h"

namespace zel {
namespace {

// Devices too slow for the stacked objects, and devices that get a few.
const char* const slowDevices[] = {"iPhone1,1", "iPhone1,2", "iPhone2,1", "iPhone3,1", "iPhone3,2", "iPhone3,3",
                                   "iPod1,1",   "iPod2,1",   "iPod3,1",   "iPad1,1",   "iPad1,2"};
const char* const middlingDevices[] = {"iPhone4,1", "iPod4,1", "iPad2,1", "iPad2,2", "iPad2,3"};

// Worlds 1 to 4. The enemy gaps shrink and the walkers grow with the stage;
// the ranges are drawn in the order listed.
struct WorldSet {
    // The two gap ends have the stage subtracted and the walkers have it added; each pair below
    // holds the low and high end of a draw.
    int gapMin;
    int gapMax;
    int walkers;
    int lightning[2];
    int flyers[2];
    int spikes[2];
    int items[2];
    float heightChange[2];
    bool holesAllowed;
    float gapProbability;
    float ledgeProbability;
};
// Indexed by world - 1; a further row also needs the range test in applyWorldParameters widened.
const WorldSet worldSets[] = {
    {35, 55, 4, {0, 5}, {0, 10}, {0, 6}, {0, 25}, {0.03f, 0.15f}, false, 0.225f, 0.1f},
    {35, 55, 7, {5, 25}, {0, 10}, {6, 12}, {0, 25}, {0.03f, 0.12f}, false, 0.275f, 0.2f},
    {33, 50, 12, {5, 12}, {5, 25}, {0, 10}, {0, 40}, {0.15f, 0.35f}, false, 0.295f, 0.3f},
    {32, 50, 15, {5, 25}, {4, 20}, {12, 25}, {0, 20}, {0.05f, 0.2f}, true, 0.325f, 0.4f},
};

// Caps only a width that generate draws itself; a width passed in is taken as it is.
constexpr int maxGeneratedWidth = 240;
constexpr int defaultHeight = 10;
constexpr int blockSteps = 40;

bool isInsideGrid(const LevelGenerator::Grid& grid, int x, int y)
{
    return x >= 0 && x < grid.width && y >= 0 && y < grid.height;
}

// Cells lie row by row: at width 240, (5, 2) is index 485. There is no bounds check, so callers
// test the position first.
std::size_t indexOf(const LevelGenerator::Grid& grid, int x, int y)
{
    return static_cast<std::size_t>(x) + static_cast<std::size_t>(grid.width) * static_cast<std::size_t>(y);
}

} // namespace

LevelGenerator::LevelGenerator() = default;

LevelGenerator::~LevelGenerator() = default;

void LevelGenerator::setLevel(int stageNumber, int worldDifficultyNumber, int worldNumber)
{
    stage = stageNumber;
    worldDifficulty = worldDifficultyNumber;
    world = worldNumber;
    // Stage 3 at world difficulty 2 gives 13.
    difficulty = stageNumber + 5 * worldDifficultyNumber;
}

void LevelGenerator::generate(int width, int height)
{
    rows.clear();
    // The level's own generator is seeded from a draw of the general one, which goes on serving
    // the draws below. Moving, adding or dropping a draw changes what all later ones yield.
    levelSeed = random.getInt(0, 1073741824);
    levelRandom.seed(static_cast<std::uint32_t>(levelSeed));
    const int r = random.getInt(0, 3);
    const int stackCount = drawStackCount(r);

    enemyGapMin = 20;
    enemyGapMax = 45;
    holesAllowed = false;
    gapProbability = 0.275f;
    ledgeProbability = 0.4f;
    heightChangeProbability = 0.15f;

    const int cloudSpan = random.getInt(15, 45);
    const int cloudThreshold = random.getInt(2, cloudSpan);
    const Amounts amounts = applyWorldParameters();

    // A negative size asks for a drawn width or the default height. Difficulty 13 draws between
    // 134 and 197; from difficulty 19 on, the upper end passes the cap of 240.
    if (width < 0)
        width = std::min(random.getInt((13 * difficulty) / 2 + 50, (15 * difficulty) / 2 + 100), maxGeneratedWidth);
    if (height < 0)
        height = defaultHeight;

    Grid grid = buildGround(makeGrid(width, height), true);

    // Difficulty 3 draws between 34 and 78. In a dragon level 70 would shrink to 20, which leaves
    // far fewer platforms.
    int islandCount = random.getInt(8 * difficulty + 10, 16 * difficulty + 30);
    const bool dragonLevel = getEnemy(4) == "dragon";
    int ledgeCycles = 300;
    if (dragonLevel) {
        islandCount = (2 * islandCount) / 7;
        ledgeCycles = 85;
    }

    // Sixty islands give 40 cycles, an elevator draw from 0 to 30 in each cycle and a cloud draw
    // from 0 to 2. Every cycle also adds two junctions after its island.
    const int cycles = (2 * islandCount) / 3;
    if (cycles > 0) {
        const int half = islandCount / 2;
        const int cloudOdds = islandCount / 25;
        bool cloudPlaced = false;
        for (int cycle = 0; cycle < cycles; ++cycle) {
            grid = placeIsland(std::move(grid));
            // lastX and lastY are not set in generate; they hold what the steps before left, so
            // each extension must directly follow the piece it extends.
            grid = extendPlatform(std::move(grid), lastX, lastY);
            for (int junction = 0; junction < 2; ++junction) {
                grid = placeJunction(std::move(grid));
                grid = extendPlatform(std::move(grid), lastX, lastY);
            }
            if (random.getInt(0, half) == 0)
                grid = placeElevator(std::move(grid));
            // Tried in every cycle until the draw allows it once, found or not.
            if (cloudThreshold <= difficulty && !cloudPlaced && random.getInt(0, cloudOdds) == 0) {
                // The draw stands last in the test, so cycles that cannot have a cloud use up no
                // random number.
                grid = placeTeleporterCloud(std::move(grid));
                cloudPlaced = true;
            }
        }
    }

    for (int i = 0; i < amounts.lightning; ++i)
        grid = placeLightning(std::move(grid));
    for (int i = 0; i < amounts.spikes; ++i)
        grid = placeSpikes(std::move(grid));
    for (int i = 0; i < blockSteps; ++i)
        grid = placeBlock(std::move(grid));
    for (int i = 0; i < amounts.items; ++i)
        grid = placeItem(std::move(grid));
    // Two placements for each growth: 300 cycles make 600 ledge attempts, the 85 of a dragon level
    // 170.
    for (int i = 0; i < ledgeCycles; ++i) {
        grid = placeLedge(std::move(grid));
        grid = placeLedge(std::move(grid));
        grid = growLedge(std::move(grid));
    }
    // A dragon fills the air, so its level's flyers stand on the ground.
    for (int i = 0; i < amounts.flyers; ++i)
        grid = dragonLevel ? placeGroundFlyer(std::move(grid)) : placeFlyer(std::move(grid));
    for (int i = 0; i < amounts.walkers; ++i)
        grid = placeWalker(std::move(grid));
    grid = placeStacks(std::move(grid), stackCount);
    storeLines(grid);
}

// Slow devices get no stacks, middling ones 4 plus a fresh draw from 0 to 2, others 8 plus the r
// drawn by the caller. The fresh draw shifts the later draws on middling devices.
int LevelGenerator::drawStackCount(int r)
{
    const String device = System::getDeviceType();
    for (const char* name : slowDevices)
        if (device == name)
            return 0;
    for (const char* name : middlingDevices)
        if (device == name)
            return random.getInt(0, 2) + 4;
    return r + 8;
}

// Within a world the draws come in the order lightning, flyers, spikes, items,
// then the height-change chance.
LevelGenerator::Amounts LevelGenerator::applyWorldParameters()
{
    const int s = stage;
    Amounts amounts;
    if (world >= 1 && world <= 4) {
        // World 2 at stage 3 gives enemy gaps of 32 to 52 and 10 walkers.
        const WorldSet& set = worldSets[world - 1];
        enemyGapMin = set.gapMin - s;
        enemyGapMax = set.gapMax - s;
        amounts.walkers = s + set.walkers;
        amounts.lightning = random.getInt(set.lightning[0], set.lightning[1]);
        amounts.flyers = random.getInt(set.flyers[0], set.flyers[1]);
        amounts.spikes = random.getInt(set.spikes[0], set.spikes[1]);
        amounts.items = random.getInt(set.items[0], set.items[1]);
        heightChangeProbability = random.getFloat(set.heightChange[0], set.heightChange[1]);
        holesAllowed = set.holesAllowed;
        gapProbability = set.gapProbability;
        ledgeProbability = set.ledgeProbability;
        return amounts;
    }
    // Any other world number, negative ones included, gets fixed values and uses no draw.
    if (world != 0) {
        enemyGapMin = 20;
        enemyGapMax = 45;
        amounts.walkers = 23;
        amounts.lightning = 12;
        amounts.flyers = 10;
        amounts.spikes = 12;
        amounts.items = 15;
        heightChangeProbability = 0.15f;
        holesAllowed = false;
        gapProbability = 0.275f;
        ledgeProbability = 0.4f;
        return amounts;
    }

    // The first world eases in by stage: no pits and no lightning at first.
    enemyGapMin = 25 - s;
    enemyGapMax = 50 - s;
    amounts.walkers = s + 2;
    // Drawn at every stage, even though stages 0 to 2 set it to 0 below, so the draws that follow
    // keep their places in the sequence.
    amounts.lightning = random.getInt(0, 1);
    amounts.flyers = random.getInt(0, 1);
    amounts.spikes = random.getInt(0, s + 1);
    amounts.items = random.getInt(0, 10);
    holesAllowed = false;
    ledgeProbability = 0.0f;
    // Kept from stage 2 on; stages 0 and 1 replace it with 0 and 0.05.
    gapProbability = 0.1f;
    switch (s) {
    case 0:
        heightChangeProbability = 0.05f;
        gapProbability = 0.0f;
        amounts.lightning = 0;
        break;
    case 1:
        heightChangeProbability = 0.15f;
        gapProbability = 0.05f;
        amounts.lightning = 0;
        break;
    case 2:
        heightChangeProbability = 0.25f;
        amounts.lightning = 0;
        break;
    case 3:
        heightChangeProbability = 0.3f;
        break;
    case 4:
        heightChangeProbability = 0.35f;
        break;
    default:
        // Reached from stage 5 on, and by a negative stage.
        heightChangeProbability = random.getFloat(0.05f, 0.45f);
        break;
    }
    return amounts;
}

bool LevelGenerator::writeLevelFile(const String& fileName)
{
    // Two readings, as the file's date and its timestamp are separate values.
    const std::tm created = WallClock::local();
    const std::int64_t timestamp = WallClock::now();
    const LevelFile::Numbers numbers{stage, worldDifficulty, difficulty, world};
    // The whole text is composed before the file is opened. Before the first generate there are no
    // rows, and the data section holds just the checksum 0.
    const std::string bytes = LevelFile::compose(rows, numbers, created, timestamp);

    File file(fileName, 1);
    file.write(bytes.data(), static_cast<unsigned>(bytes.size()));
    file.close();
    return !file.hasError();
}

int LevelGenerator::getLineCount() const
{
    return static_cast<int>(rows.size());
}

// An index outside the rows is clamped to the first or last: with ten rows, index 10 gives row 9
// again. The reference holds only until the rows are rebuilt; without rows it points to a lasting
// empty string.
const String& LevelGenerator::getLine(int index) const
{
    static const String none;
    if (rows.empty())
        return none;
    if (index < 0)
        return rows.front();
    if (index >= static_cast<int>(rows.size()))
        return rows.back();
    return rows[static_cast<std::size_t>(index)];
}

LevelGenerator::Grid LevelGenerator::makeGrid(int width, int height)
{
    Grid grid;
    grid.width = width;
    grid.height = height;
    // Otherwise both layers stay empty, and the bounds test fails for every position, so the
    // helpers never index them.
    if (width > 0 && height > 0) {
        const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        grid.cells.assign(count, 0);
        grid.marks.assign(count, 0);
    }
    return grid;
}

int LevelGenerator::getCell(const Grid& grid, int x, int y)
{
    return isInsideGrid(grid, x, y) ? grid.cells[indexOf(grid, x, y)] : outside;
}

// A write outside the grid is dropped, so callers may run over its edge.
void LevelGenerator::setCell(Grid& grid, int x, int y, int value)
{
    if (isInsideGrid(grid, x, y))
        grid.cells[indexOf(grid, x, y)] = value;
}

int LevelGenerator::getMark(const Grid& grid, int x, int y)
{
    return isInsideGrid(grid, x, y) ? grid.marks[indexOf(grid, x, y)] : outside;
}

void LevelGenerator::setMark(Grid& grid, int x, int y, int value)
{
    if (isInsideGrid(grid, x, y))
        grid.marks[indexOf(grid, x, y)] = value;
}

// The corners may come in any order and both count: (5, 3) and (2, 1) cover 12 cells. An area
// reaching outside is not free. Values up to 9 count as free.
bool LevelGenerator::isAreaFree(const Grid& grid, int x1, int y1, int x2, int y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // After the swaps these two corners bound all the others, so testing them is enough.
    if (!isInsideGrid(grid, x1, y1) || !isInsideGrid(grid, x2, y2))
        return false;
    for (int y = y1; y <= y2; ++y) {
        const int* row = grid.cells.data() + indexOf(grid, 0, y);
        for (int x = x1; x <= x2; ++x)
            if (row[x] > 9)
                return false;
    }
    return true;
}

bool LevelGenerator::isFree(const Grid& grid, int x, int y)
{
    return getCell(grid, x, y) <= 9;
}

// From inside brick it climbs to the first cell that is none, but not above row 1. Otherwise it
// drops through cells of value 0 and returns the last one before something else: from row 3, with
// brick at row 7, that is row 6. With nothing below in a grid of height 10 the result is 8.
int LevelGenerator::findSlot(const Grid& grid, int x, int y)
{
    if (getCell(grid, x, y) == '+') {
        while (y > 1 && getCell(grid, x, y) == '+')
            --y;
        return y;
    }
    int below = y + 1;
    while (getCell(grid, x, below) == 0 && below < grid.height - 1)
        ++below;
    return below - 1;
}

void LevelGenerator::report(const String& message)
{
    Log::log("LevelGenerator", message, 4);
}

LevelGenerator::Grid LevelGenerator::clearMarks(const Grid& grid)
{
    Grid cleared = grid;
    std::fill(cleared.marks.begin(), cleared.marks.end(), 0);
    return cleared;
}

// The marks replace the cells entirely: a position without a mark becomes 0 and does not keep its
// old value. The marks must therefore hold the complete map before this call.
LevelGenerator::Grid LevelGenerator::applyMarks(const Grid& grid)
{
    Grid applied = grid;
    applied.cells = grid.marks;
    std::fill(applied.marks.begin(), applied.marks.end(), 0);
    return applied;
}

void LevelGenerator::storeLines(const Grid& grid)
{
    rows.clear();
    for (int y = 0; y < grid.height; ++y) {
        std::string row;
        row.reserve(grid.width > 0 ? static_cast<std::size_t>(grid.width) : 0);
        for (int x = 0; x < grid.width; ++x) {
            const int value = getCell(grid, x, y);
            // Values up to 31, such as the 0 of an untouched cell, become blanks; the others are
            // stored as characters.
            row.push_back(value <= 31 ? ' ' : static_cast<char>(value));
        }
        rows.emplace_back(row);
    }
}

} // namespace zel
