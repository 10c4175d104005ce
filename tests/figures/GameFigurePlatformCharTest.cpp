/*
 * Drives a platform character one update at a time over a flat strip of ground and checks its
 * speed, position and state after each step. The fixture holds the level, the character and a
 * scripted controller. A ground test places the character, runs one update so that it settles into
 * state 1, then holds an input and keeps updating; state 17 is the one seen in the air. Sideways
 * speeds follow a recurrence: nine tenths of the old speed plus a push that depends on how fast
 * the figure already is.
 */
#include "figures/GameFigurePlatformChar.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelObject.h"
#include "FigureTestSupport.h"

namespace {

using figuretest::Level;
using figuretest::ScriptedController;
using figuretest::where;
using Character = zel::GameFigurePlatformChar;

// Ground on row 5, its top at y 240: a character of half size 10 at y 229.9
// stands 0.1 above it, so every fall step of 0.15 lands.
constexpr float standingY = 229.9f;

class PlatformCharTest : public testing::Test {
protected:
    PlatformCharTest() : controller(&character)
    {
        level.row(5, -2, 60, 0x1);
        character.controller = &controller;
    }

    void place(float x, float y) { Level::body(character, x, y); }

    // Members are built in this order. The character takes the address of the raster inside level,
    // and the controller that of the character, so each must follow what it points to.
    Level level;
    Character character{&level.raster};
    ScriptedController controller;
};

TEST_F(PlatformCharTest, InTheAirItFallsFasterUpToItsLimit)
{
    // High enough that sixty updates of at most 5.5 each, under 330 in all, end long before the
    // ground.
    place(100, -2000);
    character.update();
    EXPECT_EQ(character.state, 17);
    EXPECT_EQ(character.stateTime, 1.0f);
    for (int i = 2; i <= 36; ++i) {
        character.update();
        ASSERT_NEAR(character.getSpeedY(), 0.15f * i, 1e-4) << i;
    }
    // 36 steps of 0.15 make 5.4; the 37th would give 5.55 and is cut to 5.5, so from here the
    // comparison can be exact.
    for (int i = 37; i <= 60; ++i) {
        character.update();
        ASSERT_EQ(character.getSpeedY(), 5.5f) << i;
    }
    EXPECT_EQ(character.stateTime, 60.0f);
}

TEST_F(PlatformCharTest, OnTheGroundItStaysDown)
{
    place(100, standingY);
    for (int i = 0; i < 20; ++i) {
        character.update();
        EXPECT_EQ(character.state, 1);
        EXPECT_EQ(character.getSpeedY(), 0.0f);
        EXPECT_EQ(where(character).globalPixelPositionY, standingY);
    }
}

TEST_F(PlatformCharTest, FromAStandstillItCreepsThenRunsAndStopsBeforeItTurns)
{
    place(100, standingY);
    character.update();
    controller.hold(1, 0);
    // Each value is 0.9 times the one before plus 0.018: 0.018, then 0.0162 + 0.018 = 0.0342, and
    // so on while the speed is below about 0.1.
    const float creeping[] = {0.018f, 0.0342f, 0.04878f, 0.061902f, 0.0737118f, 0.08434062f, 0.093906558f};
    for (float speed : creeping) {
        character.update();
        EXPECT_NEAR(character.getSpeedX(), speed, 1e-6);
    }
    // The first value is still a creeping step. Once past 0.1 the push grows to 2.7 (0.0923 + 2.7
    // = 2.7923), then falls to 0.9 near the top (2.5130 + 0.9 = 3.4130). The next sum, 3.97, is
    // cut to 3.6.
    const float running[] = {0.1025159f, 2.792264f, 3.413038f, 3.6f, 3.6f};
    for (float speed : running) {
        character.update();
        EXPECT_NEAR(character.getSpeedX(), speed, 1e-5);
    }
    controller.hold(-1, 0);
    // Braking uses the same rule with the sign reversed: 3.24 - 0.9 = 2.34. The next step would
    // give 2.106 - 2.7 = -0.594, which changes sign, so the speed becomes 0 for one update before
    // creeping starts the other way.
    const float turning[] = {2.34f, 0.0f, -0.018f, -0.0342f};
    for (float speed : turning) {
        character.update();
        EXPECT_NEAR(character.getSpeedX(), speed, 1e-5);
    }
    EXPECT_EQ(character.state, 1);
}

TEST_F(PlatformCharTest, ATinySpeedThatWouldChangeSignStopsInstead)
{
    place(100, standingY);
    character.update();
    // The axis scales the push, so this fraction of 0.018 gives a speed of 0.01. Reversing would
    // then lead to 0.009 - 0.018 = -0.009, a change of sign even at creeping speed.
    controller.hold(0.01f / 0.018f, 0);
    character.update();
    EXPECT_NEAR(character.getSpeedX(), 0.01f, 1e-7);
    controller.hold(-1, 0);
    character.update();
    EXPECT_EQ(character.getSpeedX(), 0.0f);
}

TEST_F(PlatformCharTest, WalkingAddsTheDistanceToTheStateTime)
{
    place(100, standingY);
    character.update();
    controller.hold(1, 0);
    float distance = 0.0f;
    for (int i = 0; i < 12; ++i) {
        const float x = where(character).globalPixelPositionX;
        character.update();
        distance += where(character).globalPixelPositionX - x;
    }
    EXPECT_NEAR(character.stateTime, distance, 1e-4);
}

TEST_F(PlatformCharTest, HoldingUpJumpsAtOnceAndAgainInTheAirEveryThirtyUpdates)
{
    place(100, standingY);
    character.update();
    controller.hold(0, -1);
    std::vector<int> jumps;
    for (int i = 0; i < 75; ++i) {
        character.update();
        // A jump sets the speed to exactly -6 whatever it was. After 29 falling steps it stands at
        // -1.65, so no update between two jumps can match.
        if (character.getSpeedY() == -6.0f)
            jumps.push_back(i);
        EXPECT_EQ(character.state, 17);
    }
    EXPECT_EQ(jumps, (std::vector<int>{0, 30, 60}));
}

TEST_F(PlatformCharTest, AJumpReachesItsApexAfterFortyUpdatesAndLands)
{
    place(100, standingY);
    character.update();
    controller.hold(0, -1);
    character.update();
    EXPECT_EQ(character.getSpeedY(), -6.0f);
    controller.hold(0, 0);
    // Each update takes 0.15 off the climb, and 40 times 0.15 is 6. The heights add up to 6 + 240
    // - 0.15 * 820 = 123.
    for (int i = 0; i < 40; ++i)
        character.update();
    EXPECT_NEAR(character.getSpeedY(), 0.0f, 1e-4);
    // 6 up in the jump's own update, then 6 - 0.15 k in the k-th after it.
    EXPECT_NEAR(where(character).globalPixelPositionY, standingY - 123.0f, 0.01);
    int updates = 0;
    // The counter bounds the loop, so a figure that never lands fails the check below instead of
    // hanging the test.
    while (character.state != 1 && updates++ < 100)
        character.update();
    EXPECT_EQ(character.state, 1);
}

TEST_F(PlatformCharTest, ALowCeilingQuartersTheClimbAndTheFigureComesDownAgain)
{
    place(100, standingY);
    // Its bottom 4.9 above the figure's head.
    level.objectAt(100, 205, 10, 0x1);
    character.update();
    controller.hold(0, -1);
    character.update();
    EXPECT_EQ(character.state, 17);
    // The gap of 4.9 is shorter than the first step of 6. The whole step is refused, the height
    // stays as it was, and -6 is cut to a quarter.
    EXPECT_FLOAT_EQ(character.getSpeedY(), -1.5f);
    EXPECT_EQ(where(character).globalPixelPositionY, standingY);
    controller.hold(0, 0);
    int updates = 0;
    while (character.state != 1 && updates++ < 60)
        character.update();
    EXPECT_EQ(character.state, 1);
    // Down on the ground, within the last fall step above it.
    EXPECT_NEAR(where(character).globalPixelPositionY, standingY, 1.0);
}

TEST_F(PlatformCharTest, AgainstAWallEachBlockedStepQuartersTheSpeed)
{
    place(100, standingY);
    zel::LevelObject& wall = level.objectAt(170, standingY, 10, 0x1);
    character.update();
    controller.hold(1, 0);
    std::vector<float> blockedSpeeds;
    for (int i = 0; i < 30; ++i) {
        const float x = where(character).globalPixelPositionX;
        character.update();
        // An unchanged x marks a blocked step, since the figure is held against the wall and its
        // speed does not drop to zero.
        if (where(character).globalPixelPositionX == x)
            blockedSpeeds.push_back(character.getSpeedX());
        ASSERT_LT(where(character).globalPixelPositionX + 10, wall.getX() - 10);
    }
    ASSERT_GE(blockedSpeeds.size(), 2u);
    // The figure arrives at full speed, and 3.6 / 4 = 0.9. The next update builds that up to 0.81
    // + 2.7 = 3.51 before the wall quarters it again, to 0.8775.
    EXPECT_FLOAT_EQ(blockedSpeeds[0], 0.9f);
    EXPECT_FLOAT_EQ(blockedSpeeds[1], 0.8775f);
}

} // namespace
