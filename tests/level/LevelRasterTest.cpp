/*
 * Checks that the raster keeps a rectangular grid of blocks which grows to enclose a requested
 * block, shrinks by whole columns or rows and recycles dropped blocks through a pool. The grid
 * tests change a fresh raster, copy its bounds into a Grid, walk the cells and balance the pool
 * count. Later tests turn pixels into fields and blocks, read field masks, and look up locations
 * whose block has gone. Rasters prepared by smallFields have 20-pixel fields, ten to a block side.
 */
#include "level/LevelRaster.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelObject.h"
#include "level/LevelSubRaster.h"
#include "level/Location.h"
#include "LevelTestSupport.h"

namespace {

using leveltest::smallFields;

// Bounds in block units, not fields or pixels. The columns held run from originX to originX +
// width - 1, so {true, -3, 3, 3, 3} means columns -3..-1 and rows 3..5.
struct Grid {
    bool started;
    int originX, originY, width, height;
};

Grid gridOf(const zel::LevelRaster& raster)
{
    return {raster.isGridStarted(), raster.getOriginX(), raster.getOriginY(), raster.getGridWidth(),
            raster.getGridHeight()};
}

// Every cell of the grid exists and carries its own index.
void expectIndexedCells(const zel::LevelRaster& raster)
{
    for (int r = 0; r < raster.getGridHeight(); ++r) {
        for (int c = 0; c < raster.getGridWidth(); ++c) {
            const int sx = raster.getOriginX() + c;
            const int sy = raster.getOriginY() + r;
            const zel::LevelSubRaster* block = raster.getSubRaster(sx, sy);
            // ASSERT_NE leaves just this helper, before the null block is read; the calling test
            // goes on.
            ASSERT_NE(block, nullptr) << sx << ";" << sy;
            EXPECT_EQ(block->getIndexX(), sx);
            EXPECT_EQ(block->getIndexY(), sy);
        }
    }
}

// Collects the distinct block pointers. A block shared by two cells would count once, so width *
// height entries show that the cells have a block each.
std::set<const zel::LevelSubRaster*> blocksOf(const zel::LevelRaster& raster)
{
    std::set<const zel::LevelSubRaster*> blocks;
    for (int r = 0; r < raster.getGridHeight(); ++r)
        for (int c = 0; c < raster.getGridWidth(); ++c)
            blocks.insert(raster.getSubRaster(raster.getOriginX() + c, raster.getOriginY() + r));
    return blocks;
}

TEST(LevelRasterTest, ANewRasterHasNoSubRasters)
{
    zel::LevelRaster raster;
    for (auto [sx, sy] : std::vector<std::pair<int, int>>{{0, 0}, {-1, -1}, {3, 7}, {-5, 2}})
        EXPECT_FALSE(raster.hasSubRaster(sx, sy)) << sx << ";" << sy;
    EXPECT_FALSE(raster.isGridStarted());
    EXPECT_EQ(raster.getField(0, 0), nullptr);
    EXPECT_EQ(raster.getFieldWidth(), 48);
    EXPECT_EQ(raster.getFieldHeight(), 48);
}

// Blocks requested in order and the smallest rectangle holding them. For (-3, 5) and then (-1, 3)
// that is origin (-3, 3) and 3 x 3: nine blocks for two requests.
struct GrowthCase {
    const char* name;
    std::vector<std::pair<int, int>> ensured;
    Grid grid;
};

TEST(LevelRasterTest, TheGridGrowsInEveryDirection)
{
    const std::vector<GrowthCase> cases = {
        {"one block", {{-3, 5}}, {true, -3, 5, 1, 1}},
        {"up and right of it", {{-3, 5}, {-1, 3}}, {true, -3, 3, 3, 3}},
        {"down and left", {{0, 0}, {-2, 2}}, {true, -2, 0, 3, 3}},
        {"a row further down", {{0, 0}, {1, 0}, {0, 3}}, {true, 0, 0, 2, 4}},
        {"already inside", {{0, 0}, {2, 2}, {1, 1}}, {true, 0, 0, 3, 3}},
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.name);
        zel::LevelRaster raster;
        for (auto [sx, sy] : c.ensured)
            raster.ensureSubRaster(sx, sy);
        const Grid grid = gridOf(raster);
        EXPECT_EQ(grid.started, c.grid.started);
        EXPECT_EQ(grid.originX, c.grid.originX);
        EXPECT_EQ(grid.originY, c.grid.originY);
        EXPECT_EQ(grid.width, c.grid.width);
        EXPECT_EQ(grid.height, c.grid.height);
        expectIndexedCells(raster);
        EXPECT_EQ(blocksOf(raster).size(), static_cast<std::size_t>(c.grid.width * c.grid.height));
        // One column left of the origin and one row past the end, to catch a grid larger than it
        // reports.
        EXPECT_FALSE(raster.hasSubRaster(c.grid.originX - 1, c.grid.originY));
        EXPECT_FALSE(raster.hasSubRaster(c.grid.originX, c.grid.originY + c.grid.height));
    }
}

