/*
 * Drives a moving platform tile by hand against puppet figures, with no window or clock: a contact
 * call lets a figure board, and each update moves the platform by its velocity and then carries
 * whoever is aboard. Speeds are therefore in pixels per update, and y grows downwards. The
 * fixture's platform starts every test at (500, 300), while the puppets share its raster and live
 * until the test ends.
 */
#include "level/LevelTileFlyingPlatform.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "LevelTestSupport.h"

namespace {

using leveltest::PuppetFigure;

// A "Platform" tile (96 x 24) at (500, 300) on a raster of 48-pixel fields.
class PlatformTest : public testing::Test {
protected:
    PlatformTest()
    {
        raster.setFieldSize(48, 48);
        platform.setPosition(500, 300);
    }

    // The list holds pointers, so a reference handed out earlier stays good when a later call
    // makes the list grow.
    PuppetFigure& figureAt(float x, float y)
    {
        figures.emplace_back(new PuppetFigure(&raster));
        figures.back()->getLevelObject()->setPosition(x, y);
        return *figures.back();
    }

    static float xOf(const zel::GameFigure& figure) { return figure.getLevelObject()->getLocation().globalPixelPositionX; }
    static float yOf(const zel::GameFigure& figure) { return figure.getLevelObject()->getLocation().globalPixelPositionY; }

