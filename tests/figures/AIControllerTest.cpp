/*
 * Checks the controller that steers a figure by program instead of by a player. A
 * ScriptedController plays back fixed frames, and its values are read through the Controller base
 * class as the game would read them. The probe, checkMove, is tried in a small level with call
 * logs attached, to show that it reports obstacles without changing the figure or informing
 * anyone.
 */
#include "figures/AIController.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "figures/GameFigureSimple.h"
#include "level/LevelObject.h"
#include "FigureTestSupport.h"

namespace {

using figuretest::Level;
using figuretest::ScriptedController;

TEST(AIControllerTest, ItAnswersTheValuesItsUpdateSet)
{
    Level level;
    zel::GameFigureSimple figure(&level.raster);
    // The first number of each entry is how many updates it lasts: two frames with the pointer at
    // (300, 20), then one with the pointer left at 0.
    ScriptedController controller(&figure, {{2, 0.5f, -1.0f, 300, 20}, {1, -1.0f, 0.25f}});
    zel::Controller& asked = controller;
    const auto all = [&asked] {
        return std::vector<float>{asked.getButtonA(), asked.getButtonB(), asked.getButtonC(),
                                  asked.getButtonD(), asked.getAxisX(),   asked.getAxisY(),
                                  asked.getAxisZ(),   asked.getPointerX(), asked.getPointerY()};
    };
    EXPECT_EQ(all(), std::vector<float>(9, 0.0f));
    EXPECT_EQ(controller.getFigure(), &figure);

    // The fourth row comes after the script's three frames, when everything falls back to 0.
    const std::vector<std::vector<float>> frames = {
        {0, 0, 0, 0, 0.5f, -1, 0, 300, 20},
        {0, 0, 0, 0, 0.5f, -1, 0, 300, 20},
        {0, 0, 0, 0, -1, 0.25f, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& expected : frames) {
        controller.update();
        EXPECT_EQ(all(), expected);
    }
    controller.press(1, 0, 1, 0);
    EXPECT_EQ(all(), (std::vector<float>{1, 0, 1, 0, 0, 0, 0, 0, 0}));
}

// One probe: the move to try, the type mask it should return and how many objects it should have
// collected.
struct ProbeCase {
    const char* name;
    float dx;
    float dy;
    int mask;
    std::size_t met;
};

// The probe looks without moving and tells nobody: a door would open, a
// lightning would strike if it did.
TEST(AIControllerTest, AProbeTellsWhatAMoveWouldMeetWithoutMovingOrTellingAnyone)
{
    Level level;
    leveltest::CallLog calls;
    leveltest::RecordingFigure figure("figure", calls, &level.raster);
    Level::body(figure, 100, 100);
    leveltest::RecordingTile tile("tile", calls, &level.raster);
    leveltest::giveSquare(*tile.getLevelObject(), 10);
    tile.getLevelObject()->setTypeMask(0x1);
    tile.setPosition(125, 100);
    level.objectAt(100, 72, 10, 0x40);

    // Marks the figure with recognisable values. A real move could overwrite them, so finding them
    // unchanged at the end shows that the probe kept its results to itself.
    figure.collisions.push_back(figure.getLevelObject());
    figure.lastX = -1;
    figure.moveDone = 7;
    ScriptedController controller(&figure);
    // The order matters: a move of (0, 0) returns 0 but leaves the one object collected by the
    // case before it. The diagonal case combines both masks, 0x1 | 0x40 = 0x41.
    const std::vector<ProbeCase> cases = {
        {"towards the solid tile", 6, 0, 0x1, 1},
        {"into free space", -6, 0, 0, 0},
        {"up into the plain object", 0, -9, 0x40, 1},
        {"nowhere: the last answer's objects stay", 0, 0, 0, 1},
        {"diagonally into both", 6, -9, 0x41, 2},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(controller.checkMove(c.dx, c.dy, false), c.mask);
        EXPECT_EQ(controller.getCollisions().size(), c.met);
        EXPECT_EQ(figure.getLevelObject()->getX(), 100.0f);
        EXPECT_EQ(figure.getLevelObject()->getY(), 100.0f);
    }
    // The flags of the last probe stay readable after it.
    EXPECT_EQ(controller.getCollisionFlags(), 0x41);
    EXPECT_EQ(calls, leveltest::CallLog{});
    EXPECT_EQ(figure.collisions.size(), 1u);
    EXPECT_EQ(figure.lastX, -1.0f);
    EXPECT_EQ(figure.moveDone, 7);
}

TEST(AIControllerTest, TheFigureStateIsReadAsItChanges)
{
    Level level;
    zel::GameFigureSimple figure(&level.raster);
    ScriptedController controller(&figure);
    for (int state : {0, 17, 48})
    {
        // Changed after the controller was made, so a state copied in the constructor would fail
        // here.
        figure.state = state;
        EXPECT_EQ(controller.getFigureState(), state);
    }

    // Without a figure the probe meets nothing and the state is -1, which differs from the states
    // tried above.
    ScriptedController orphan(nullptr);
    EXPECT_EQ(orphan.checkMove(5, 5, false), 0);
    EXPECT_EQ(orphan.getFigureState(), -1);
}

} // namespace
