/*
 * Presses keys one after another and checks what a keyboard controller answers for its buttons and
 * axes. The controller is asked directly after each key change, with no update call between.
 * Several keys may share one button, and opposite arrows add up.
 */
#include "widgets/ControllerCursorKeys.h"

#include <gtest/gtest.h>

#include "widgets/InputTestSupport.h"

namespace {

using zel::ControllerCursorKeys;

class ControllerCursorKeysTest : public inputtest::KeyTest {
};

TEST_F(ControllerCursorKeysTest, EachKeyReachesItsQuery)
{
    struct KeyCase {
        const char* keyName;
        int key;
        float a, b, c, d, x, y;
    };
    // Each row lists all answers, so a key that also reached a wrong query would fail. Left and Up
    // are the negative directions.
    const KeyCase cases[] = {
        {"y", 121, 1, 0, 0, 0, 0, 0},       {"z", 122, 1, 0, 0, 0, 0, 0},     {"x", 120, 0, 1, 0, 0, 0, 0},
        {"Shift_L", 304, 0, 1, 0, 0, 0, 0}, {"space", 32, 0, 1, 0, 0, 0, 0},  {"c", 99, 0, 0, 1, 0, 0, 0},
        {"v", 118, 0, 0, 0, 1, 0, 0},       {"Left", 276, 0, 0, 0, 0, -1, 0}, {"Right", 275, 0, 0, 0, 0, 1, 0},
        {"Up", 273, 0, 0, 0, 0, 0, -1},     {"Down", 274, 0, 0, 0, 0, 0, 1},
    };
    ControllerCursorKeys controller;
    for (const KeyCase& k : cases) {
        SCOPED_TRACE(k.keyName);
        ASSERT_TRUE(keys(true, k.keyName, k.key));
        EXPECT_EQ(controller.getButtonA(), k.a);
        EXPECT_EQ(controller.getButtonB(), k.b);
        EXPECT_EQ(controller.getButtonC(), k.c);
        EXPECT_EQ(controller.getButtonD(), k.d);
        EXPECT_EQ(controller.getAxisX(), k.x);
        EXPECT_EQ(controller.getAxisY(), k.y);
        EXPECT_EQ(controller.getAxisZ(), 0.0f);
        // Released before the next row, or its answers would mix with this key's.
        ASSERT_TRUE(keys(false, k.keyName, k.key));
    }
}

TEST_F(ControllerCursorKeysTest, OppositeArrowsCancel)
{
    ControllerCursorKeys controller;
    ASSERT_TRUE(keys(true, "Left Right", 275));
    EXPECT_EQ(controller.getAxisX(), 0.0f);
    // With Right gone, the still held Left counts again: both states are summed, and the last key
    // pressed does not win.
    ASSERT_TRUE(keys(false, "Right", 275));
    EXPECT_EQ(controller.getAxisX(), -1.0f);
    ASSERT_TRUE(keys(false, "Left", 276));
    ASSERT_TRUE(keys(true, "Up Down", 274));
    EXPECT_EQ(controller.getAxisY(), 0.0f);
    ASSERT_TRUE(keys(false, "Up Down", 273));
}

} // namespace
