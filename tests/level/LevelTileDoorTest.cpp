/*
 * Checks a door that remembers the player touching it, shows hint texts while visited, tests
 * whether the pointer is over it and emits particles in several modes. A collision report sets the
 * visitor, who lapses unless touched in again; update then acts on the visitor and on the time
 * passed. The tests therefore set the clock, repeat the touch where the visit must last, and call
 * update last. Hint texts go into the raster's list, where they are counted.
 */
#include "level/LevelTileDoor.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelObject.h"
#include "level/LevelParticles.h"
#include "level/LevelRaster.h"
#include "level/LevelText.h"
#include "platform/Timer.h"
#include "widgets/Font.h"
#include "LevelTestSupport.h"

namespace {

using leveltest::PuppetFigure;
using leveltest::SetClock;

// A door at field (4, 4) of a raster of 48-pixel fields, made at 10 s, and a
// player figure.
class DoorTest : public testing::Test {
protected:
    DoorTest()
    {
        // Set before the door is made, because its hint time runs from then.
        SetClock::at(10000);
        zel::Log::setTagMaxLevel("Text", 2);
        raster.setFieldSize(48, 48);
        door.reset(new zel::LevelTileDoor(&raster, "Door", 0, false, 0, 0, 0));
        door->setPositionToField(4, 4, 0, 0);
        // This type mask is what makes the figure a player to the door; a figure without it never
        // becomes the visitor.
        player.getLevelObject()->setTypeMask(0x301);
    }
    ~DoorTest() override { zel::Log::setTagMaxLevel("Text", 3); }

    // The images are registered before any tile exists, and the door, declared last, is destroyed
    // before the raster and player it refers to.
    leveltest::RegisteredTiles tiles;
    SetClock clock;
    zel::LevelRaster raster;
    PuppetFigure player{&raster};
    std::unique_ptr<zel::LevelTileDoor> door;
};

TEST_F(DoorTest, APlayerWhoTouchesItVisitsForOneAndAHalfSeconds)
{
    PuppetFigure other(&raster);
    door->onCollisionWithFigure(&other, false);
    EXPECT_EQ(door->getVisitor(), nullptr);
    door->onCollisionWithFigure(&player, false);
    EXPECT_EQ(door->getVisitor(), &player);
    // A touch by another figure neither replaces the visitor nor ends the visit.
    door->onCollisionWithFigure(&other, false);
    EXPECT_EQ(door->getVisitor(), &player);
    SetClock::at(11499);
    EXPECT_EQ(door->getVisitor(), &player);
    // Each touch starts the time anew.
    door->onCollisionWithFigure(&player, false);
    // The touch at 11499 lasts until 11499 + 1500 = 12999, and that moment itself no longer
    // counts.
    SetClock::at(12998);
    EXPECT_EQ(door->getVisitor(), &player);
    SetClock::at(12999);
    EXPECT_EQ(door->getVisitor(), nullptr);
    door->onCollisionWithFigure(&player, false);
    door->clearVisitor();
    EXPECT_EQ(door->getVisitor(), nullptr);
    EXPECT_TRUE(door->canCollideWithFigure(&other, true));
}

TEST_F(DoorTest, HintsComeInPairsEveryOneAndAHalfSecondsWhileVisited)
{
    zel::Font font("no-font.fnt");
    door->setHintTexts("Enter", -40, "Press", -20, &font);
    door->onCollisionWithFigure(&player, false);
    SetClock::at(11500);
    // Touched again because the visit from 10000 ends at exactly 11500; without it the missing
    // hints would prove nothing about the interval.
    door->onCollisionWithFigure(&player, false);
    door->update();
    EXPECT_TRUE(raster.getTexts().empty());
    // More than 1500 ms must have passed since the door was made: at 11500 no pair is due, at
    // 11501 one is.
    SetClock::at(11501);
    door->update();
    ASSERT_EQ(raster.getTexts().size(), 2u);
    EXPECT_EQ(raster.getTexts()[0]->getText(), "Enter");
    EXPECT_EQ(raster.getTexts()[0]->getY(), 4 * 48 + 24 - 40.0f);
    EXPECT_EQ(raster.getTexts()[1]->getY(), 4 * 48 + 24 - 20.0f);
    EXPECT_EQ(raster.getTexts()[1]->getX(), 4 * 48 + 24.0f);
    // A second update at the same time adds nothing, as the shown pair restarted the interval.
    door->update();
    EXPECT_EQ(raster.getTexts().size(), 2u);
    // Without a visitor the hint clock runs on, so the next visitor's first
    // update shows a pair at once.
    SetClock::at(20000);
    door->update();
    EXPECT_EQ(raster.getTexts().size(), 2u);
    door->onCollisionWithFigure(&player, false);
    door->update();
    // The first pair is still counted because nothing here updates the raster, which is what
    // retires texts.
    EXPECT_EQ(raster.getTexts().size(), 4u);

    // A raster that takes no more texts: the door shows none and goes on.
    while (raster.getTexts().size() < static_cast<std::size_t>(zel::LevelRaster::maxTexts))
        raster.addText(nullptr, "t", 100, 100, 100, 0, 0, 0);
    // 1600 ms after the last pair, so a new one is due just when the list is full.
    SetClock::at(21600);
    testing::internal::CaptureStderr();
    door->onCollisionWithFigure(&player, false);
    door->update();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(raster.getTexts().size(), static_cast<std::size_t>(zel::LevelRaster::maxTexts));
}

TEST_F(DoorTest, PhasesWrapPastAFullTurn)
{
    std::vector<int> steps;
    int phase = 0;
    for (int i = 0; i < 9; ++i)
        steps.push_back(phase = zel::LevelTileDoor::stepPhase(phase, 42));
    // 336 + 42 = 378 wraps to 18. Only a sum above 360 wraps, so 360 itself is a possible phase.
    EXPECT_EQ(steps, (std::vector<int>{42, 84, 126, 168, 210, 252, 294, 336, 18}));
    EXPECT_EQ(zel::LevelTileDoor::stepPhase(355, 5), 360);
    EXPECT_EQ(zel::LevelTileDoor::stepPhase(360, 5), 5);
}

TEST_F(DoorTest, ThePointerCountsOnlyStrictlyInsideTheRectangle)
{
    // A 1024 x 768 window showing the view at (500, 300); the door at (216, 216).
    const struct {
        float pointerX, pointerY;
        bool inside;
    } cases[] = {{228, 300, true}, {208, 300, false}, {207, 300, false}, {248, 300, false}, {228, 284, false},
                 {228, 285, false}, {228, 286, true}, {247, 314, true}};
    for (const auto& c : cases)
        EXPECT_EQ(zel::LevelTileDoor::pointerInRectangle(-20, -15, 20, 15, c.pointerX, c.pointerY, 1024, 768, 500, 300,
                                                          216, 216),
                  c.inside)
            << c.pointerX << "," << c.pointerY;
    // No visitor: never inside.
    EXPECT_FALSE(door->isPointerInside(-1000, -1000, 1000, 1000));
}

struct ModeCase {
    int mode;
    int emittedInASecond;
};

// Counts the slots that hold a body, whether or not the particle is still active.
int slotsUsed(const zel::LevelParticles& particles)
{
    int used = 0;
    for (int i = 0; i < particles.getParticleCount(); ++i)
        used += particles.getParticle(i)->body != nullptr ? 1 : 0;
    return used;
}

// Updates every 16 ms for a second: the swirl and the trail emit at every
// update after the first, the drift once every 256 ms; a second particle
// system replaces the first (the sanitizers report a leak otherwise).
TEST_F(DoorTest, ParticleModesEmitAtTheirPace)
{
    // The loop makes 63 updates, at 10000 to 10992, so 62 follow the first. The drift comes at
    // 256, 512 and 768 ms, three times. Modes 0 and 7 emit nothing.
    const std::vector<ModeCase> cases = {{1, 62}, {2, 3}, {3, 62}, {0, 0}, {7, 0}};
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        SetClock::at(10000);
        // Made before the door that is given its address, and so destroyed after it.
        zel::Timer ages;
        zel::LevelTileDoor door(&raster, "Door", 0, false, 0, 0, 0);
        door.setPositionToField(4, 4, 0, 0);
        door.setParticleTimer(&ages);
        door.createParticles("Spark", 8, false);
        // With 100 slots, more than the 62 emissions, no slot has to be used twice and the slot
        // count equals the emissions.
        door.createParticles("Spark", 100, c.mode == 1);
        door.setParticleMode(c.mode);
        for (std::uint32_t t = 10000; t < 11000; t += 16) {
            SetClock::at(t);
            door.update();
        }
        EXPECT_EQ(slotsUsed(*door.getParticles()), c.emittedInASecond);
    }
}

