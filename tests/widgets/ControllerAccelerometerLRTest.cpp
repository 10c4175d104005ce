/*
 * Checks how tilt becomes a steering value, first through the static function with plain numbers,
 * then through a controller fed by a simulated pointer. The value runs against the sign of ay, is
 * cut to 0 near level and is limited to 1 either way.
 */
#include "widgets/ControllerAccelerometerLR.h"

#include <gtest/gtest.h>

#include "widgets/InputTestSupport.h"

namespace {

using zel::ControllerAccelerometerLR;

TEST(ControllerAccelerometerLRTest, TiltSteersWithADeadZoneAndLimits)
{
    struct Case {
        float ax, ay;
        float expected;
    };
    // The dead zone is applied after the scaling: ay -0.04 alone gives 0.175 and is dropped, but
    // with ax at 0.5 it becomes 0.4375 and passes.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},
        {0.0f, -0.01f, 0.0f},   // about 0.044: dead zone
        {0.0f, -0.1f, 0.4375f}, {0.0f, 0.1f, -0.4375f},
        {0.0f, -0.3f, 1.0f},    // about 1.31: limited
        {0.0f, 0.3f, -1.0f},
        {0.5f, -0.04f, 0.4375f}, // tilt across scales the steering
        {-0.5f, -0.04f, 0.4375f},
        {0.0f, -0.04f, 0.0f},   // 0.175
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ax << ", " << c.ay);
        EXPECT_NEAR(ControllerAccelerometerLR::tiltAxis(c.ax, c.ay), c.expected, 1e-6);
    }
}

class ControllerAccelerometerLRScreenTest : public inputtest::ScreenTest {
};

TEST_F(ControllerAccelerometerLRScreenTest, TouchPushesAxisYUpAndThisPlatformHasNoTilt)
{
    ControllerAccelerometerLR controller;
    hover(300, 200);
    EXPECT_EQ(controller.getAxisY(), 0.0f);
    EXPECT_EQ(controller.getPointerX(), 300.0f);
    EXPECT_EQ(controller.getPointerY(), 200.0f);
    press(300, 200);
    // Up is negative on this axis.
    EXPECT_EQ(controller.getAxisY(), -1.0f);
    EXPECT_EQ(controller.getAxisX(), 0.0f);
    EXPECT_EQ(controller.getAxisZ(), 0.0f);
    EXPECT_EQ(controller.getButtonA(), 0.0f) << "a touch is no button";
}

} // namespace
