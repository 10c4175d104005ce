/*
 * Checks which figures a bridge tile stops, and how a fading bridge adds a wave over time to that
 * rule. The tile answers canCollideWithFigure from the figure's state and vertical speed; one test
 * asks through moveStep instead, so that the answer is seen to decide a real contact. For the
 * fading bridge the set clock moves the wave, and from the wave follow both solidity and the alpha
 * of its image.
 */
#include "level/LevelTileBridge.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "level/LevelTileFadingBridge.h"
#include "platform/Timer.h"
#include "render/Image.h"
#include "LevelTestSupport.h"
#include "support/LogCapture.h"

namespace {

using testsupport::logged;
using leveltest::PuppetFigure;
using leveltest::SetClock;

class BridgeTest : public testing::Test {
protected:
    leveltest::RegisteredTiles tiles;
    SetClock clock;
    zel::LevelRaster raster;
    PuppetFigure figure{&raster};
};

TEST_F(BridgeTest, ABridgeHoldsWhatFallsAndLetsWhatRisesThrough)
{
    zel::LevelTileBridge bridge(&raster, "Plank", 0x1, true, 0, 0, 0);
    EXPECT_TRUE(bridge.getLevelObject()->isAskingOwners());
    // Rising (negative speedY) lets a figure through in states 0 and 17, while states 0x40 and
    // 0x41 are held even when rising. Speed 0 counts as held.
    const struct {
        int state;
        float speedY;
        bool held;
    } cases[] = {{0, -3, false}, {0, 0, true}, {0, 2, true}, {0x40, -3, true}, {0x41, -1, true}, {17, -0.5f, false}};
    // The comma expression sets the figure's state and speed before its address is passed on, so
    // the tile sees the values of this case.
    for (const auto& c : cases)
        EXPECT_EQ(bridge.canCollideWithFigure((figure.state = c.state, figure.speedY = c.speedY, &figure), true),
                  c.held)
            << c.state << " " << c.speedY;
    EXPECT_TRUE(bridge.canCollideWithTile(nullptr, true));
}

// A figure moving up through a bridge is not stopped; one falling onto it is.
TEST_F(BridgeTest, TheRuleDecidesRealContacts)
{
    raster.setFieldSize(48, 48);
    zel::LevelTileBridge bridge(&raster, "Ground", 0x1, true, 0, 0, 0);
    // Field (2, 2) covers 96 to 144 on both axes. The figure's box around (120, 150) spans y 140
    // to 160 and so overlaps the field from the start; the direction of movement has to make the
    // difference.
    bridge.placeAtField(2, 2);
    figure.setSprite(nullptr);
    zel::LevelObject* body = figure.getLevelObject();
    zel::CollisionInfo box;
    box.addLine(-10, -10, 10, 10);
    body->copyCollisionInfo(&box);
    body->setCollisionRadius(1);
    body->setPosition(120, 150);
    figure.speedY = -4;
    EXPECT_FALSE(figure.moveStep(0, -4));
    figure.speedY = 4;
    EXPECT_TRUE(figure.moveStep(0, 4));
    // Cleared while the bridge still exists: as a local it is destroyed before the raster, which
    // belongs to the fixture.
    raster.clear();
}

TEST_F(BridgeTest, AFadingBridgeFollowsItsWave)
{
    // Set before the timer is made, so the times in the cases are the timer's own time.
    SetClock::at(0);
    zel::Timer timer;
    zel::LevelTileFadingBridge bridge(&raster, "Plank", 0x1, true, 0, 0, 0);
    bridge.setTimer(&timer);
    // A falling figure meets the plain bridge rule, which leaves the wave alone to decide.
    figure.speedY = 1;
    // The expected values fit wave[1] + wave[0] * sine, with wave[2] as the period in seconds,
    // held to 0..1 for the alpha. For {1, 0.5, 2, 0}: at 500 ms, a quarter period, 0.5 + 1 gives
    // 255; at 1500 ms 0.5 - 1 is below 0, so 0 and not solid; at 0 ms 0.5 gives 127.
    const struct {
        const char* name;
        std::vector<float> wave;
        std::uint32_t ms;
        bool solid;
        unsigned alpha;
    } cases[] = {
        {"the bottom of the default wave", {2, 2, 1, 0}, 750, false, 0},
        {"its top", {2, 2, 1, 0}, 250, true, 255},
        {"a lower wave below 0", {1, 0.5f, 2, 0}, 1500, false, 0},
        {"a lower wave at its top", {1, 0.5f, 2, 0}, 500, true, 255},
        {"a lower wave between", {1, 0.5f, 2, 0}, 0, true, 127},
        {"a phase moves it", {2, 2, 1, 0.5f}, 250, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bridge.setWave(c.wave[0], c.wave[1], c.wave[2], c.wave[3]);
        SetClock::at(c.ms);
        EXPECT_EQ(bridge.canCollideWithFigure(&figure, true), c.solid);
        EXPECT_EQ(bridge.canCollideWithTile(nullptr, true), c.solid);
        EXPECT_EQ(bridge.getLevelObject()->getImage()->getColor(0) >> 24, c.alpha);
    }
    // Solid or not, a rising figure passes.
    bridge.setWave(2, 2, 1, 0);
    SetClock::at(250);
    figure.speedY = -1;
    EXPECT_FALSE(bridge.canCollideWithFigure(&figure, true));

    // The alpha changes only when the image is asked for.
    bridge.getLevelObject()->getImage();
    SetClock::at(750);
    // The qualified call goes past the fading bridge's own getImage and shows the stored image,
    // which still has the alpha of 250 ms.
    EXPECT_EQ(bridge.LevelTile::getImage()->getColor(0) >> 24, 255u);
    bridge.setBlendMode(1);
    EXPECT_NE(bridge.LevelTile::getImage()->getFlags() & zel::Image::FLAG_BLEND, 0u);
}

// Without its clock the bridge stands as at time 0 and says so once.
TEST_F(BridgeTest, AFadingBridgeWithoutItsClockStandsStill)
{
    zel::LevelTileFadingBridge bridge(&raster, "Plank", 0x1, true, 0, 0, 0);
    figure.speedY = 1;
    bool solid = false;
    EXPECT_EQ(logged([&] {
                  // Two questions but one log line: the warning is given once per bridge. The
                  // default wave at time 0 is at its middle, above 0, and so solid.
                  solid = bridge.canCollideWithFigure(&figure, true);
                  bridge.canCollideWithTile(nullptr, true);
              }),
              (std::vector<std::string>{
                  " w [LevelTile] Fading bridge Plank has no timer: it stays as at time 0"}));
    EXPECT_TRUE(solid);
    // Solidity still follows the wave at time 0, here -3.
    bridge.setWave(2, -3, 1, 0);
    EXPECT_FALSE(bridge.canCollideWithTile(nullptr, true));
    // Its image keeps the alpha it has.
    EXPECT_EQ(bridge.getImage()->getColor(0) >> 24, 255u);
    // A wave of no period stays at its middle.
    zel::Timer timer;
    bridge.setTimer(&timer);
    // A period of 0 must not be divided by; the middle of 2 is above 0, so the bridge is solid.
    bridge.setWave(2, 2, 0, 0.25f);
    EXPECT_TRUE(bridge.canCollideWithTile(nullptr, true));
}

} // namespace
