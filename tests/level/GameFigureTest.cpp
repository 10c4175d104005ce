/*
 * Exercises figures on a raster: starting values, health limits, bearings, single movement steps,
 * the outline taken from a sprite, user data and controller input. The fixture gives each test a
 * fresh raster. Tests with obstacles place square-outlined bodies by pixel position, take one
 * step, then read back the position, the collision list and the returned flag. Tests that compare
 * less urgent log messages raise the tag's limit first and set it back to 3, because that limit is
 * not part of the fixture.
 */
#include "level/GameFigure.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "figures/GameFigureSimple.h"
#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "level/LevelTestSupport.h"
#include "level/Sprite.h"
#include "render/CollisionInfo.h"
#include "support/LogCapture.h"
#include "widgets/Controller.h"

namespace {

using leveltest::giveSquare;
using testsupport::logged;
using leveltest::smallFields;

// A sprite whose picture's outline the test sets.
class OutlineSprite : public zel::Sprite {
public:
    zel::CollisionInfo* getCollisionInfo() override { return outline; }
    void render() override {}
    void loadTextures() override { ++loads; }

    // Not owned: the CollisionInfo must live as long as the sprite may hand it out. Null stands
    // for a picture without an outline.
    zel::CollisionInfo* outline = nullptr;
    int loads = 0;
};

// Google Test creates a new fixture for each test, so a test never meets objects placed by another
// one.
class FigureTest : public testing::Test {
protected:
    FigureTest() { smallFields(raster); }

    // A solid or plain object standing at a pixel, with a square outline.
    zel::LevelObject& objectAt(float x, float y, float half, int properties)
    {
        // The vector owns the object, so the returned reference holds until objects is cleared.
        // Adding more objects moves the pointers, not the objects.
        objects.emplace_back(new zel::LevelObject(&raster, 0));
        objects.back()->setPosition(x, y);
        objects.back()->setTypeMask(properties);
        giveSquare(*objects.back(), half);
        return *objects.back();
    }

