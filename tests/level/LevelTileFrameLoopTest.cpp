/*
 * Checks a tile that picks its frame, shrinks and hurts according to a clock set by hand. The tile
 * works out its state when its image is asked for, so the tests set the clock, call getImage and
 * only then read the frame, the scale or the effect of a touch. Touches go straight to
 * onCollisionWithFigure, without a collision search.
 */
#include "level/LevelTileFrameLoop.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/ImageCollisionInfo.h"
#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "platform/Timer.h"
#include "render/Image.h"
#include "LevelTestSupport.h"
#include "support/LogCapture.h"

namespace {

using testsupport::logged;
using leveltest::PuppetFigure;
using leveltest::SetClock;

// A "Blink" tile (4 frames) at (200, 200), made when the clock reads 0.
class FrameLoopTest : public testing::Test {
protected:
    FrameLoopTest()
    {
        // The clock must stand at 0 before the tile is made, since the tile counts its age from
        // its construction; that is why the tile is a pointer filled in here.
        SetClock::at(0);
        raster.setFieldSize(48, 48);
        tile.reset(new zel::LevelTileFrameLoop(&raster, "Blink", 0, false, 0, 0, 0));
        tile->setPosition(200, 200);
    }

    leveltest::RegisteredTiles tiles;
    SetClock clock;
    zel::LevelRaster raster;
    PuppetFigure figure{&raster};
    std::unique_ptr<zel::LevelTileFrameLoop> tile;
};

TEST_F(FrameLoopTest, FramesFollowTheClock)
{
    // The readings fit 25 ms per frame and a round of 100 ms: 30 is in frame 1, 60 in frame 2, and
    // 110 is 10 ms into the next round, so frame 0.
    const struct {
        std::uint32_t ms;
        int frame;
    } steps[] = {{0, 0}, {20, 0}, {30, 1}, {60, 2}, {110, 0}};
    for (const auto& step : steps) {
        SetClock::at(step.ms);
        EXPECT_EQ(tile->getLevelObject()->getImage()->getFrame(), step.frame) << step.ms;
    }
    EXPECT_FALSE(tile->getImage()->isMergeable());
    // A shared clock takes over from the tile's own.
    SetClock::at(1000);
    // This timer starts at 1000, so at 1030 it has run for 30 ms, which is frame 1.
    zel::Timer shared;
    tile->setExternalTimer(&shared);
    SetClock::at(1030);
    tile->getImage();
    EXPECT_EQ(tile->getCurrentFrame(), 1);
}

TEST_F(FrameLoopTest, ATriggeredTileShrinksAwayAndLeavesTheRaster)
{
    PuppetFigure stranger(&raster);
    tile->addTriggerFigure(&figure);
    SetClock::at(1000);
    tile->onCollisionWithFigure(&stranger, false);
    tile->onCollisionWithFigure(&figure, false);
    // The shrinking takes 200 ms from the touch at 1000: at 1100 the scale is 1 - 100 / 200 = 0.5.
    // The image's height gets the square of that, 0.25. At exactly 1200 the tile is still placed,
    // at scale 0; it leaves the raster only once the time has passed.
    const struct {
        std::uint32_t ms;
        float scale;
        bool placed;
    } steps[] = {{1000, 1.0f, true}, {1100, 0.5f, true}, {1200, 0.0f, true}, {1201, 0.0f, false}};
    for (const auto& step : steps) {
        SetClock::at(step.ms);
        zel::Image* image = tile->getImage();
        EXPECT_FLOAT_EQ(tile->getScale(), step.scale) << step.ms;
        EXPECT_FLOAT_EQ(image->getScaleY(), step.scale * step.scale) << step.ms;
        EXPECT_EQ(tile->getLevelObject()->isPlaced(), step.placed) << step.ms;
    }
    tile->reset();
    // 300 ms after the touch the tile would be gone, so a scale of 1 here, before and after
    // getImage, means that the reset also ended the shrinking.
    SetClock::at(1300);
    EXPECT_FLOAT_EQ(tile->getScale(), 1.0f);
    tile->getImage();
    EXPECT_FLOAT_EQ(tile->getScale(), 1.0f);
}

// One touch and what it must do. The push is the vertical speed the tile is set to give; knock is
// the sideways push expected, and pushes holds the vertical pushes that should reach the figure.
struct HurtCase {
    const char* name;
    bool inFrames;
    std::uint32_t ms;
    float figureX;
    float figureSpeedY;
    float push;
    int state;
    bool hurt;
    float knock;
    std::vector<float> pushes;
};

TEST_F(FrameLoopTest, AHurtingTileHurtsKnocksAndPushes)
{
    // The vertical push is given only if it takes the figure further in the push's direction. At
    // -10 a figure already rises faster than a push of -8, so it gets none; at 2 it gets the -8,
    // and at -1 a push down of 5 arrives. A push of 0 sends nothing.
    const std::vector<HurtCase> cases = {
        {"right of the contact point", false, 0, 230, 0, 0, 0, true, 3, {}},
        {"left of it", false, 0, 170, 0, 0, 0, true, -3, {}},
        {"frames 2 to 3, at frame 2", true, 60, 230, 0, 0, 0, true, 3, {}},
        {"frames 2 to 3, at frame 0", true, 0, 230, 0, 0, 0, false, 0, {}},
        {"a push up on a figure rising faster", false, 0, 230, -10, -8, 0, true, 3, {}},
        {"a push up on a falling figure", false, 0, 230, 2, -8, 0, true, 3, {-8}},
        {"a push down on a rising figure", false, 0, 230, -1, 5, 0, true, 3, {5}},
        {"defeated", false, 0, 230, 0, 0, 49, false, 0, {}},
        {"state 51", false, 0, 230, 0, 0, 51, false, 0, {}},
    };
    for (const HurtCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new victim for each case, so health starts at 100 and the lists of pushes are empty.
        PuppetFigure victim(&raster);
        victim.getLevelObject()->setPosition(c.figureX, 200);
        victim.speedY = c.figureSpeedY;
        victim.state = c.state;
        if (c.inFrames)
            tile->setHurtingInFrames(true, 2, 3, c.push);
        else
            tile->setHurting(true, c.push);
        // The side of the knock is judged from this point: a figure at 230 is thrown right, one at
        // 170 left.
        tile->getLevelObject()->setCollisionPosition(200, 200);
        SetClock::at(c.ms);
        // Brings the frame up to date first; the cases limited to frames 2 to 3 depend on it.
        tile->getImage();
        tile->onCollisionWithFigure(&victim, false);
        EXPECT_EQ(victim.getHealth(), c.hurt ? 99.0f : 100.0f);
        EXPECT_EQ(victim.pushesX, c.hurt ? std::vector<float>{c.knock} : std::vector<float>{});
        EXPECT_EQ(victim.pushesY, c.pushes);
        if (c.hurt) {
            EXPECT_EQ(victim.state, 48);
        }
    }
    // While hurting, the outline is that of the frame shown.
    SetClock::at(30);
    // The pointers are compared, so the tile must use the very outline that createCollisionInfo
    // hands out for the same frame and arguments.
    EXPECT_EQ(tile->getLevelObject()->getCollisionInfo(),
              zel::createCollisionInfo(*tile->getImage(), 0, 128, false, 0, 0));
}

// An image without frames plays nothing: no division by zero, one line.
TEST_F(FrameLoopTest, AnImageWithoutFramesPlaysNothing)
{
    std::unique_ptr<zel::LevelTileFrameLoop> empty;
    // Swallows what the constructor says about the missing picture, so that only the lines from
    // getImage are compared below.
    testing::internal::CaptureStderr();
    empty.reset(new zel::LevelTileFrameLoop(&raster, "Missing", 0, false, 0, 0, 0));
    testing::internal::GetCapturedStderr();
    SetClock::at(500);
    EXPECT_EQ(logged([&] {
                  empty->getImage();
                  empty->getImage();
              }),
              (std::vector<std::string>{" w [LevelTile] Frame-loop tile Missing has no frames to play"}));
    EXPECT_EQ(empty->getCurrentFrame(), 0);
}

} // namespace
