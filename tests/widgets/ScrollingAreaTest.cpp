/*
 * Drives a ScrollingArea with simulated pointer input, one update at a time, and checks taps,
 * drags, gliding, snap points, page buttons and clipping. Probe widgets count the calls that reach
 * them, and their positions show how far the content has scrolled. The fixtures build on each
 * other: the base one adds two children, the page one adds snap points and buttons, and the
 * drawing one replaces OpenGL calls with recorders. The last test stands apart and reads real
 * pixels under Xvfb. Content moves against the centre, so a child going right by 15 means
 * getCentreX falls by 15.
 */
#include "widgets/ScrollingArea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "platform/Mouse.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "render/Canvas.h"
#include "render/DrawTestSupport.h"
#include "render/GLDispatch.h"
#include "render/Rect.h"
#include "render/StatesCache.h"
#include "support/Screenshot.h"
#include "widgets/InputTestSupport.h"
#include "widgets/Widget.h"

namespace {

using zel::ScrollingArea;

// A child that behaves like a button towards the pointer: pressed while the
// button is down in its update, hit when an update sees it released again.
class ProbeWidget : public zel::Widget {
public:
    ProbeWidget(int x, int y) : Widget(x, y, 20, 20, nullptr, "", 0xFFFFFFFFu, nullptr) {}

    // Looks at the button alone and not at the pointer position, so any update during a press
    // marks the child as pressed. That makes the children show whether the area passed the update
    // on. A hit stays set once it has happened.
    void update() override
    {
        ++updates;
        if (zel::Mouse::isButtonDown(1)) {
            pressed = true;
        } else {
            if (pressed)
                hit = true;
            pressed = false;
        }
    }
    void render() override { drawtest::note("child", getX(), getY()); }
    void clearMouseStates() override
    {
        ++clears;
        Widget::clearMouseStates();
    }

    int updates = 0;
    int clears = 0;
};

// A page button whose next update reads as pressed when asked to.
class PageButton : public zel::Widget {
public:
    explicit PageButton(const char* label) : Widget(0, 0, 10, 10, nullptr, "", 0xFFFFFFFFu, nullptr), label(label)
    {
    }

    // The request is used up by one update, so a single press never starts a second page change.
    // The pointer plays no part, which lets the tests keep it outside the area.
    void update() override
    {
        pressed = pressOnNextUpdate;
        pressOnNextUpdate = false;
    }
    void reset() override
    {
        ++resets;
        Widget::reset();
    }
    // Records the visibility at the moment of drawing, so a test sees what the area decided for
    // this button.
    void render() override { drawtest::note(label, visible ? "shown" : "hidden"); }

    const char* label;
    bool pressOnNextUpdate = false;
    int resets = 0;
};

// The area covers (100, 100) to (500, 400): centre (300, 250) at scroll 0.
class ScrollingAreaTest : public inputtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        area = std::make_unique<ScrollingArea>(100, 100, 400, 300);
        area->addChild(&first);
        area->addChild(&second);
    }
    // The area goes first, while the window and the children it points to still exist.
    void TearDown() override
    {
        area.reset();
        ScreenTest::TearDown();
    }

    // One update with the pointer at (x, y), the left button held or not.
    void frame(int x, int y, bool down)
    {
        if (down)
            press(x, y);
        else
            hover(x, y);
        area->update();
    }

    // Updates until the children stop moving; the steps they took, in x.
    std::vector<int> glide(int x, int y)
    {
        // A step truncated to 0 ends the list, and the limit of 100 updates keeps content that
        // never rests from hanging the test.
        std::vector<int> steps;
        for (int i = 0; i < 100; ++i) {
            const int before = first.getX();
            frame(x, y, false);
            if (first.getX() == before)
                break;
            steps.push_back(first.getX() - before);
        }
        return steps;
    }

    ProbeWidget first{150, 150};
    ProbeWidget second{350, 300};
    std::unique_ptr<ScrollingArea> area;
};

