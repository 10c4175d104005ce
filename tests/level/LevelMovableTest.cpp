/*
 * Checks a zel::LevelMovable: the image it takes from a registered picture, and the body through
 * which it stands on a raster and meets others. The body is a LevelObject that names the movable
 * as owner and attachment. It is listed on the raster only once the movable is given a position,
 * and later setters on the movable reach through to it.
 */
#include "level/LevelMovable.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "render/Image.h"
#include "render/ImageHandler.h"
#include "LevelTestSupport.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

// A registered 9 x 7 picture "Odd" besides the tile atlas; an image reports
// the size inside its frame's one-texel edge, 7 x 5.
class MovableTest : public testing::Test {
protected:
    // Both files are written before the picture is registered. The default flags differ from the
    // 0x22 expected below, so an image that merely kept them would be noticed.
    MovableTest()
    {
        const std::string path = folder / "Odd.png";
        testsupport::writeFile(path, rendertest::pngFile(9, 7, 4, rendertest::patternPixels(9, 7, 4)));
        const std::string index = "image=Odd\ndims=0 0 9 7\n";
        testsupport::writeFile(folder / "Odd.idx", rendertest::Bytes(index.begin(), index.end()));
        zel::ImageHandler::getInstance()->loadBitmap(zel::String(path), 1, 0, 1.0f);
        zel::ImageHandler::setDefaultImageFlags(0xAF);
    }
    // The default flags are static and would otherwise carry over into later tests.
    ~MovableTest() override { zel::ImageHandler::setDefaultImageFlags(0); }

    testsupport::ScratchFolder folder;
    leveltest::RegisteredTiles tiles;
    zel::LevelRaster raster;
};

TEST_F(MovableTest, ItsImageDrawsPlainlyAboutItsCentre)
{
    zel::LevelMovable movable(&raster, "Odd", 0x41);
    EXPECT_EQ(movable.getImage()->getWidth(), 7);
    EXPECT_EQ(movable.getImage()->getFlags(), 0x22u);
    // The handle is half the inner size, rounded down: 7 / 2 gives 3 and 5 / 2 gives 2.
    EXPECT_EQ(movable.getImage()->getHandleX(zel::Image::HANDLE_POSITION), 3.0f);
    EXPECT_EQ(movable.getImage()->getHandleY(zel::Image::HANDLE_COLLISION), 2.0f);
    EXPECT_EQ(movable.getTypeMask(), 0x41);
}

TEST_F(MovableTest, ItMovesOnlyWhenToldAndAcceptsEveryContact)
{
    raster.setFieldSize(32, 16);
    leveltest::CallLog calls;
    leveltest::RecordingFigure figure("f", calls, &raster);
    zel::LevelMovable movable(&raster, "Odd", 0x1);
    zel::CollisionInfo box;
    box.addLine(-4, -4, 4, 4);
    // Never positioned: nothing on the raster.
    EXPECT_FALSE(raster.isGridStarted());
    movable.setPositionAtField(2, 3, 4.0f, 5.0f);
    EXPECT_TRUE(raster.isGridStarted());
    ASSERT_EQ(raster.getField(2, 3)->size(), 1u);
    zel::LevelObject* body = raster.getField(2, 3)->front();
    // Offsets count from the field's centre: 2 * 32 + 16 + 4 = 84 and 3 * 16 + 8 + 5 = 61.
    EXPECT_EQ(body->getX(), 84.0f);
    EXPECT_EQ(body->getY(), 61.0f);
    EXPECT_EQ(body->getAttachment(), &movable);
    EXPECT_EQ(body->getOwnerMovable(), &movable);
    body->copyCollisionInfo(&box);

    // A figure asking owners meets it: the movable agrees and hears nothing it minds.
    zel::LevelObject* own = figure.getLevelObject();
    figure.setSprite(nullptr);
    own->copyCollisionInfo(&box);
    own->setAskOwners(true);
    // This point lies in field (2, 3) too, and the outlines overlap: 82 to 90 meets 80 to 88
    // across.
    own->setPosition(86, 60);
    EXPECT_EQ(own->checkCollisions(true, false), (std::vector<zel::LevelObject*>{body}));
    EXPECT_EQ(calls, (leveltest::CallLog{"f.canCollideWithMovable(?, true)", "f.onCollisionWithMovable(?, true)"}));
    for (bool initiator : {true, false}) {
        EXPECT_TRUE(movable.canCollideWithFigure(&figure, initiator));
        EXPECT_TRUE(movable.canCollideWithTile(nullptr, initiator));
        EXPECT_TRUE(movable.canCollideWithMovable(&movable, initiator));
    }
    movable.setZLayer(4);
    EXPECT_EQ(body->getZLayer(), 4);
    movable.setBodyTuningB(7);
    EXPECT_EQ(body->getTuningB(), 7.0f);
    movable.setPosition(500, 8);
    // At x 500 the body stands in column 15, so only the figure's object remains here.
    EXPECT_EQ(*raster.getField(2, 3), (zel::LevelSubRaster::Field{own}));
}

} // namespace