struct TrimCase {
    const char* name;
    std::function<void(zel::LevelRaster&)> trim;
    Grid grid;
};

// trim takes rows (true) or columns (false), a kind, a block index in level coordinates, and
// optionally the most to remove. At column 4, kind 0 drops 5 and 6, kind 1 drops 4 to 6, kind 2
// drops 2 and 3, and kind 3 drops 2 to 4. Kinds 0 and 1 cut at the far end and leave the origin
// alone; kinds 2 and 3 cut at the near end and move it.
TEST(LevelRasterTest, TrimmingRemovesWholeColumnsAndRowsIntoThePool)
{
    // Every case starts from columns 2..6 and rows 4..8: a 5 x 5 grid.
    const std::vector<TrimCase> cases = {
        {"kind 0 at the last column", [](zel::LevelRaster& r) { r.trim(false, 0, 6); }, {true, 2, 4, 5, 5}},
        {"kind 0 beyond the last", [](zel::LevelRaster& r) { r.trim(false, 0, 9); }, {true, 2, 4, 5, 5}},
        {"kind 0: above 4", [](zel::LevelRaster& r) { r.trim(false, 0, 4); }, {true, 2, 4, 3, 5}},
        {"kind 1: 4 and above", [](zel::LevelRaster& r) { r.trim(false, 1, 4); }, {true, 2, 4, 2, 5}},
        {"kind 2: below 4", [](zel::LevelRaster& r) { r.trim(false, 2, 4); }, {true, 4, 4, 3, 5}},
        {"kind 3: 4 and below", [](zel::LevelRaster& r) { r.trim(false, 3, 4); }, {true, 5, 4, 2, 5}},
        {"kind 7 acts as 2", [](zel::LevelRaster& r) { r.trim(false, 7, 4); }, {true, 4, 4, 3, 5}},
        {"kind 3 beyond the last empties", [](zel::LevelRaster& r) { r.trim(false, 3, 9); }, {false, 0, 0, 0, 0}},
        {"rows kind 0: below row 6", [](zel::LevelRaster& r) { r.trim(true, 0, 6); }, {true, 2, 4, 5, 3}},
        {"rows kind 3: row 5 and those before", [](zel::LevelRaster& r) { r.trim(true, 3, 5); }, {true, 2, 6, 5, 3}},
        {"at most one", [](zel::LevelRaster& r) { r.trim(false, 2, 6, 1); }, {true, 3, 4, 4, 5}},
        {"top rows by 2", [](zel::LevelRaster& r) { r.trimRowsTop(2); }, {true, 2, 6, 5, 3}},
        {"bottom rows by 9", [](zel::LevelRaster& r) { r.trimRowsBottom(9); }, {false, 0, 0, 0, 0}},
        {"left columns by 1", [](zel::LevelRaster& r) { r.trimColumnsLeft(1); }, {true, 3, 4, 4, 5}},
        {"right columns by 0", [](zel::LevelRaster& r) { r.trimColumnsRight(0); }, {true, 2, 4, 5, 5}},
        {"right columns by -2", [](zel::LevelRaster& r) { r.trimColumnsRight(-2); }, {true, 2, 4, 5, 5}},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.name);
        zel::LevelRaster raster;
        raster.ensureSubRaster(2, 4);
        raster.ensureSubRaster(6, 8);
        // A cap of 1 with kind 2 at column 6 takes column 2 alone, although 2 to 5 lie below 6. A
        // count past the size empties the grid; zero or a negative count changes nothing.
        c.trim(raster);
        const Grid grid = gridOf(raster);
        EXPECT_EQ(grid.started, c.grid.started);
        EXPECT_EQ(grid.width, c.grid.width);
        EXPECT_EQ(grid.height, c.grid.height);
        // An emptied grid is judged by its size alone; its origin is not compared.
        if (c.grid.started) {
            EXPECT_EQ(grid.originX, c.grid.originX);
            EXPECT_EQ(grid.originY, c.grid.originY);
        }
        expectIndexedCells(raster);
        // Removed blocks all go to the pool: three columns of five rows left means 25 - 15 = 10
        // pooled.
        EXPECT_EQ(raster.getPoolSize(), 25 - c.grid.width * c.grid.height);
    }
}

