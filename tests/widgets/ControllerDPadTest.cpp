/*
 * Steers an on-screen pad with a simulated pointer and checks its grip, axes, image places and
 * drawing. Each frame sets the pointer and then calls update(), which moves the grip and knob; the
 * queries and render() then show that state. Grip and knob position carry over between frames, so
 * the order of steps matters. A fixed pad keeps its centre, while a floating one takes the point
 * where a grip begins.
 */
#include "widgets/ControllerDPad.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "render/Bitmap.h"
#include "render/DrawTestSupport.h"
#include "render/Image.h"
#include "widgets/InputTestSupport.h"

namespace {

using zel::ControllerDPad;

class ControllerDPadTest : public inputtest::ScreenTest {
protected:
    // One frame with the pointer held at (x, y), or released when x < 0.
    void frame(ControllerDPad& pad, int x, int y)
    {
        if (x < 0)
            hover(0, 0);
        else
            press(x, y);
        pad.update();
    }

    // The expected values are those after this frame, and they depend on the steps before it.
    struct Step {
        const char* what;
        int x, y; // x < 0: released
        float buttonA, axisX, axisY;
    };

    void expectSteps(ControllerDPad& pad, const std::vector<Step>& steps)
    {
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            frame(pad, s.x, s.y);
            EXPECT_EQ(pad.getButtonA(), s.buttonA);
            EXPECT_NEAR(pad.getAxisX(), s.axisX, 1e-6);
            EXPECT_NEAR(pad.getAxisY(), s.axisY, 1e-6);
        }
    }
};

TEST_F(ControllerDPadTest, FixedPadGripsWithinReachAndHoldsTheKnobInsideTheRadius)
{
    ControllerDPad pad(50, true, 100, 600);
    // Axes are the offset from the centre (100, 600) divided by the radius 50: the point (130,
    // 610) gives 30 / 50 = 0.6 and 10 / 50 = 0.2. The offset (100, 100) is longer than the radius,
    // so it is shortened to length 1, or 0.7071 on each axis.
    const std::vector<Step> steps = {
        {"idle", -1, 0, 0, 0, 0},
        {"grip beyond the radius: knob on the rim", 180, 600, 1, 1, 0},
        {"a jump out of reach leaves the knob", 400, 300, 1, 1, 0},
        {"near the last knob position: steers", 130, 610, 1, 0.6f, 0.2f},
        {"diagonal beyond the radius", 200, 700, 1, 0.70710678f, 0.70710678f},
        {"release: idle", -1, 0, 0, 0, 0},
        {"right half of the screen never grips", 512, 600, 0, 0, 0},
        {"moved into the left half while held: grips there", 150, 600, 1, 1, 0},
        {"released", -1, 0, 0, 0, 0},
        {"left half again", 511, 600, 0, 0, 0},
    };
    expectSteps(pad, steps);
}