    // Declared before objects: members are destroyed in reverse order, so the objects go while the
    // raster they were given still exists.
    zel::LevelRaster raster;
    std::vector<std::unique_ptr<zel::LevelObject>> objects;
};

TEST_F(FigureTest, ANewFigureIsASolidFigureAtFullHealth)
{
    zel::GameFigureSimple figure(&raster);
    EXPECT_EQ(figure.state, 0);
    EXPECT_EQ(figure.stateTime, 0.0f);
    EXPECT_EQ(figure.getHealth(), 100.0f);
    EXPECT_EQ(figure.score, 0);
    EXPECT_TRUE(figure.collisions.empty());
    EXPECT_EQ(figure.getLevelObject()->getTypeMask(), 0x101);
    EXPECT_FALSE(figure.getLevelObject()->hasMultiplePlacements());
    EXPECT_FALSE(figure.isPlayer());
    // isPlayer follows the type mask of the level object at the time of the call: 0x301 differs
    // from 0x101 in bit 0x200 alone, and that turns the answer to true.
    figure.getLevelObject()->setTypeMask(0x301);
    EXPECT_TRUE(figure.isPlayer());
    EXPECT_EQ(figure.getSpeedX(), 0.0f);
    EXPECT_EQ(figure.getExtraInt(), 1);
}

TEST_F(FigureTest, HealthIsClampedAndADefeatedFigureOnlyLosesIt)
{
    // In state 0 a value is cut to the range 0 to 100, so 150 gives 100 and -3 gives 0. In state
    // 49 health can fall but not rise: from 50, setting 80 or 150 leaves 50, while 20 is taken.
    const struct {
        int state;
        float before, set, after;
    } cases[] = {
        {0, 100, 150, 100}, {0, 100, -3, 0},  {0, 40, 60, 60},
        {49, 50, 80, 50},   {49, 50, 20, 20}, {49, 50, 150, 50},
    };
    for (const auto& c : cases) {
        zel::GameFigureSimple figure(&raster);
        figure.setHealth(c.before);
        // The state changes after the starting health is in place, so just the second setHealth
        // runs under the state being tested.
        figure.state = c.state;
        figure.setHealth(c.set);
        EXPECT_EQ(figure.getHealth(), c.after) << c.state << " " << c.set;
    }
    zel::GameFigureSimple figure(&raster);
    // NaN compares false with both bounds; it has to come through the clamp as NaN instead of
    // turning into 0 or 100.
    figure.setHealth(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(figure.getHealth()));
}

// Bearings come from the contact positions recorded by collision checks.
TEST_F(FigureTest, BearingsPointFromTheFigureToTheObject)
{
    zel::GameFigureSimple figure(&raster);
    figure.getLevelObject()->setCollisionPosition(100, 100);
    zel::LevelObject other(&raster, 0);
    // Pixel y grows downwards, so above means a smaller y. Angles run clockwise from straight up:
    // seen from (100, 100), an object at (160, 100) gives 90 degrees and direction (1, 0), one at
    // (40, 100) gives -90 and (-1, 0).
    const struct {
        const char* name;
        float x, y, angle, dirX, dirY;
    } cases[] = {
        {"above", 100, 50, 0, 0, -1},
        {"right", 160, 100, 90, 1, 0},
        {"below", 100, 130, 180, 0, 1},
        {"left", 40, 100, -90, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        other.setCollisionPosition(c.x, c.y);
        EXPECT_NEAR(std::fabs(figure.getAngleTo(&other)), std::fabs(c.angle), 1e-4);
        // Straight down may come out as 180 or -180, which are the same bearing, so its sign is
        // not compared.
        if (c.angle != 180) {
            EXPECT_NEAR(figure.getAngleTo(&other), c.angle, 1e-4);
        }
        EXPECT_NEAR(figure.getDirectionXTo(&other), c.dirX, 1e-5);
        EXPECT_NEAR(figure.getDirectionYTo(&other), c.dirY, 1e-5);
    }
    zel::GameFigureSimple second(&raster);
    second.getLevelObject()->setCollisionPosition(160, 100);
    EXPECT_NEAR(figure.getAngleTo(&second), 90.0f, 1e-4);
    // Without an object to look at the bearing is 0, and nothing is touched.
    EXPECT_EQ(figure.getAngleTo(static_cast<zel::LevelObject*>(nullptr)), 0.0f);
    // The casts choose the overload, since a bare nullptr would fit several pointer types.
    EXPECT_EQ(figure.getAngleTo(static_cast<zel::GameFigure*>(nullptr)), 0.0f);
    EXPECT_EQ(figure.getAngleTo(static_cast<zel::LevelTile*>(nullptr)), 0.0f);
}

struct StepCase {
    const char* name;
    int properties;
    bool ignoreIt;
    // Ignores a different object that shares the wall's link id, not the wall itself.
    bool ignoreItsGroup;
    bool blocked;
};

TEST_F(FigureTest, AMovementStepIsUndoneOnlyBySolidObjectsNotIgnored)
{
    const std::vector<StepCase> cases = {
        {"plain object: the move stands", 0x40, false, false, false},
        {"solid object: back where it was", 0x1, false, false, true},
        {"solid but ignored", 0x1, true, false, false},
        {"solid, another of an ignored group", 0x1, false, true, false},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        leveltest::TestFigure figure(&raster);
        zel::LevelObject* body = figure.getLevelObject();
        giveSquare(*body, 5);
        body->setCollisionRadius(1);
        body->setPosition(100, 100);
        // Both squares reach 5 pixels each way. At 100 the figure ends at 105, short of the wall's
        // left edge at 108; the step of 4 takes that edge to 109, an overlap of 1 pixel.
        zel::LevelObject& wall = objectAt(113, 100, 5, c.properties);
        wall.setLinkId(7);
        if (c.ignoreIt)
            figure.ignoredCollisions.push_back(&wall);
        // The twin gets no position of its own; sharing link id 7 with the wall is enough to have
        // the wall ignored.
        zel::LevelObject twin(&raster, 0);
        twin.setLinkId(7);
        if (c.ignoreItsGroup)
            figure.ignoredCollisions.push_back(&twin);

        EXPECT_EQ(figure.moveStep(4, 0), c.blocked);
        EXPECT_EQ(figure.moveDone, 1);
        // lastX keeps the position from before the step, which is where a blocked figure returns.
        EXPECT_EQ(figure.lastX, 100.0f);
        EXPECT_EQ(body->getLocation().globalPixelPositionX, c.blocked ? 100.0f : 104.0f);
        // A plain object is recorded as a collision though it does not block; ignored objects are
        // left out of the list.
        EXPECT_EQ(figure.collisions.size(), c.ignoreIt || c.ignoreItsGroup ? 0u : 1u);
        // Destroys this wall before the next case puts another one at the same place.
        objects.clear();
    }
}

TEST_F(FigureTest, AStepOfNothingChecksNothing)
{
    zel::GameFigureSimple figure(&raster);
    figure.getLevelObject()->setPosition(50, 50);
    // Plays the part of a hit left over from an earlier step: a step of (0, 0) must still empty
    // the list, and it counts in moveDone.
    zel::LevelObject* stale = figure.getLevelObject();
    figure.collisions.push_back(stale);
    EXPECT_FALSE(figure.moveStep(0, 0));
    EXPECT_TRUE(figure.collisions.empty());
    EXPECT_EQ(figure.moveDone, 1);
}

TEST_F(FigureTest, ASimpleFigureBlocksOthersAndHearsOfThem)
{
    // Both figures write to this one list, so it shows the order between them as well as the
    // calls.
    leveltest::CallLog calls;
    leveltest::Recording<leveltest::TestFigure> mover("mover", calls, &raster);
    class HearingSimple : public zel::GameFigureSimple {
    public:
        HearingSimple(zel::LevelRaster* raster, leveltest::CallLog& calls) : GameFigureSimple(raster), calls(calls) {}
        void onCollisionWithFigure(zel::GameFigure*, bool active) override
        {
            calls.push_back(std::string("simple hit, active ") + (active ? "true" : "false"));
        }
        leveltest::CallLog& calls;
    };
    HearingSimple standing(&raster, calls);
    OutlineSprite picture;
    standing.setSprite(&picture);
    EXPECT_EQ(picture.getGameFigure(), &standing);
    giveSquare(*standing.getLevelObject(), 5);
    standing.getLevelObject()->setPosition(113, 100);
    for (int i = 0; i < 3; ++i)
        standing.update();
    EXPECT_EQ(standing.getLevelObject()->getX(), 113.0f);

    OutlineSprite moverPicture;
    mover.setSprite(&moverPicture);
    giveSquare(*mover.getLevelObject(), 5);
    mover.getLevelObject()->setCollisionRadius(1);
    mover.getLevelObject()->setPosition(100, 100);
    // The mover's right edge would reach 109, past the standing figure's left edge at 108. The
    // moving side is told first with active true, then the side that was hit with active false.
    EXPECT_TRUE(mover.moveStep(4, 0));
    EXPECT_EQ(calls, (leveltest::CallLog{"mover.onCollisionWithFigure(?, true)", "simple hit, active false"}));
}

TEST_F(FigureTest, TheOutlineOfTheSpritesPictureIsTakenWhenItFits)
{
    zel::GameFigureSimple figure(&raster);
    zel::LevelObject* body = figure.getLevelObject();
    bool taken = true;
    EXPECT_EQ(logged([&] { taken = figure.updateCollisionInfo(true); }), (std::vector<std::string>{}));
    EXPECT_FALSE(taken);
    // The line about the missing sprite is a debug message, which needs the limit at 5 to appear.
    zel::Log::setTagMaxLevel("GameFigure", 5);
    EXPECT_EQ(logged([&] { taken = figure.updateCollisionInfo(false); }),
              (std::vector<std::string>{"d  [GameFigure] updateCollisionInfo requires sprite"}));
    zel::Log::setTagMaxLevel("GameFigure", 3);

    OutlineSprite sprite;
    figure.setSprite(&sprite);
    EXPECT_EQ(logged([&] { taken = figure.updateCollisionInfo(false); }),
              (std::vector<std::string>{
                  " w [GameFigure] updateCollisionInfo requires sprite image with collisionInfo"}));
    EXPECT_FALSE(taken);

    giveSquare(*body, 2);
    body->setCollisionRadius(1);
    body->setPosition(100, 100);
    objectAt(112, 100, 5, 0x1);
    // With this outline the body at 100 would reach 110, past the wall's left edge at 107. The
    // present outline ends at 102 and touches nothing.
    zel::CollisionInfo wide;
    wide.addLine(-10, -10, 10, 10);
    sprite.outline = &wide;
    // Not forced: the wide outline would overlap the wall, so the old one stays.
    EXPECT_FALSE(figure.updateCollisionInfo(false));
    EXPECT_EQ(body->getCollisionInfo()->getMaxX(), 2.0f);
    // The refused outline still leaves its hit on the wall in collisions.
    EXPECT_EQ(figure.collisions.size(), 1u);
    EXPECT_TRUE(figure.updateCollisionInfo(true));
    EXPECT_EQ(body->getCollisionInfo()->getMaxX(), 10.0f);
    figure.loadTextures();
    EXPECT_EQ(sprite.loads, 1);
}

// Kept as a pointer-sized integer: a pointer stored there comes back whole.
TEST_F(FigureTest, UserDataHoldsAPointerAndResetClearsOnlyIt)
{
    zel::GameFigureSimple figure(&raster);
    std::string owner = "kept";
    figure.setUserData(reinterpret_cast<std::intptr_t>(&owner), 2.5f);
    EXPECT_EQ(reinterpret_cast<std::string*>(figure.getUserData()), &owner);
    figure.setUserData(-7, 2.5f);
    EXPECT_EQ(figure.getUserData(), -7);

    figure.setHealth(30);
    figure.score = 12;
    figure.state = 17;
    figure.ignoredCollisions.push_back(figure.getLevelObject());
    figure.getLevelObject()->setPosition(300, 300);
    // Of the pair given to setUserData, reset zeroes the integer and keeps the 2.5. It also
    // returns state to 0, empties the ignored list and takes the object off the level, while
    // health and score stay.
    figure.reset();
    EXPECT_EQ(figure.getUserData(), 0);
    EXPECT_EQ(figure.getUserValue(), 2.5f);
    EXPECT_EQ(figure.getHealth(), 30.0f);
    EXPECT_EQ(figure.score, 12);
    EXPECT_EQ(figure.state, 0);
    EXPECT_TRUE(figure.ignoredCollisions.empty());
    EXPECT_FALSE(figure.getLevelObject()->isPlaced());
    EXPECT_EQ(figure.getLevelObject()->getX(), 0.0f);
}

TEST_F(FigureTest, WithoutAControllerTheInputIsNothing)
{
    class Stick : public zel::Controller {
    public:
        float getAxisX() override { return -0.5f; }
    };
    zel::GameFigureSimple figure(&raster);
    zel::Log::setTagMaxLevel("GameFigure", 4);
    std::vector<float> read;
    // Two reads without a controller give 0 each but log a single line, so a figure read again and
    // again does not flood the log.
    EXPECT_EQ(logged([&] {
                  read.push_back(figure.readController(&zel::Controller::getAxisX));
                  read.push_back(figure.readController(&zel::Controller::getButtonA));
              }),
              (std::vector<std::string>{"   [GameFigure] No controller: the figure gets no input"}));
    zel::Log::setTagMaxLevel("GameFigure", 3);
    Stick stick;
    figure.setController(&stick);
    // The member pointer calls the virtual override, so the same expression now yields the stick's
    // -0.5.
    read.push_back(figure.readController(&zel::Controller::getAxisX));
    EXPECT_EQ(read, (std::vector<float>{0.0f, 0.0f, -0.5f}));
}

} // namespace