TEST(LevelRasterTest, TrimmingAnEmptyGridDoesNothing)
{
    zel::LevelRaster raster;
    // With no grid there are no bounds to cut, so even an index of 100 releases nothing.
    raster.trim(false, 3, 100);
    raster.trimRowsTop(3);
    EXPECT_FALSE(raster.isGridStarted());
    EXPECT_EQ(raster.getPoolSize(), 0);
}

TEST(LevelRasterTest, PooledBlocksAreReusedLastReleasedFirstWithoutNewOnes)
{
    zel::LevelRaster raster;
    raster.ensureSubRaster(0, 0);
    raster.ensureSubRaster(2, 1);
    // Six addresses. Blocks handed out later have to be among them, which shows that the pool
    // served them.
    const std::set<const zel::LevelSubRaster*> before = blocksOf(raster);
    // clear releases each row from its end: the last released is (0, 1).
    const zel::LevelSubRaster* lastReleased = raster.getSubRaster(0, 1);
    raster.clear();
    EXPECT_FALSE(raster.isGridStarted());
    EXPECT_EQ(raster.getPoolSize(), 6);

    raster.ensureSubRaster(7, 7);
    EXPECT_EQ(raster.getSubRaster(7, 7), lastReleased);
    EXPECT_EQ(raster.getPoolSize(), 5);
    // Growing from (7, 7) to (8, 8) makes a 2 x 2 grid, so three more blocks leave the pool: 5 - 3
    // = 2.
    raster.ensureSubRaster(8, 8);
    EXPECT_EQ(raster.getPoolSize(), 2);
    for (const zel::LevelSubRaster* block : blocksOf(raster))
        EXPECT_EQ(before.count(block), 1u);
    // That growth already filled in (8, 7), so this request takes nothing.
    raster.ensureSubRaster(8, 7);
    EXPECT_EQ(raster.getPoolSize(), 2);

    // A reused block comes with the size set now.
    raster.clear();
    raster.setSubRasterSize(4, 3);
    raster.ensureSubRaster(0, 0);
    EXPECT_EQ(raster.getSubRaster(0, 0)->getWidth(), 4);
    EXPECT_EQ(raster.getSubRaster(0, 0)->getHeight(), 3);
    EXPECT_NE(raster.getSubRaster(0, 0)->getField(3, 2), nullptr);
    EXPECT_EQ(raster.getSubRaster(0, 0)->getField(4, 0), nullptr);
}

struct LocationCase {
    float px, py;
    float fieldX, fieldY;
    int subX, subY;
    int inX, inY;
};

void expectLocation(const zel::Location& l, const LocationCase& c)
{
    EXPECT_EQ(l.globalFieldPositionX, c.fieldX);
    EXPECT_EQ(l.globalFieldPositionY, c.fieldY);
    EXPECT_EQ(l.mainSubRasterX, c.subX);
    EXPECT_EQ(l.mainSubRasterY, c.subY);
    EXPECT_EQ(l.subRasterFieldX, c.inX);
    EXPECT_EQ(l.subRasterFieldY, c.inY);
}

