/*
 * Checks when a breakable tile breaks and what it shows and throws out when it does. A figure is
 * first registered as a breaker, with or without a needed state or direction; a collision report
 * then breaks the tile, or starts a countdown that update carries on. Breaking swaps the image and
 * type mask and sets off the particle bursts, whose speeds the tests read back as ranges because
 * they vary from particle to particle. Each test gets a fresh brick, since a broken tile stays
 * broken.
 */
#include "level/LevelTileBreakable.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelObject.h"
#include "level/LevelParticles.h"
#include "level/LevelRaster.h"
#include "platform/Timer.h"
#include "render/Image.h"
#include "LevelTestSupport.h"

namespace {

using leveltest::PuppetFigure;

// A brick at field (5, 5) of a raster of 48-pixel fields, with one burst of
// four "Debris" particles, and a figure standing left of it.
class BreakableTest : public testing::Test {
protected:
    BreakableTest()
    {
        raster.setFieldSize(48, 48);
        brick.reset(new zel::LevelTileBreakable(&raster, "Brick", 0x1, false, 0, 0, 0));
        // The middle of field 5 is 5 * 48 + 24 = 264 on both axes, so the figure at (200, 264)
        // stands at the same height, 64 pixels to the left.
        brick->setPositionToField(5, 5, 0, 0);
        brick->setBrokenImage("Crumble", 0x40);
        brick->setTimer(&timer);
        brick->addParticles("Debris", 0, 0, 4);
        figure.getLevelObject()->setPosition(200, 264);
    }

    // The x or y speeds of the first burst, one per particle slot.
    std::vector<float> velocities(bool x) const
    {
        std::vector<float> values;
        const zel::LevelParticles* burst = brick->getParticleSets().front();
        for (int i = 0; i < burst->getParticleCount(); ++i)
            values.push_back(x ? burst->getParticle(i)->velocityX : burst->getParticle(i)->velocityY);
        return values;
    }

    // Both bounds are included. An empty list fails, so a burst without particles cannot pass a
    // range check.
    static bool within(const std::vector<float>& values, float low, float high)
    {
        for (float v : values)
            if (v < low || v > high)
                return false;
        return !values.empty();
    }