TEST_F(ControllerDPadTest, ReachIsWideWhereTheKnobLastPointedRightAndNarrowLeft)
{
    struct Case {
        const char* what;
        int aimX, aimY; // first grip, then released
        float wide, narrow;
        int x, y;
        bool grips;
    };
    // Pad fixed at (100, 600), radius 50. Aiming left leaves the knob at
    // -90 degrees: narrow reach, 75 pixels from the centre in all.
    const Case cases[] = {
        {"narrow: inside", 60, 600, 250, 25, 100, 670, true},
        {"narrow: outside", 60, 600, 250, 25, 100, 680, false},
        {"narrow, set smaller: outside", 60, 600, 250, 5, 100, 660, false},
        {"narrow, set smaller: inside", 60, 600, 250, 5, 100, 654, true},
        {"wide: far inside", 140, 600, 250, 25, 390, 600, true},
        {"wide: just outside", 140, 600, 250, 25, 401, 600, false},
        {"wide from up to -55 degrees", 100, 560, 250, 25, 100, 320, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerDPad pad(50, true, 100, 600);
        pad.setReach(c.wide, c.narrow);
        frame(pad, c.aimX, c.aimY);
        ASSERT_EQ(pad.getButtonA(), 1.0f);
        // The release matters: a held grip keeps button A at 1 even when the pointer jumps out of
        // reach, so the outside rows would fail without it. The knob's last direction outlives the
        // release.
        frame(pad, -1, 0);
        frame(pad, c.x, c.y);
        EXPECT_EQ(pad.getButtonA(), c.grips ? 1.0f : 0.0f);
    }
}

TEST_F(ControllerDPadTest, FloatingPadMovesToWhereAGripBegins)
{
    ControllerDPad pad(40, false, 0, 0);
    zel::Image base(nullptr, 0, 0, 30, 20);
    zel::Image knob(nullptr, 0, 0, 11, 9);
    pad.setPadImage(&base);
    pad.setKnobImage(&knob);
    // Setting the image already centres it on the pad at (0, 0), before any update: half of 30 x
    // 20 is taken off.
    EXPECT_FLOAT_EQ(base.getX(), -15);
    EXPECT_FLOAT_EQ(base.getY(), -10);
    // Steering 30 pixels from the new centre with radius 40 gives 0.75. After the jump X is 1 and
    // not 0, which shows that the centre is still at 200.
    const std::vector<Step> steps = {
        {"grip re-centres: both axes 0", 200, 300, 1, 0, 0},
        {"steer", 230, 300, 1, 0.75f, 0},
        {"jump: taken again, the centre stays", 300, 300, 1, 1, 0},
        {"release", -1, 0, 0, 0, 0},
        {"new grip far away", 20, 700, 1, 0, 0},
    };
    expectSteps(pad, steps);
    EXPECT_FLOAT_EQ(base.getX(), 5);
    EXPECT_FLOAT_EQ(base.getY(), 690);
    // The knob's halves are whole pixels: 5 and 4.
    EXPECT_FLOAT_EQ(knob.getX(), 15);
    EXPECT_FLOAT_EQ(knob.getY(), 696);
}

TEST_F(ControllerDPadTest, ImagesByNameAreOwnedAndReplacingOneFreesIt)
{
    ControllerDPad pad(50, true, 100, 600);
    pad.setPadImage(zel::String("30x30"));
    pad.setKnobImage(zel::String("21x11"));
    // This image belongs to the test, so the pad may use it but must not delete it; the images
    // made from names belong to the pad.
    zel::Image mine(nullptr, 0, 0, 10, 10);
    // The leak check fails the run when the replaced image is lost.
    pad.setPadImage(&mine);
    EXPECT_FLOAT_EQ(mine.getX(), 95);
    pad.setKnobImage(zel::String("21x11"));
    frame(pad, 180, 600);
    EXPECT_EQ(pad.getButtonA(), 1.0f);
}

// Gives the base texture 21 and the knob texture 22, so that recorded texture binds tell which
// image was drawn.
class ControllerDPadDrawTest : public ControllerDPadTest {
protected:
    void SetUp() override
    {
        ControllerDPadTest::SetUp();
        fakes = std::make_unique<drawtest::Fakes>();
        for (unsigned texture : {21u, 22u}) {
            bitmaps.push_back(std::make_unique<zel::Bitmap>(zel::String("dpad-test-") + texture + ".png", 1));
            drawtest::fakeBitmaps[bitmaps.back().get()] = {texture, texture, {}, nullptr};
        }
        base = std::make_unique<zel::Image>(bitmaps[0].get(), 0, 0, 30, 30);
        knob = std::make_unique<zel::Image>(bitmaps[1].get(), 0, 0, 10, 10);
    }
    void TearDown() override
    {
        // The images go first, as they were made from the bitmaps, which go last.
        base.reset();
        knob.reset();
        fakes.reset();
        bitmaps.clear();
        ControllerDPadTest::TearDown();
    }

    std::vector<unsigned> drawnTextures(ControllerDPad& pad)
    {
        // A new recording leaves out the calls of earlier renders. The result keeps the order of
        // the binds, so it also shows that the base is drawn before the knob.
        drawtest::recording = drawtest::Recording();
        pad.render();
        std::vector<unsigned> textures;
        for (const std::string& call : drawtest::recording.calls) {
            unsigned texture = 0;
            if (std::sscanf(call.c_str(), "bindTexture TEXTURE_2D %u", &texture) == 1)
                textures.push_back(texture);
        }
        return textures;
    }

    std::vector<std::unique_ptr<zel::Bitmap>> bitmaps;
    std::unique_ptr<drawtest::Fakes> fakes;
    std::unique_ptr<zel::Image> base;
    std::unique_ptr<zel::Image> knob;
};

TEST_F(ControllerDPadDrawTest, FixedPadIsAlwaysDrawnFloatingOnlyWhileGripped)
{
    struct Case {
        bool fixed;
        std::vector<unsigned> idle, gripped;
    };
    // An idle fixed pad shows its base without the knob.
    const Case cases[] = {
        {true, {21}, {21, 22}},
        {false, {}, {21, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixed);
        ControllerDPad pad(50, c.fixed, 100, 600);
        pad.setPadImage(base.get());
        pad.setKnobImage(knob.get());
        frame(pad, -1, 0);
        EXPECT_EQ(drawnTextures(pad), c.idle);
        frame(pad, 120, 600);
        EXPECT_EQ(drawnTextures(pad), c.gripped);
    }
}

TEST_F(ControllerDPadTest, WithoutImagesThePadStillAnswers)
{
    ControllerDPad pad(50, true, 100, 600);
    frame(pad, 125, 600);
    // Rendering must cope with both images unset.
    pad.render();
    EXPECT_NEAR(pad.getAxisX(), 0.5f, 1e-6);
    // None of these four is driven by the pad, so one sum covers them.
    EXPECT_EQ(pad.getButtonB() + pad.getButtonC() + pad.getButtonD() + pad.getAxisZ(), 0.0f);
    EXPECT_EQ(pad.getPointerX(), 125.0f);
}

class ControllerDPadKeyTest : public inputtest::KeyTest {
};

TEST_F(ControllerDPadKeyTest, ArrowsSteerOnlyWhileNotGripped)
{
    ControllerDPad pad(50, true, 100, 600);
    // Two arrows give a full -1 and 1, not shortened to length 1 as a diagonal grip is, and they
    // do not press button A.
    ASSERT_TRUE(keys(true, "Left Down", 274));
    pad.update();
    EXPECT_EQ(pad.getAxisX(), -1.0f);
    EXPECT_EQ(pad.getAxisY(), 1.0f);
    EXPECT_EQ(pad.getButtonA(), 0.0f);
    ASSERT_TRUE(keys(false, "Left Down", 274));
}

} // namespace