TEST(LevelRasterTest, LocationsFloorPixelsToFieldsAndBlocks)
{
    zel::LevelRaster raster;
    smallFields(raster);
    // Both divisions round down, not towards zero: -201 / 20 = -10.05 gives field -11, and -11 /
    // 10 gives block -2. Truncation would put pixel -0.5 into field 0 instead of -1.
    const std::vector<LocationCase> cases = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {201, 201, 10, 10, 1, 1, 0, 0},
        {-201, -201, -11, -11, -2, -2, 9, 9},
        {-0.5f, 19.9f, -1, 0, -1, 0, 9, 0},
        {-1, -1, -1, -1, -1, -1, 9, 9},
        {199.9f, -200, 9, -10, 0, -1, 9, 0},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.px) + ";" + std::to_string(c.py));
        const zel::Location location(&raster, c.px, c.py, false);
        EXPECT_EQ(location.globalPixelPositionX, c.px);
        EXPECT_EQ(location.mainRaster, &raster);
        EXPECT_EQ(location.subRaster, nullptr);
        expectLocation(location, c);
    }
    EXPECT_FALSE(raster.isGridStarted());
}

TEST(LevelRasterTest, FieldStepsKeepThePositionInsideTheField)
{
    zel::LevelRaster raster;
    smallFields(raster);
    // Pixel -201 lies 19 pixels into field -11, which starts at -220. Steps are counted in fields:
    // -1 gives -221, again 19 pixels into its field, while 0.5 adds 10 pixels and crosses into
    // field -10.
    const zel::Location base(&raster, -201, -201, false);
    const struct {
        float dx, dy;
        LocationCase expected;
    } steps[] = {
        {-1, 0, {-221, -201, -12, -11, -2, -2, 8, 9}},
        {1, 0, {-181, -201, -10, -11, -1, -2, 0, 9}},
        {0, 1, {-201, -181, -11, -10, -2, -1, 9, 0}},
        {0.5f, 0, {-191, -201, -10, -11, -1, -2, 0, 9}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.dx) + ";" + std::to_string(step.dy));
        const zel::Location moved = zel::Location::fromField(&raster, base, step.dx, step.dy);
        EXPECT_EQ(moved.globalPixelPositionX, step.expected.px);
        EXPECT_EQ(moved.globalPixelPositionY, step.expected.py);
        expectLocation(moved, step.expected);
        // Filling an existing location has to agree with building one through fromField.
        zel::Location filled;
        raster.offsetLocation(filled, base, step.dx, step.dy);
        expectLocation(filled, step.expected);
    }
}

TEST(LevelRasterTest, ALocationCreatesItsBlockOnlyWhenAsked)
{
    zel::LevelRaster raster;
    smallFields(raster);
    raster.ensureSubRaster(0, 0);
    const zel::Location outside(&raster, 450, 30, false);
    EXPECT_EQ(outside.subRaster, nullptr);
    EXPECT_EQ(raster.getGridWidth(), 1);
    // Pixel 450 is field 22, in block 2. Creating that block stretches the grid from column 0 to
    // 2, so column 1 is filled in as well.
    const zel::Location made(&raster, 450, 30, true);
    ASSERT_NE(made.subRaster, nullptr);
    EXPECT_EQ(made.subRaster, raster.getSubRaster(2, 0));
    EXPECT_EQ(raster.getGridWidth(), 3);

    // Before setFieldSize the reference point is the field's corner.
    zel::LevelRaster corner;
    const zel::Location field = corner.getFieldLocation(3, -2, false);
    EXPECT_EQ(field.globalPixelPositionX, 144.0f);
    EXPECT_EQ(field.globalPixelPositionY, -96.0f);
    EXPECT_EQ(corner.getFieldCenterX(1.5f), 72.0f);
    // The size does not change, yet the call moves the reference point by half a field: 1.5 * 48 +
    // 24 = 96, and -96 + 24 = -72. Pixels computed before it no longer match.
    corner.setFieldSize(48, 48);
    EXPECT_EQ(corner.getFieldCenterX(1.5f), 96.0f);
    EXPECT_EQ(corner.getFieldLocation(3, -2, false).globalPixelPositionY, -72.0f);
}