    // Members are destroyed in reverse order: the brick goes first, while the raster, timer and
    // figure it was given still exist, and the registered images go last.
    leveltest::RegisteredTiles tiles;
    leveltest::SetClock clock;
    zel::LevelRaster raster;
    zel::Timer timer;
    PuppetFigure figure{&raster};
    std::unique_ptr<zel::LevelTileBreakable> brick;
};

TEST_F(BreakableTest, AnUnconditionalBreakerBreaksItAtOnce)
{
    brick->addBreaker(&figure);
    // Without a delay the collision report itself breaks the tile; no update is needed.
    brick->onCollisionWithFigure(&figure, false);
    EXPECT_TRUE(brick->isBroken());
    // The mask given to setBrokenImage replaces the 0x1 the brick was made with.
    EXPECT_EQ(brick->getLevelObject()->getTypeMask(), 0x40);
    EXPECT_EQ(brick->getLevelObject()->getImage(), brick->getBrokenImage());
    EXPECT_EQ(brick->getImage(), brick->getBrokenImage());
    ASSERT_NE(brick->getBrokenImage(), nullptr);
    EXPECT_EQ(brick->getBrokenImage()->getFlags(), 0x22u);
    const zel::LevelParticles* burst = brick->getParticleSets().front();
    for (int i = 0; i < burst->getParticleCount(); ++i)
        EXPECT_TRUE(burst->getParticle(i)->active);
    EXPECT_TRUE(within(velocities(true), -1, 1));
    EXPECT_TRUE(within(velocities(false), 0, 2));
    // Broken once and for all.
    brick->onCollisionWithFigure(&figure, false);
    EXPECT_TRUE(brick->isBroken());
}

TEST_F(BreakableTest, AStatedBreakerNeedsItsStateAndThrowsDebrisItsWay)
{
    brick->addBreaker(&figure, 17, false);
    // A touch in any state other than the registered 17 must leave the tile whole.
    figure.state = 1;
    brick->onCollisionWithFigure(&figure, false);
    EXPECT_FALSE(brick->isBroken());
    figure.state = 17;
    figure.speedX = 4;
    brick->onCollisionWithFigure(&figure, false);
    EXPECT_TRUE(brick->isBroken());
    // The bounds are 0.5 and 1.2 times the figure's speed of 4, so all debris flies the way the
    // figure was going.
    EXPECT_TRUE(within(velocities(true), 2.0f, 4.8f));
    // The y speeds keep the burst's own range.
    EXPECT_TRUE(within(velocities(false), -7, 2));
}

TEST_F(BreakableTest, ADirectionalBreakerMustRunIntoTheTile)
{
    // The tile's middle is at x 264. A figure at 200 must face right (1) and one at 300 must face
    // left (-1); at exactly 264 it is on neither side, so no direction breaks the tile.
    const struct {
        const char* name;
        float figureX;
        int direction;
        bool breaks;
    } cases[] = {
        {"left, running right", 200, 1, true},
        {"left, running left", 200, -1, false},
        {"right, running left", 300, -1, true},
        {"exactly above", 264, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A tile of its own for each case, as a break in one would carry over to the next.
        zel::LevelTileBreakable tile(&raster, "Brick", 0x1, false, 0, 0, 0);
        tile.setPositionToField(5, 5, 0, 0);
        figure.getLevelObject()->setPosition(c.figureX, 240);
        figure.direction = c.direction;
        tile.addBreaker(&figure, 0, true);
        tile.onCollisionWithFigure(&figure, false);
        EXPECT_EQ(tile.isBroken(), c.breaks);
    }
}

TEST_F(BreakableTest, ADelayCountsUpdatesAfterTheFirstTouch)
{
    brick->addBreaker(&figure);
    brick->setBreakDelay(3.9f);
    brick->update();
    // The delay of 3.9 is cut to 3, and an update before any touch does not count down.
    EXPECT_EQ(brick->getBreakCountdown(), 3);
    brick->onCollisionWithFigure(&figure, false);
    // The first touch starts the countdown and already takes one step; further touches take none,
    // so standing on the tile does not hurry it.
    EXPECT_EQ(brick->getBreakCountdown(), 2);
    brick->onCollisionWithFigure(&figure, false);
    EXPECT_EQ(brick->getBreakCountdown(), 2);
    brick->update();
    brick->update();
    // Reaching 0 is not yet the break: that comes with the next update, the third after the touch.
    EXPECT_EQ(brick->getBreakCountdown(), 0);
    EXPECT_FALSE(brick->isBroken());
    brick->update();
    EXPECT_TRUE(brick->isBroken());
    // Broken without a breaker: the plain debris speeds.
    EXPECT_TRUE(within(velocities(true), -1, 1));

    // A negative delay acts as none, and update never breaks by itself.
    zel::LevelTileBreakable other(&raster, "Brick", 0x1, false, 0, 0, 0);
    other.addBreaker(&figure);
    other.setBreakDelay(-2);
    other.update();
    EXPECT_FALSE(other.isBroken());
    other.onCollisionWithFigure(&figure, false);
    EXPECT_TRUE(other.isBroken());
    // Nothing set to show once broken: nothing is drawn.
    EXPECT_EQ(other.getImage(), nullptr);
}

TEST_F(BreakableTest, AOneWayTileHoldsFallingFiguresOnly)
{
    brick->makeOneWay();
    EXPECT_TRUE(brick->getLevelObject()->isAskingOwners());
    // Negative speedY is upward. In state 0 only a rising figure passes, and a speed of 0 counts
    // as held; in the states 0x23, 0x40 and 0x42 the figure is held even while rising.
    const struct {
        int state;
        float speedY;
        bool held;
    } cases[] = {{0, -3, false}, {0, 0, true}, {0, 2, true}, {0x23, -3, true}, {0x40, -9, true}, {0x42, -1, true}};
    for (const auto& c : cases) {
        figure.state = c.state;
        figure.speedY = c.speedY;
        EXPECT_EQ(brick->canCollideWithFigure(&figure, true), c.held) << c.state << " " << c.speedY;
    }
    zel::LevelTileBreakable plain(&raster, "Brick", 0x1, false, 0, 0, 0);
    EXPECT_TRUE(plain.canCollideWithFigure(&figure, true));
}

TEST_F(BreakableTest, ItsBurstsAreUpdatedAndMoveAfterTheBreak)
{
    brick->addBreaker(&figure);
    brick->breakTile(0);
    const zel::LevelParticles* burst = brick->getParticleSets().front();
    const float before = burst->getParticle(0)->body->getY();
    // Read before the update, because the step is made with the speed the particle has at that
    // moment.
    const float speed = burst->getParticle(0)->velocityY;
    brick->update();
    EXPECT_FLOAT_EQ(burst->getParticle(0)->body->getY(), before + speed);
    // A second break call leaves a broken tile broken.
    brick->breakTile(99);
    EXPECT_TRUE(brick->isBroken());
}

} // namespace