    // The tiles and the raster come before the platform because its constructor looks up its
    // picture by name and takes the raster.
    leveltest::RegisteredTiles tiles;
    zel::LevelRaster raster;
    zel::LevelTileFlyingPlatform platform{&raster, "Platform", 0x1, false, 0, 0, 0};
    std::vector<std::unique_ptr<PuppetFigure>> figures;
};

TEST_F(PlatformTest, VelocitySetsSpeedAndDirections)
{
    // The speed is the length of the vector, sqrt(9 + 16) = 5. A component of zero counts as
    // direction 1, as the second call shows for x.
    platform.setVelocity(3, 4);
    EXPECT_EQ(platform.getSpeed(), 5.0f);
    EXPECT_EQ(platform.getDirectionX(), 1.0f);
    EXPECT_EQ(platform.getDirectionY(), 1.0f);
    platform.setVelocity(0, -2);
    EXPECT_EQ(platform.getSpeed(), 2.0f);
    EXPECT_EQ(platform.getDirectionX(), 1.0f);
    EXPECT_EQ(platform.getDirectionY(), -1.0f);
    EXPECT_TRUE(platform.getLevelObject()->isAskingOwners());
}

TEST_F(PlatformTest, ItEasesRoundAtItsLimits)
{
    // One pixel short of the right limit, so the first move of 2 ends at 201 and triggers the
    // turn.
    platform.setPosition(199, 300);
    platform.setHorizontalLimits(100, 200);
    platform.setVelocity(2, 0);
    std::vector<float> velocities;
    for (int i = 0; i < 4; ++i) {
        platform.update();
        velocities.push_back(platform.getVelocityX());
    }
    // Past 200 after the first move: it turns and slows, 0.95 v - 0.05 x 2.
    EXPECT_FLOAT_EQ(velocities[0], 1.8f);
    // The same step again: 0.95 x 1.8 - 0.1 = 1.61, then 0.95 x 1.61 - 0.1 = 1.4295. The direction
    // flips at once, while the velocity is still positive.
    EXPECT_FLOAT_EQ(velocities[1], 1.61f);
    EXPECT_FLOAT_EQ(velocities[2], 1.4295f);
    EXPECT_EQ(platform.getDirectionX(), -1.0f);
    for (int i = 0; i < 200; ++i)
        platform.update();
    // Each step averages the old velocity with plus or minus 2, so it cannot exceed 2. From 201
    // the platform coasts about 11 pixels further before it really turns back; the bounds of 60
    // and 240 leave room for that.
    EXPECT_LE(std::abs(platform.getVelocityX()), 2.0f);
    EXPECT_GE(platform.getLevelObject()->getX(), 60.0f);
    EXPECT_LE(platform.getLevelObject()->getX(), 240.0f);
}

TEST_F(PlatformTest, PassengersArePulledToTheCarryHeightByTheirDistance)
{
    // At the carry height the weight 5 is clamped to 1; 49 pixels off it is 0.1.
    const struct {
        // Pixels below the carry height, which is 300 - 30 = 270. The numbers fit a weight of 5 /
        // (distance + 1): at 4 it is exactly 1 and the rider arrives in one update, at 49 it is
        // 0.1 and takes off 4.9.
        float offHeight;
        float afterOneUpdate;
    } cases[] = {{0, 270}, {4, 270}, {49, 270 + 49 - 4.9f}};
    for (const auto& c : cases) {
        zel::LevelTileFlyingPlatform carrier(&raster, "Platform", 0x1, false, 0, 0, 0);
        carrier.setPosition(500, 300);
        carrier.setCarryOffset(-30);
        carrier.setCarryTolerance(60);
        PuppetFigure& rider = figureAt(500, 270 + c.offHeight);
        carrier.onCollisionWithFigure(&rider, false);
        // A second contact while aboard must not enter the figure twice, or it would be carried
        // twice per update.
        carrier.onCollisionWithFigure(&rider, false);
        ASSERT_EQ(carrier.getPassengers().size(), 1u);
        carrier.update();
        EXPECT_NEAR(yOf(rider), c.afterOneUpdate, 1e-3) << c.offHeight;
    }
    // Beyond the tolerance a figure does not board.
    PuppetFigure& far = figureAt(500, 270 + 60);
    platform.setCarryOffset(-30);
    platform.setCarryTolerance(60);
    // This figure is exactly 60 away, so the tolerance itself is already outside; the rider 49
    // away above did board.
    platform.onCollisionWithFigure(&far, false);
    EXPECT_TRUE(platform.getPassengers().empty());
}

TEST_F(PlatformTest, PassengersRideAlongAndLeaveAtTheEdges)
{
    platform.setVelocity(2, 0);
    PuppetFigure& rider = figureAt(500, 270);
    rider.state = 17;
    platform.onCollisionWithFigure(&rider, false);
    platform.update();
    // The rider gets the platform's own 2 pixels in the same update, and its state becomes 1 while
    // it is carried.
    EXPECT_EQ(xOf(rider), 502.0f);
    EXPECT_EQ(rider.state, 1);
    EXPECT_FLOAT_EQ(platform.getLevelObject()->getX(), 502.0f);
    // Half the width (the image reports 94 of its 96 pixels) plus 5 from the
    // middle: still aboard; one pixel more: off.
    platform.setVelocity(0, 0);
    // The platform now stands still at 502, so the edge can be measured from there: 94 / 2 + 5 =
    // 52.
    rider.getLevelObject()->setPosition(502 + 52, 270);
    platform.update();
    EXPECT_EQ(platform.getPassengers().size(), 1u);
    rider.getLevelObject()->setPosition(502 + 53, 270);
    rider.speedX = 1;
    platform.update();
    EXPECT_TRUE(platform.getPassengers().empty());
    // Moving outwards it was launched.
    EXPECT_EQ(rider.state, 17);
    // The push goes the way the figure was moving, here to the right, and upwards.
    EXPECT_EQ(rider.pushesX.back(), 2.5f);
    EXPECT_EQ(rider.pushesY.back(), -2.0f);
}

TEST_F(PlatformTest, OnlyFiguresFallingAtLeastAsFastMayLand)
{
    PuppetFigure& figure = figureAt(500, 330);
    // Positive speeds fall. A figure slower than the platform is refused, as 1 against 2, unless
    // its state is 35; equal speeds are accepted. NaN is accepted too, so the check has to be
    // written as a refusal when the figure is slower, not as consent when it is faster.
    const struct {
        float platformVy, figureVy;
        int state;
        bool consent;
    } cases[] = {{0, -3, 0, false},  {0, 0, 0, true},   {0, 2, 0, true},   {2, 1, 0, false},
                 {2, 1, 35, true},   {-1, -1, 0, true}, {0, std::numeric_limits<float>::quiet_NaN(), 0, true}};
    for (const auto& c : cases) {
        platform.setVelocity(0, c.platformVy);
        figure.speedY = c.figureVy;
        figure.state = c.state;
        EXPECT_EQ(platform.canCollideWithFigure(&figure, true), c.consent) << c.platformVy << " " << c.figureVy;
    }
    zel::LevelTileFlyingPlatform leader(&raster, "Platform", 0, false, 0, 0, 0);
    // The figure still has the speed that was accepted in the last case, so the refusal comes from
    // following a leader alone.
    platform.followTile(&leader, 0, -40);
    EXPECT_FALSE(platform.canCollideWithFigure(&figure, true));
    platform.onCollisionWithFigure(&figure, false);
    EXPECT_TRUE(platform.getPassengers().empty());
    leader.setPosition(100, 100);
    platform.update();
    // A follower takes its place from the leader plus the offset at its update: 100 - 40 = 60.
    EXPECT_EQ(platform.getLevelObject()->getY(), 60.0f);
}

// The mark is the platform's level object itself, kept whole in the
// figure's pointer-sized user data.
TEST_F(PlatformTest, StickyPassengersCarryTheMarkAndLeaveWhenItIsTaken)
{
    platform.setSticky(true);
    platform.setCarryOffset(-30);
    PuppetFigure& rider = figureAt(500, 270);
    platform.onCollisionWithFigure(&rider, false);
    // Boarding a sticky platform writes two things into the figure: whose passenger it is, and the
    // carry offset.
    EXPECT_EQ(rider.getUserData(), reinterpret_cast<std::intptr_t>(platform.getLevelObject()));
    EXPECT_EQ(rider.getUserValue(), -30.0f);
    platform.update();
    EXPECT_EQ(platform.getPassengers().size(), 1u);
    zel::LevelTileFlyingPlatform other(&raster, "Platform", 0, false, 0, 0, 0);
    other.setSticky(true);
    other.setPosition(500, 300);
    other.onCollisionWithFigure(&rider, false);
    // The other platform has overwritten the mark, and this one finds that out only in its own
    // update, where it lets the figure go.
    platform.update();
    EXPECT_TRUE(platform.getPassengers().empty());
    EXPECT_EQ(other.getPassengers().size(), 1u);

    // A defeated figure neither boards nor stays.
    PuppetFigure& beaten = figureAt(500, 270);
    beaten.state = 49;
    platform.onCollisionWithFigure(&beaten, false);
    EXPECT_TRUE(platform.getPassengers().empty());
}

} // namespace