TEST(LevelRasterTest, FieldPropertiesAndFreeFieldSearches)
{
    zel::LevelRaster raster;
    smallFields(raster);
    zel::LevelObject solid(&raster, zel::LevelObject::optionMultiplePlacements);
    solid.setTypeMask(0x1);
    zel::LevelObject marker(&raster, zel::LevelObject::optionMultiplePlacements);
    marker.setTypeMask(0x40);
    // solid fills column 2 from row -1 to 2 and marker shares field (2, 0) with it, so the masks
    // there combine: 0x1 | 0x40 = 0x41.
    for (int y = -1; y <= 2; ++y)
        solid.placeAtField(2, static_cast<float>(y));
    marker.placeAtField(2, 0);

    EXPECT_EQ(raster.getFieldProperties(2, 0), 0x41u);
    EXPECT_EQ(raster.getFieldProperties(raster.getFieldLocation(2, 0, false)), 0x41u);
    EXPECT_EQ(raster.getFieldProperties(3, 0), 0u);
    EXPECT_EQ(raster.getFieldProperties(500, 0), 0u);
    // Truncated towards zero: (2.7, -1.5) starts at field (2, -1).
    EXPECT_EQ(raster.findFreeFieldDown(2.7f, -1.5f), 3);
    // Going up from field (2, 1), row -2 is the first free one. Rounding the -1.5 above down would
    // have started that search on this free row and returned -2 instead of 3.
    EXPECT_EQ(raster.findFreeFieldUp(2.7f, 1.2f), -2);
    // The start field itself counts, so a free start is returned as it is.
    EXPECT_EQ(raster.findFreeFieldDown(5, 0), 0);

    // No block, no field: nothing is created.
    const int poolBefore = raster.getPoolSize();
    const int widthBefore = raster.getGridWidth();
    EXPECT_FALSE(raster.removeFromField(&marker, 300, 300));
    EXPECT_EQ(raster.getGridWidth(), widthBefore);
    EXPECT_EQ(raster.getPoolSize(), poolBefore);
    EXPECT_TRUE(raster.removeFromField(&marker, 2, 0));
    EXPECT_FALSE(raster.removeFromField(&marker, 2, 0));
    EXPECT_EQ(raster.getFieldProperties(2, 0), 0x1u);
    // Empties the blocks while both objects still exist; they are destroyed before the raster,
    // which was declared first.
    raster.clear();
}

// A location is a snapshot; once its block has left the grid, lookups
// through it answer null instead of reaching the block's freed fields.
TEST(LevelRasterTest, StaleLocationsFindNoField)
{
    const struct {
        const char* name;
        std::function<void(zel::LevelRaster&)> change;
    } changes[] = {
        {"clear", [](zel::LevelRaster& r) { r.clear(); }},
        {"trim", [](zel::LevelRaster& r) { r.trimColumnsLeft(1); }},
        {"reset", [](zel::LevelRaster& r) { r.reset(); }},
        {"cleared and grown elsewhere", [](zel::LevelRaster& r) {
             // Clearing releases (1, 0) and then (0, 0), so (5, 5) gets the very block the
             // location remembers. The address is in use again under another index, and the lookup
             // still has to answer null.
             r.clear();
             r.ensureSubRaster(5, 5);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        zel::LevelRaster raster;
        smallFields(raster);
        // A second column keeps the grid started when the trim case removes column 0, so that case
        // differs from a clear.
        raster.ensureSubRaster(1, 0);
        const zel::Location before(&raster, 30, 30, true);
        ASSERT_NE(raster.getField(before), nullptr);
        c.change(raster);
        EXPECT_EQ(raster.getField(before), nullptr);
        EXPECT_EQ(raster.getFieldProperties(before), 0u);
    }
}

TEST(LevelRasterTest, ResetEmptiesTheGridAndKeepsSizesAndPool)
{
    zel::LevelRaster raster;
    raster.setFieldSize(32, 16);
    raster.setSubRasterSize(4, 4);
    raster.ensureSubRaster(0, 0);
    raster.ensureSubRaster(1, 1);
    raster.reset();
    EXPECT_FALSE(raster.isGridStarted());
    // The two corners span a 2 x 2 grid, hence four blocks.
    EXPECT_EQ(raster.getPoolSize(), 4);
    EXPECT_EQ(raster.getFieldWidth(), 32);
    EXPECT_EQ(raster.getSubRasterWidth(), 4);
}

} // namespace
