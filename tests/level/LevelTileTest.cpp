/*
 * Checks what all tile kinds share, through a subclass that adds nothing: the registry by name,
 * the construction flags, placing and removing on the raster, and a tile whose picture does not
 * exist. Tiles enter the registry when constructed and leave it when destroyed, so the order in
 * which they are made and released matters. Warnings are compared as whole lists, which also
 * catches repeated ones.
 */
#include "level/LevelTile.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "render/CollisionInfo.h"
#include "render/Image.h"
#include "LevelTestSupport.h"
#include "support/LogCapture.h"

namespace {

using testsupport::logged;

// A tile kind with nothing of its own.
class PlainTile : public zel::LevelTile {
public:
    // Flags come before properties here, the other way round than in the base constructor.
    PlainTile(zel::LevelRaster* raster, const std::string& name, bool multiple = false, unsigned flags = 0,
              int properties = 0)
        : LevelTile(raster, zel::String(name), properties, multiple, flags, 1.0f, 1.0f)
    {
    }
};

class LevelTileTest : public testing::Test {
protected:
    leveltest::RegisteredTiles tiles;
    zel::LevelRaster raster;
};

TEST_F(LevelTileTest, TheRegistryKeepsTheNewestTileOfAName)
{
    testing::internal::CaptureStderr();
    auto first = std::make_unique<PlainTile>(&raster, "Registry");
    auto second = std::make_unique<PlainTile>(&raster, "Registry");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(zel::LevelTile::getTile("Registry"), second.get());
    // The older tile must not take the name out of the registry when it goes, since the entry now
    // belongs to the second.
    first.reset();
    EXPECT_EQ(zel::LevelTile::getTile("Registry"), second.get());
    second.reset();
    EXPECT_EQ(zel::LevelTile::getTile("Registry"), nullptr);
    EXPECT_EQ(zel::LevelTile::getTile("Never made"), nullptr);
    // Asked again, because a failed lookup must not leave anything behind that changes the next
    // answer.
    EXPECT_EQ(zel::LevelTile::getTile("Never made"), nullptr);
}

// Flags and the outline they must produce; boxOnly is the outline's own flag, and maxX shows how
// finely the picture was traced.
struct FlagCase {
    const char* name;
    unsigned flags;
    bool boxOnly;
    float marginX, marginY;
    float maxX;
    int layer;
};

// The construction flags choose the outline's tracing and size, and the
// layer. The square tile is opaque, 48 x 48 with its handles in the middle;
// its outline spans the frame's inner texels.
TEST_F(LevelTileTest, FlagsChooseTheOutlineAndTheLayer)
{
    // Variants are the bits 0x1, 0x2 and 0x4, and the lowest one set wins in 0x5. Layers start at
    // 0x20 for layer 0; 0x220 sets 0 and 4 and gives 4, and with no layer bit the tile goes to
    // layer 2. The halved map takes every second texel from -23, so its last one is at -23 + 2 x
    // 22 = 21 instead of 23.
    const std::vector<FlagCase> cases = {
        {"no flags", 0x0, false, 1.5f, 1.5f, 23, 2},
        {"variant 1", 0x1, true, 8.0f, 3.0f, 23, 2},
        {"variant 1 wins over 3", 0x5, true, 8.0f, 3.0f, 23, 2},
        {"variant 2, a halved map", 0x2, false, 4.5f, 3.0f, 21, 2},
        {"variant 3", 0x4, false, 1.5f, -3.5f, 23, 2},
        {"layer 1", 0x40, false, 1.5f, 1.5f, 23, 1},
        {"layers 0 and 4: the highest", 0x220, false, 1.5f, 1.5f, 23, 4},
        {"variant 2 on layer 0", 0x22, false, 4.5f, 3.0f, 21, 0},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlainTile tile(&raster, "Ground", true, c.flags);
        zel::LevelObject* object = tile.getLevelObject();
        const zel::CollisionInfo* outline = object->getCollisionInfo();
        ASSERT_EQ(outline->getLineCount(), 1u);
        EXPECT_EQ(outline->getFlag(), c.boxOnly);
        EXPECT_EQ(outline->getMarginX(), c.marginX);
        EXPECT_EQ(outline->getMarginY(), c.marginY);
        EXPECT_EQ(outline->getMinX(), -23.0f);
        EXPECT_EQ(outline->getMaxX(), c.maxX);
        EXPECT_EQ(object->getZLayer(), c.layer);
        // The image's flags are the same in every case; the construction flags do not reach them.
        EXPECT_EQ(tile.getImage()->getFlags(), 0x22u);
        EXPECT_EQ(object->getImage(), tile.getImage());
        EXPECT_EQ(object->getOwnerTile(), &tile);
    }
}

TEST_F(LevelTileTest, PlacementsGoThroughTheLevelObject)
{
    raster.setFieldSize(48, 48);
    PlainTile brick(&raster, "Brick", true, 0, 0x1);
    brick.placeAtField(2, 3);
    brick.placeAtField(2, 4);
    EXPECT_EQ(raster.getFieldProperties(2, 3), 0x1u);
    EXPECT_EQ(brick.getProperties(), 0x1);
    // Starts as true, so that the false checked below must come from the call.
    bool placed = true;
    EXPECT_EQ(logged([&] { placed = brick.isPlaced(); }),
              (std::vector<std::string>{
                  " w [LevelTile] isPlaced() cannot be used for tiles with multiple placements"}));
    EXPECT_FALSE(placed);

    PlainTile disc(&raster, "Disc");
    disc.setPositionToField(2, 3, 4, 0);
    EXPECT_TRUE(disc.isPlaced());
    // The middle of field 2 plus the offset: 2 x 48 + 24 + 4 = 124.
    EXPECT_EQ(disc.getLevelObject()->getX(), 124.0f);
    EXPECT_EQ(disc.getLevelRaster(), &raster);

    // A contact found on (2, 4) takes out that one placement.
    disc.getLevelObject()->setCollisionRadius(1);
    // At (120, 212) with radius 1 the disc touches only field (2, 4), whose rows run from 192 to
    // 239.
    disc.setPosition(2 * 48 + 24, 4 * 48 + 20);
    // The search also records the contact field in the brick, and removeContactPlacement relies on
    // that, so it has to come first.
    const std::vector<zel::LevelObject*> met = disc.getLevelObject()->checkCollisions(true, false);
    ASSERT_FALSE(met.empty());
    EXPECT_EQ(brick.getContactFieldY(), 4);
    EXPECT_TRUE(brick.removeContactPlacement());
    EXPECT_EQ(raster.getFieldProperties(2, 4), 0u);
    // The other placement keeps its properties; only the field in contact was cleared.
    EXPECT_EQ(raster.getFieldProperties(2, 3), 0x1u);
    raster.clear();
}

TEST_F(LevelTileTest, ATileWithoutPictureSaysSoOnce)
{
    std::unique_ptr<PlainTile> tile;
    EXPECT_EQ(logged([&] { tile.reset(new PlainTile(&raster, "Nowhere")); }),
              (std::vector<std::string>{" w [ImageHandler] Did not find image Nowhere",
                                        " w [LevelTile] Tile Nowhere has no picture to draw"}));
    // The tile still returns an image, one with no frames, so callers get no null pointer.
    EXPECT_EQ(tile->getImage()->getFrameCount(), 0);
    // Its level object falls back on its own, empty outline.
    EXPECT_FALSE(tile->getLevelObject()->getCollisionInfo()->isValid());
}

} // namespace
