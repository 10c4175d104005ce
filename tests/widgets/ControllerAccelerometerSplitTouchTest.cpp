/*
 * Checks a controller that steers by tilt or arrow keys and splits the screen into two touch
 * buttons. The tilt curve is tested as a static function of tilt, key state and raw flag; touch
 * and keys go through a controller that is asked directly, with no update call between input and
 * query. Raw mode bypasses the curve, the limit and the arrows.
 */
#include "widgets/ControllerAccelerometerSplitTouch.h"

#include <gtest/gtest.h>

#include "widgets/InputTestSupport.h"

namespace {

using zel::ControllerAccelerometerSplitTouch;

TEST(ControllerAccelerometerSplitTouchTest, TiltCurveWithShiftedDeadZoneKeysAndRawMode)
{
    struct Case {
        const char* what;
        float ax, ay, keys;
        bool raw;
        float expected;
    };
    // A tilt of 0.1 leaves t = 0.2125 past the dead zone, and the curve is 0.9t + 0.1t², here
    // 0.19125 + 0.00452 = 0.19577. The arrows are added after the curve and the sum is then
    // limited: 0.19577 + 1 gives 1, while 0.19577 - 1 stays at about -0.804.
    const Case cases[] = {
        {"level", 0.0f, 0.0f, 0.0f, false, 0.0f},
        {"small tilt, shifted", 0.0f, -0.1f, 0.0f, false, 0.9f * 0.2125f + 0.1f * 0.2125f * 0.2125f},
        {"small tilt the other way", 0.0f, 0.1f, 0.0f, false, -(0.9f * 0.2125f + 0.1f * 0.2125f * 0.2125f)},
        {"inside the dead zone", 0.0f, -0.009f, 0.0f, false, 0.0f},
        {"strong tilt limited", 0.0f, -0.5f, 0.0f, false, 1.0f},
        {"right arrow without tilt", 0.0f, 0.0f, 1.0f, false, 1.0f},
        {"left arrow without tilt", 0.0f, 0.0f, -1.0f, false, -1.0f},
        {"arrow against the tilt", 0.0f, -0.1f, -1.0f, false, 0.9f * 0.2125f + 0.1f * 0.2125f * 0.2125f - 1.0f},
        {"arrow with the tilt is limited", 0.0f, -0.1f, 1.0f, false, 1.0f},
        {"raw: negated tilt only", 0.7f, -0.3f, 1.0f, true, 0.3f},
        {"raw: beyond 1 stays", 0.0f, -1.5f, 0.0f, true, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(ControllerAccelerometerSplitTouch::tiltAxis(c.ax, c.ay, c.keys, c.raw), c.expected, 1e-5);
    }
    // A plain number as well, so that the expectation does not rest on the formula repeated in the
    // table.
    EXPECT_NEAR(ControllerAccelerometerSplitTouch::tiltAxis(0.0f, -0.1f, 0.0f, false), 0.19577f, 1e-5);
}

class ControllerAccelerometerSplitTouchScreenTest : public inputtest::ScreenTest {
};

TEST_F(ControllerAccelerometerSplitTouchScreenTest, TouchZonesAroundABentSplitLine)
{
    struct Case {
        int x, y;
        float a, b;
    };
    // The line lies at 395 in the vertical middle and near 202.7 at the top
    // and bottom edges; 25 pixels on each side belong to neither button.
    const Case cases[] = {
        {300, 384, 1, 0}, {380, 384, 0, 0}, {369, 384, 1, 0}, {370, 384, 0, 0}, {420, 384, 0, 0},
        {421, 384, 0, 1}, {500, 384, 0, 1}, {200, 0, 0, 0},   {177, 0, 1, 0},   {178, 0, 0, 0},
        {227, 0, 0, 0},   {228, 0, 0, 1},   {250, 0, 0, 1},   {250, 767, 0, 1}, {170, 767, 1, 0},
    };
    ControllerAccelerometerSplitTouch controller;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        press(c.x, c.y);
        EXPECT_EQ(controller.getButtonA(), c.a);
        EXPECT_EQ(controller.getButtonB(), c.b);
    }
    // The same point gave button A in the first row.
    hover(300, 384);
    EXPECT_EQ(controller.getButtonA(), 0.0f) << "no touch without the button held";
    EXPECT_EQ(controller.getAxisX(), 0.0f);
    EXPECT_EQ(controller.getAxisY(), 0.0f);
}

class ControllerAccelerometerSplitTouchKeyTest : public inputtest::KeyTest {
};

TEST_F(ControllerAccelerometerSplitTouchKeyTest, ArrowsSteerAndButtonKeysWork)
{
    constexpr int keyRight = 275;
    constexpr int keyDown = 274;
    constexpr int keyC = 99;
    ControllerAccelerometerSplitTouch controller;
    ASSERT_TRUE(keys(true, "Right", keyRight));
    EXPECT_EQ(controller.getAxisX(), 1.0f);
    controller.setRawTilt(true);
    EXPECT_EQ(controller.getAxisX(), -0.0f) << "raw mode ignores the arrows";
    ASSERT_TRUE(keys(false, "Right", keyRight));
    // Raw mode is still on here: it silences the arrows on the X axis, but not Down or button C.
    ASSERT_TRUE(keys(true, "Down c", keyDown));
    EXPECT_EQ(controller.getAxisY(), 1.0f);
    EXPECT_EQ(controller.getButtonC(), 1.0f);
    EXPECT_EQ(controller.getButtonD(), 0.0f);
    ASSERT_TRUE(keys(false, "Down c", keyC));
}

} // namespace
