/*
 * Checks a figure that rises by itself while a controller steers it sideways. Each test sets up a
 * level, a flyer and a controller, runs updates and compares speeds and positions. The rise gains
 * 0.15 per update up to 5.5, and the sideways speed settles where damping and push balance.
 * Vertical and sideways steps are tried separately, so one can be blocked while the other still
 * runs.
 */
#include "figures/GameFigureVerticalFlying.h"

#include <gtest/gtest.h>

#include "level/LevelObject.h"
#include "FigureTestSupport.h"

namespace {

using figuretest::Level;
using figuretest::ScriptedController;
using figuretest::where;
using Flyer = zel::GameFigureVerticalFlying;

// A flyer steered by a controller of its own, placed on a level of its own.
struct Rig {
    // Flyer and controller hold each other's addresses, so a Rig has to stay where it was built; a
    // copy would still point into the old one.
    Rig(float x, float y)
    {
        flyer.controller = &controller;
        Level::body(flyer, x, y);
    }

    Level level;
    Flyer flyer{&level.raster};
    ScriptedController controller{&flyer};
};

TEST(VerticalFlyingTest, ItRisesFasterUpToItsTopSpeed)
{
    Rig rig(100, 100);
    Flyer& flyer = rig.flyer;
    flyer.update();
    EXPECT_FLOAT_EQ(flyer.getSpeedY(), -0.15f);
    EXPECT_EQ(flyer.getSpeedX(), 0.0f);
    EXPECT_FLOAT_EQ(where(flyer).globalPixelPositionY, 99.85f);
    // After 36 updates the speed is about -5.4, just short of the limit; the 37th would pass it
    // and is cut to -5.5.
    for (int i = 2; i <= 36; ++i)
        flyer.update();
    EXPECT_GT(flyer.getSpeedY(), -5.5f);
    for (int i = 37; i <= 200; ++i) {
        flyer.update();
        ASSERT_EQ(flyer.getSpeedY(), -5.5f) << i;
    }
    EXPECT_EQ(flyer.state, 0);
    EXPECT_EQ(flyer.stateTime, 0.0f);
}

TEST(VerticalFlyingTest, SteeringHasInertiaAndSettlesAtItsTopSpeed)
{
    // Far to the left, so that about 150 steps of at most 5.3 to the right end well before the
    // right edge of the band.
    Rig rig(-3000, 100);
    Flyer& flyer = rig.flyer;
    rig.controller.hold(1, 0);
    flyer.update();
    EXPECT_FLOAT_EQ(flyer.getSpeedX(), 0.6f);
    flyer.update();
    // Two dampings apply before the push: 0.985 * 0.9 = 0.8865. The speed stops growing where v =
    // 0.8865 v + 0.6, that is at about 5.286.
    EXPECT_FLOAT_EQ(flyer.getSpeedX(), 0.6f * 0.985f * 0.9f + 0.6f);
    for (int i = 0; i < 150; ++i)
        flyer.update();
    EXPECT_NEAR(flyer.getSpeedX(), 0.6f / (1.0f - 0.8865f), 1e-3);
}

struct BandCase {
    float x;
    float axis;
    float moved;
};

TEST(VerticalFlyingTest, ItStaysInsideItsBandButMayAlwaysTurnBack)
{
    // The rows bracket the limits: going left still works at -100 but not at -120, going right at
    // 145 but not at 150. Beyond a limit the step back is allowed.
    const BandCase cases[] = {
        {-120, -1, 0}, {-120, 1, 0.6f}, {-100, -1, -0.6f}, {150, 1, 0}, {150, -1, -0.6f}, {145, 1, 0.6f},
    };
    for (const BandCase& c : cases) {
        // A fresh rig for each row, so that no speed carries over and a permitted first step is
        // exactly one push of 0.6.
        Rig rig(c.x, 100);
        rig.controller.hold(c.axis, 0);
        rig.flyer.update();
        EXPECT_NEAR(where(rig.flyer).globalPixelPositionX - c.x, c.moved, 1e-4) << c.x << " " << c.axis;
    }
}

TEST(VerticalFlyingTest, ASolidCeilingSlowsTheRiseAndTheSidewaysStepStillRuns)
{
    Rig rig(100, 100);
    Flyer& flyer = rig.flyer;
    // Its bottom 0.1 pixels above the flyer's head.
    rig.level.objectAt(100, 79.9f, 10, 0x1);
    rig.controller.hold(1, 0);
    flyer.update();
    // The rise of 0.15 does not fit into the gap of 0.1. It is refused and the speed keeps three
    // quarters, -0.1125.
    EXPECT_FLOAT_EQ(flyer.getSpeedY(), -0.15f * 0.75f);
    EXPECT_EQ(where(flyer).globalPixelPositionY, 100.0f);
    EXPECT_FLOAT_EQ(where(flyer).globalPixelPositionX, 100.6f);
    EXPECT_EQ(flyer.moveDone, 1);
    EXPECT_FLOAT_EQ(flyer.lastX, 100.0f);
}

TEST(VerticalFlyingTest, ItFliesIntoWhatIsNotSolidAndBothSidesHearOfIt)
{
    Level level;
    leveltest::CallLog calls;
    // The recording wrapper replaces the plain flyer here, so the parts of a Rig are set up by
    // hand.
    leveltest::Recording<Flyer> flyer("flyer", calls, &level.raster);
    ScriptedController controller(&flyer);
    flyer.controller = &controller;
    Level::body(flyer, 100, 100);
    leveltest::RecordingTile cloud("cloud", calls, &level.raster);
    leveltest::giveSquare(*cloud.getLevelObject(), 10);
    cloud.setPosition(100, 79.9f);
    flyer.update();
    EXPECT_FLOAT_EQ(where(flyer).globalPixelPositionY, 99.85f);
    // The order counts as well: the flyer hears of the contact before the tile does.
    EXPECT_EQ(calls, (leveltest::CallLog{"flyer.onCollisionWithTile(cloud, true)",
                                         "cloud.onCollisionWithFigure(flyer, false)"}));
}

} // namespace