// The swirl starts each particle on an ellipse round the door, moving along it.
TEST_F(DoorTest, TheSwirlCirclesTheDoor)
{
    SetClock::at(10000);
    zel::LevelTileDoor door(&raster, "Door", 0, false, 0, 0, 0);
    door.setPositionToField(4, 4, 0, 0);
    door.createParticles("Spark", 4, true);
    door.setParticleMode(1);
    SetClock::at(10016);
    door.update();
    // One update moves the phase from 0 to 42 degrees; the sine and cosine below are those of 42.
    EXPECT_EQ(door.getPhaseA(), 42);
    const zel::LevelParticles::Particle* p = door.getParticles()->getParticle(0);
    ASSERT_TRUE(p->active);
    const float sinA = 0.66913061f;
    const float cosA = 0.74314483f;
    // Dividing out the half axes, 70 across and 85 down, leaves the factor by which the ellipse
    // was scaled. It has to be the same on both axes and lie between 0.65 and 1.1.
    const float rx = (p->body->getX() - 216.0f) / (70.0f * sinA);
    const float ry = (p->body->getY() - 216.0f) / (85.0f * cosA);
    EXPECT_NEAR(rx, ry, 1e-3);
    EXPECT_GE(rx, 0.65f - 1e-3f);
    EXPECT_LE(rx, 1.1f + 1e-3f);
    // The speed has length 1 and points along the ellipse, against the sense in which the phase
    // grows.
    EXPECT_NEAR(p->velocityX, -cosA, 1e-5);
    EXPECT_NEAR(p->velocityY, sinA, 1e-5);
    EXPECT_EQ(door.getParticles()->getParticle(0)->body->getZLayer(), 1);
}

} // namespace