// The area holds a press back for two updates. A child that was never updated during the press
// cannot report a hit on release, so the first two cases end without one. Each case has its own
// child and area, because hit is never cleared.
TEST_F(ScrollingAreaTest, OnlyAPressHeldStillForThreeUpdatesReachesTheChildren)
{
    struct Case {
        const char* what;
        std::vector<bool> buttonPerUpdate; // pointer stays at (160, 160)
        bool hit;
    };
    const Case cases[] = {
        {"released after one update", {true, false, false, false, false}, false},
        {"released after two updates", {true, true, false, false, false}, false},
        {"held three updates", {true, true, true, false, false}, true},
        {"held long", {true, true, true, true, true, true, true, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeWidget child(150, 150);
        ScrollingArea tapArea(100, 100, 400, 300);
        tapArea.addChild(&child);
        for (bool down : c.buttonPerUpdate) {
            if (down)
                press(160, 160);
            else
                hover(160, 160);
            tapArea.update();
        }
        EXPECT_EQ(child.wasHit(), c.hit);
        EXPECT_EQ(child.getX(), 150) << "a tap does not scroll";
    }
}

TEST_F(ScrollingAreaTest, ChildrenSeeThePressFromTheThirdUpdate)
{
    std::vector<int> updatesSeen;
    for (int i = 0; i < 5; ++i) {
        frame(160, 160, true);
        updatesSeen.push_back(first.updates);
    }
    // Two updates are withheld, then each further one is passed on.
    EXPECT_EQ(updatesSeen, (std::vector<int>{0, 0, 1, 2, 3}));
    EXPECT_TRUE(first.isPressed());
    EXPECT_EQ(second.updates, 3) << "every child is updated, wherever it lies";

    // After the release the children go on seeing the pointer while it stays
    // near the press point, and no longer once it moves away.
    frame(165, 165, false);
    frame(165, 165, false);
    EXPECT_EQ(first.updates, 5);
    EXPECT_TRUE(first.wasHit());
    // 30 pixels from the press point at (160, 160), where (165, 165) was still near enough.
    frame(190, 165, false);
    frame(190, 165, false);
    EXPECT_EQ(first.updates, 5);
}

// The limit of 15 pixels decides about the tap and not about the scrolling, which follows the
// pointer from the first pixel. The child is thus at 160 after the second update and at 166 after
// the third.
TEST_F(ScrollingAreaTest, MovingBeyondFifteenPixelsScrollsAndNeverTaps)
{
    frame(200, 200, true);
    frame(210, 200, true);
    frame(216, 200, true);
    EXPECT_EQ(first.getX(), 166);
    // Back within 15 pixels: still no tap for this press.
    for (int i = 0; i < 5; ++i)
        frame(205, 200, true);
    frame(205, 200, false);
    EXPECT_EQ(first.updates, 0);
    EXPECT_FALSE(first.wasHit());
    // The children are told to drop their mouse states once the press has turned into a scroll.
    EXPECT_GT(first.clears, 0);
}

TEST_F(ScrollingAreaTest, DragMovesTheChildrenAndTheContentGlidesOnAfterRelease)
{
    const std::vector<int> pointer = {200, 205, 210, 215};
    std::vector<int> positions;
    for (int x : pointer) {
        frame(x, 200, true);
        positions.push_back(first.getX());
    }
    EXPECT_EQ(positions, (std::vector<int>{150, 155, 160, 165}));
    EXPECT_EQ(second.getX(), 365);
    EXPECT_EQ(first.getY(), 150) << "no vertical movement";

    // The release update still reads the drag (no step), then each update
    // moves by the truncated velocity, which decays by 0.875.
    frame(215, 200, false);
    EXPECT_EQ(first.getX(), 165);
    // The steps fit a start velocity of about 4.5: 4.5, 3.94, 3.45, 3.01, 2.64, 2.31, 2.02, 1.77
    // and so on down to 1.04, each cut to whole pixels. The next value, 0.91, gives 0 and ends the
    // glide.
    EXPECT_EQ(glide(215, 200), (std::vector<int>{4, 3, 3, 3, 2, 2, 2, 1, 1, 1, 1, 1}));
    // 15 pixels come from the drag and 24 from the sum of the glide steps.
    EXPECT_FLOAT_EQ(area->getCentreX(), 300 - 15 - 24);
}

// The right edge is at 500, so the last two held positions lie outside. The child still follows
// the full way from 480 to 700, which is 220 pixels.
TEST_F(ScrollingAreaTest, DraggingBeyondTheEdgeKeepsScrollingUntilRelease)
{
    frame(480, 200, true);
    frame(495, 200, true);
    frame(600, 200, true);
    frame(700, 200, true);
    EXPECT_EQ(first.getX(), 150 + 220);
    frame(800, 200, false);
    EXPECT_EQ(first.getX(), 150 + 320) << "the release update still follows the pointer";
    // Jumping the pointer back to 100 would pull the child left if the drag were still active.
    frame(100, 200, false);
    EXPECT_GT(first.getX(), 150 + 320) << "after release the content glides on, whatever the pointer does";
}

// Where the press began decides: entering the area with the button already held gives neither a
// scroll nor an update of the child.
TEST_F(ScrollingAreaTest, PressThatBeginsOutsideDoesNothingWhenDraggedIn)
{
    frame(50, 160, true);
    for (int x : {160, 200, 250, 300})
        frame(x, 160, true);
    frame(300, 160, false);
    EXPECT_EQ(first.getX(), 150);
    EXPECT_EQ(first.updates, 0);
}

// On a slow frame the release of a hold outside and a press inside come
// between two updates: the press starts a drag.
TEST_F(ScrollingAreaTest, APressAfterAReleaseBetweenTwoUpdatesStartsADrag)
{
    frame(50, 160, true);
    // Queues the release without an update, so the next frame's update meets the release and the
    // new press together.
    hover(50, 160);
    frame(200, 160, true);
    frame(250, 160, true);
    EXPECT_EQ(first.getX(), 150 + 50);
}

// The accepted range is x from 100 to 499 and y from 100 to 400. The bottom row differs from the
// drawn clip rectangle, which ends at y 399 in the pixel test at the end.
TEST_F(ScrollingAreaTest, InsideTestExcludesTheRightEdgeAndIncludesTheBottom)
{
    struct Case {
        int x, y;
        bool starts;
    };
    const Case cases[] = {{100, 100, true}, {99, 100, false}, {499, 200, true}, {500, 200, false},
                          {200, 400, true}, {200, 401, false}, {200, 99, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        ProbeWidget child(150, 150);
        ScrollingArea other(100, 100, 400, 300);
        other.addChild(&child);
        // The previous case left the button held. Releasing it over the point first makes the
        // following press a new one for this area.
        hover(c.x, c.y);
        other.update();
        // Three held updates are the fewest that reach a child, so updates above 0 means the press
        // was accepted.
        for (int i = 0; i < 3; ++i) {
            press(c.x, c.y);
            other.update();
        }
        EXPECT_EQ(child.updates > 0, c.starts);
    }
}

// Here the pull alone moves the content: the pointer is outside the area with the button up. The
// steps grow, 2, 5, 7 and 9 pixels, 23 in total, which moves the child from 150 to 173.
TEST_F(ScrollingAreaTest, SnapPointPullsTheCentreWithTheSinglePrecisionFactor)
{
    // The centre (300, 250) lies 100 pixels right of the only snap point.
    area->addSnapPoint(200, 250);
    std::vector<float> centres;
    for (int i = 0; i < 4; ++i) {
        frame(700, 700, false);
        centres.push_back(area->getCentreX());
    }
    EXPECT_EQ(centres, (std::vector<float>{298, 293, 286, 277}));
    EXPECT_EQ(first.getX(), 173);
    for (int i = 0; i < 300; ++i)
        frame(700, 700, false);
    // Steps are cut to whole pixels, so the pull dies out before the exact point. Tests that wait
    // for a snap need this tolerance.
    EXPECT_NEAR(area->getCentreX(), 200, 8) << "truncated steps stop a few pixels short";
    EXPECT_EQ(area->getCentreY(), 250);
}

TEST_F(ScrollingAreaTest, NearestSnapPointTakesTheEarliestOnATie)
{
    // The result is 0 without any snap point too, so the index alone does not tell whether one
    // exists.
    EXPECT_EQ(area->getNearestSnapIndex(), 0) << "none";
    area->addSnapPoint(400, 250);
    area->addSnapPoint(200, 250);
    area->addSnapPoint(300, 350);
    area->addSnapPoint(301, 250);
    // The first three points are each 100 pixels from the centre (300, 250), the fourth is 1 pixel
    // away.
    EXPECT_EQ(area->getNearestSnapIndex(), 3);
    ScrollingArea tie(100, 100, 400, 300);
    tie.addSnapPoint(400, 250);
    tie.addSnapPoint(200, 250);
    tie.addSnapPoint(300, 150);
    EXPECT_EQ(tie.getNearestSnapIndex(), 0);
}

// Checks the limits after every update, not just at the end, so a scroll that overshoots and
// springs back would fail. The highest scroll is the content size minus the view size, 1000 - 400
// = 600, and never below 0 for small content.
TEST_F(ScrollingAreaTest, ContentSizeAndMinimumLimitTheScroll)
{
    // The drag covers 490 pixels, so the remaining 110 up to the limit of 600 have to come from
    // the glide.
    const std::vector<int> leftwards = {490, 390, 290, 190, 90, 0};
    const std::vector<int> rightwards = {110, 210, 310, 410, 510, 610};
    struct Case {
        const char* what;
        int contentWidth;
        bool minimum;
        const std::vector<int>* pointer; // a fast drag, then released
        int expectedScroll;              // -1: below -300, unlimited
    };
    const Case cases[] = {
        {"content 1000 in 400: at most 600", 1000, false, &leftwards, 600},
        {"content smaller than the view: no scroll", 300, true, &leftwards, 0},
        {"minimum 0 stops a drag to the right", 1000, true, &rightwards, 0},
        {"no minimum: scroll goes below 0", 1000, false, &rightwards, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeWidget child(150, 150);
        ScrollingArea other(100, 100, 400, 300);
        other.addChild(&child);
        other.setContentSize(c.contentWidth, 300);
        if (c.minimum)
            other.setMinimumScroll(0, 0);
        // The centre starts at 300, so this is the distance scrolled, positive when the content
        // has moved left.
        auto scroll = [&other] { return static_cast<int>(other.getCentreX()) - 300; };
        for (int x : *c.pointer) {
            press(x, 200);
            other.update();
            if (c.expectedScroll >= 0) {
                ASSERT_LE(scroll(), c.expectedScroll);
                ASSERT_GE(scroll(), 0);
                ASSERT_EQ(child.getX(), 150 - scroll());
            }
        }
        // Released where the drag ended, so the release update adds no movement of its own.
        hover(c.pointer->back(), 200);
        for (int i = 0; i < 60; ++i) {
            other.update();
            if (c.expectedScroll >= 0) {
                ASSERT_LE(scroll(), c.expectedScroll);
                ASSERT_EQ(child.getX(), 150 - scroll()) << "children stop exactly at the limit";
            }
        }
        if (c.expectedScroll >= 0)
            EXPECT_EQ(scroll(), c.expectedScroll);
        else
            EXPECT_LT(scroll(), -300);
    }
}

// The pointer moves on both axes, 100 pixels across and 50 down, so a leak into the disabled axis
// would show. The drag takes y from 150 to 200 and the glide carries it beyond.
TEST_F(ScrollingAreaTest, DisabledAxisNeverMoves)
{
    area->setScrollAxes(false, true);
    frame(200, 200, true);
    for (int i = 1; i <= 5; ++i)
        frame(200 + 20 * i, 200 + 10 * i, true);
    frame(300, 250, false);
    for (int i = 0; i < 30; ++i)
        frame(300, 250, false);
    EXPECT_EQ(first.getX(), 150);
    EXPECT_GT(first.getY(), 200);
    EXPECT_EQ(area->getCentreX(), 300);
}

TEST_F(ScrollingAreaTest, ResetChildrenEndsTheDragAndResetsEveryChild)
{
    frame(200, 200, true);
    frame(230, 200, true);
    area->resetChildren();
    // The press lasted two updates and moved 30 pixels, so nothing had reached the children yet
    // and this count comes from the reset alone.
    EXPECT_EQ(first.updates, 1) << "the reset runs the child's update";
    EXPECT_EQ(second.updates, 1);
    // The drag is over: moving the held pointer no longer scrolls.
    const int before = first.getX();
    frame(300, 200, true);
    frame(400, 200, true);
    // A drag still alive would add the 170 pixels from 230 to 400; the bound of 100 leaves room
    // for the glide.
    EXPECT_LT(first.getX() - before, 100) << "only the remaining glide moves it, not the pointer's 170 pixels";
}

// Pages at centres 300, 700 and 1100 (the area is 400 wide).
class ScrollingAreaPageTest : public ScrollingAreaTest {
protected:
    void SetUp() override
    {
        ScrollingAreaTest::SetUp();
        area->addSnapPoint(300, 250);
        area->addSnapPoint(700, 250);
        area->addSnapPoint(1100, 250);
        area->setPreviousButton(&previous);
        area->setNextButton(&next);
    }

    // The area keeps the addresses of both buttons; the inherited TearDown destroys it before
    // these members go.
    PageButton previous{"previous"};
    PageButton next{"next"};
};

TEST_F(ScrollingAreaPageTest, NextButtonAnimatesTenPixelsPerUpdateThenTheSnapPullTakesOver)
{
    // The animation adds 10 pixels per update until another snap point is nearest. Up to 500 the
    // first point still wins, since 300 and 700 are then equally far and the earlier index is
    // taken, so 510 is the first position that ends it.
    next.pressOnNextUpdate = true;
    frame(700, 700, false);
    EXPECT_EQ(area->getCentreX(), 300) << "the press is seen after this update's step";
    EXPECT_EQ(previous.resets, 1);
    std::vector<float> centres;
    for (int i = 0; i < 3; ++i) {
        frame(700, 700, false);
        centres.push_back(area->getCentreX());
    }
    EXPECT_EQ(centres, (std::vector<float>{310, 320, 330}));
    EXPECT_EQ(first.getX(), 120);
    // 300 to 500 is the tie (earliest wins); past it the animation ends.
    for (int i = 0; i < 18; ++i)
        frame(700, 700, false);
    EXPECT_EQ(area->getCentreX(), 510);
    EXPECT_EQ(area->getNearestSnapIndex(), 1);
    const int resetsBefore = next.resets;
    frame(700, 700, false);
    // The end of the animation resets the button, one update after the new page became nearest.
    EXPECT_EQ(next.resets, resetsBefore + 1);
    for (int i = 0; i < 300; ++i)
        frame(700, 700, false);
    EXPECT_NEAR(area->getCentreX(), 700, 8);
}

// With no page in the requested direction, both buttons are reset at once and the content stays
// where it is.
TEST_F(ScrollingAreaPageTest, PageButtonsAtTheEndsStartNothingAndResetBoth)
{
    previous.pressOnNextUpdate = true;
    frame(700, 700, false);
    EXPECT_EQ(previous.resets, 1);
    EXPECT_EQ(next.resets, 1);
    for (int i = 0; i < 5; ++i)
        frame(700, 700, false);
    EXPECT_EQ(area->getCentreX(), 300);

    // Go to the last page, then ask for a next one.
    for (int page = 0; page < 2; ++page) {
        next.pressOnNextUpdate = true;
        // Enough updates for the animation and for the snap pull to settle, so the next press
        // starts from a page at rest.
        for (int i = 0; i < 400; ++i)
            frame(700, 700, false);
    }
    EXPECT_EQ(area->getNearestSnapIndex(), 2);
    const float centre = area->getCentreX();
    const int previousResets = previous.resets;
    const int nextResets = next.resets;
    next.pressOnNextUpdate = true;
    frame(700, 700, false);
    EXPECT_EQ(next.resets, nextResets + 1);
    EXPECT_EQ(previous.resets, previousResets + 1);
    for (int i = 0; i < 5; ++i)
        frame(700, 700, false);
    // An animation would have moved 50 pixels in these five updates; the tolerance only leaves
    // room for the snap pull.
    EXPECT_NEAR(area->getCentreX(), centre, 3) << "no animation towards a page that is not there";
}

// A single button is a valid setup: on the first page the press has to reset it without needing a
// counterpart.
TEST_F(ScrollingAreaPageTest, PreviousWithoutNextButtonEndsTheUpdate)
{
    ScrollingArea lone(100, 100, 400, 300);
    lone.addSnapPoint(300, 250);
    lone.addSnapPoint(700, 250);
    PageButton back{"previous"};
    lone.setPreviousButton(&back);
    back.pressOnNextUpdate = true;
    hover(700, 700);
    lone.update();
    EXPECT_EQ(back.resets, 1);
}

// Drawing, seen through the recording OpenGL fake with the stencil calls.
class ScrollingAreaDrawTest : public ScrollingAreaPageTest {
protected:
    void SetUp() override
    {
        ScrollingAreaPageTest::SetUp();
        // The fakes come after the window of the base fixture, and TearDown removes them before
        // that window goes.
        fakes = std::make_unique<drawtest::Fakes>();
        table = drawtest::recorder();
        table.colorMask = [](unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
            drawtest::note("colorMask", int(r), int(g), int(b), int(a));
        };
        table.clearStencil = [](int value) { drawtest::note("clearStencil", value); };
        table.clear = [](unsigned int mask) {
            // Both bits and no others are expected. Any other mask is noted as "?", so it fails
            // the comparison instead of passing unnoticed; the recorders below do the same for
            // unknown values.
            drawtest::note("clear", mask == (GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) ? "STENCIL|DEPTH" : "?");
        };
        table.stencilFunc = [](unsigned int f, int ref, unsigned int mask) {
            drawtest::note("stencilFunc", f == GL_NEVER ? "NEVER" : f == GL_EQUAL ? "EQUAL" : "?", ref, mask);
        };
        table.stencilOp = [](unsigned int a, unsigned int b, unsigned int c) {
            auto name = [](unsigned int op) { return op == GL_INCR ? "INCR" : op == GL_KEEP ? "KEEP" : "?"; };
            drawtest::note("stencilOp", name(a), name(b), name(c));
        };
        table.enable = [](unsigned int cap) {
            drawtest::note("enable", cap == GL_STENCIL_TEST ? "STENCIL_TEST" : drawtest::glName(cap));
        };
        table.disable = [](unsigned int cap) {
            drawtest::note("disable", cap == GL_STENCIL_TEST ? "STENCIL_TEST" : drawtest::glName(cap));
        };
        zel::GLDispatch::install(&table);
    }
    void TearDown() override
    {
        fakes.reset();
        ScrollingAreaPageTest::TearDown();
    }

    std::vector<std::string> drawn()
    {
        // Starts a new recording, so the result holds the calls of this one render.
        drawtest::recording = drawtest::Recording();
        area->render();
        return drawtest::recording.calls;
    }

    // The calls of the area itself and of the test's widgets.
    static std::vector<std::string> ours(const std::vector<std::string>& calls)
    {
        // The prefix "clear" also keeps clearStencil, and "stencil" keeps both stencilFunc and
        // stencilOp. Other enable and disable calls are dropped.
        const char* prefixes[] = {"colorMask", "enable STENCIL", "disable STENCIL", "clear", "stencil",
                                  "child",     "previous",       "next"};
        std::vector<std::string> kept;
        for (const std::string& call : calls)
            for (const char* prefix : prefixes)
                if (call.rfind(prefix, 0) == 0) {
                    kept.push_back(call);
                    break;
                }
        return kept;
    }

    std::unique_ptr<drawtest::Fakes> fakes;
    zel::GLDispatch table{};
};

TEST_F(ScrollingAreaDrawTest, ClipsTheChildrenThroughTheStencilAndShowsThePageButtons)
{
    const std::vector<std::string> calls = drawn();
    // The mask's own draw lies between the stencil set-up calls; the image
    // state calls around it are the image's business.
    const auto maskDraw = std::find(calls.begin(), calls.end(), "drawArrays TRIANGLE_STRIP 0 4");
    // Must stop the test here, because the split below steps one past maskDraw, which is not
    // allowed at the end of the list.
    ASSERT_NE(maskDraw, calls.end());
    const std::vector<std::string> before = ours(std::vector<std::string>(calls.begin(), maskDraw));
    const std::vector<std::string> after = ours(std::vector<std::string>(maskDraw + 1, calls.end()));
    // With colour writes off, NEVER rejects every fragment of the mask, and the INCR for a failed
    // stencil test raises the pixels under it from 0 to 1.
    EXPECT_EQ(before, (std::vector<std::string>{"colorMask 0 0 0 0", "enable STENCIL_TEST", "clearStencil 0",
                                                "clear STENCIL|DEPTH", "stencilFunc NEVER 0 0",
                                                "stencilOp INCR INCR INCR"}));
    // EQUAL 1 then lets the children draw just where the mask raised the value, and KEEP leaves
    // the mask intact between them. The page buttons follow after the test is disabled, so they
    // are not clipped.
    EXPECT_EQ(after, (std::vector<std::string>{"stencilFunc EQUAL 1 1", "stencilOp KEEP KEEP KEEP",
                                               "colorMask 1 1 1 1", "child 150 150", "child 350 300",
                                               "clear STENCIL|DEPTH", "disable STENCIL_TEST", "previous hidden",
                                               "next shown"}));

    area->setClipping(false);
    // Compared without the filter: with clipping off the area makes no recorded OpenGL call of its
    // own.
    EXPECT_EQ(drawn(), (std::vector<std::string>{"child 150 150", "child 350 300", "previous hidden", "next shown"}));
}

TEST_F(ScrollingAreaDrawTest, PageButtonsFollowTheNearestSnapPoint)
{
    struct Case {
        int presses; // of the next button, each followed by the animation
        const char* previous;
        const char* next;
    };
    // With 0 presses no update runs at all, so the visibility has to be settled by render itself.
    const Case cases[] = {{0, "previous hidden", "next shown"},
                          {1, "previous shown", "next shown"},
                          {2, "previous shown", "next hidden"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presses);
        ScrollingArea pages(100, 100, 400, 300);
        pages.addSnapPoint(300, 250);
        pages.addSnapPoint(700, 250);
        pages.addSnapPoint(1100, 250);
        PageButton back{"previous"};
        PageButton forward{"next"};
        pages.setPreviousButton(&back);
        pages.setNextButton(&forward);
        // Keeps the stencil calls out of the recording, which leaves the two buttons to compare.
        pages.setClipping(false);
        for (int p = 0; p < c.presses; ++p) {
            forward.pressOnNextUpdate = true;
            for (int i = 0; i < 400; ++i) {
                hover(700, 700);
                pages.update();
            }
        }
        drawtest::recording = drawtest::Recording();
        pages.render();
        EXPECT_EQ(drawtest::recording.calls, (std::vector<std::string>{c.previous, c.next}));
    }
    ScrollingArea none(100, 100, 400, 300);
    PageButton back{"previous"};
    PageButton forward{"next"};
    none.setPreviousButton(&back);
    none.setNextButton(&forward);
    none.setClipping(false);
    drawtest::recording = drawtest::Recording();
    none.render();
    EXPECT_EQ(drawtest::recording.calls, (std::vector<std::string>{"previous hidden", "next hidden"}));
}

// Real drawing under Xvfb: a child that covers the whole screen shows only
// inside the area while clipping is on.
class FloodWidget : public zel::Widget {
public:
    FloodWidget() : Widget(0, 0, 1024, 768, nullptr, "", 0xFFFFFFFFu, nullptr) {}
    void render() override { flood.render(); }

    zel::Rect flood{0, 0, 1024, 768, 0xFFFF0000u};
};

// Uses the real canvas and a real window, so it does not share the other fixtures with their fake
// canvas. The window is local to the test and is therefore gone before TearDown destroys the
// platform.
class ScrollingAreaScreenTest : public platformtest::XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        zel::Canvas::install();
        zel::StatesCache::resetAll();
    }
    void TearDown() override
    {
        zel::WindowCanvas::setFactory(nullptr);
        zel::StatesCache::resetAll();
        zel::Platform::destroy();
    }
};

TEST_F(ScrollingAreaScreenTest, StencilClipsChildrenToTheRectangle)
{
    using Pixel = testsupport::ScreenReader::Pixel;
    struct Case {
        int x, y;
        bool inside;
    };
    // The points sit on both sides of each edge: 499 and 399 are the last column and row inside,
    // 500 and 400 the first outside.
    const Case cases[] = {{300, 250, true}, {100, 100, true},  {499, 399, true},  {99, 100, false},
                          {100, 99, false}, {500, 399, false}, {499, 400, false}, {10, 10, false}};

    zel::Window window(1024, 768, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    zel::Canvas* canvas = window.getCanvas();
    ASSERT_NE(canvas, nullptr);
    FloodWidget child;
    ScrollingArea area(100, 100, 400, 300);
    area.addChild(&child);
    // The unclipped pass comes second, so it also shows that the stencil test of the clipped pass
    // does not linger.
    for (bool clipping : {true, false}) {
        SCOPED_TRACE(clipping ? "clipped" : "not clipped");
        canvas->set2DMode(true);
        glClearColor(0, 0, 0, 1);
        // Black again before each pass, so red left by an earlier pass cannot count as drawn.
        canvas->clear();
        area.setClipping(clipping);
        area.render();
        // Read before swapBuffers, since the content of the back buffer is undefined after a swap.
        const testsupport::ScreenReader screen(1024, 768);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
            EXPECT_EQ(screen.at(c.x, c.y), (c.inside || !clipping ? Pixel{255, 0, 0} : Pixel{0, 0, 0}));
        }
        window.swapBuffers();
    }
}

} // namespace
