/*
 * Checks a colour of four float channels: its named constants, memory layout, clamping, scaling
 * and equality. A constant is also used while static objects are being initialised, which works
 * only if it needs no run-time setup of its own. Most tests run tables through one helper that
 * compares channels exactly, without tolerance. Values outside 0 to 1 are legal until clamp is
 * called.
 */
#include "foundation/Color.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using zel::Color;

// Read during this file's static initialisation: the constants must already
// hold their values then.
const Color halfWhiteAtStartup = 0.5f * zel::WHITE;

static_assert(zel::WHITE.a == 1.0f && zel::CLEAR.a == 0.0f, "colour constants are compile-time values");

// Exact comparison treats 0 and -0 as equal, so the sign of a zero is not checked here.
// Not-a-number never equals itself and would always fail, so those channels need isnan instead.
void expectChannels(const Color& c, float r, float g, float b, float a)
{
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}

TEST(ColorTest, ConstantsHoldTheirChannels)
{
    struct Case {
        const char* name;
        Color value;
        float r, g, b, a;
    };
    const Case cases[] = {
        {"WHITE", zel::WHITE, 1, 1, 1, 1},
        {"CLEAR", zel::CLEAR, 0, 0, 0, 0},
        {"RED", zel::RED, 1, 0, 0, 1},
        {"GREEN", zel::GREEN, 0, 1, 0, 1},
        {"BLUE", zel::BLUE, 0, 0, 1, 1},
        {"CYAN", zel::CYAN, 0, 1, 1, 1},
        {"MAGENTA", zel::MAGENTA, 1, 0, 1, 1},
        {"YELLOW", zel::YELLOW, 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        // The comparisons fail inside the shared helper, where the line number is the same for
        // each row; the trace adds the name of the constant.
        SCOPED_TRACE(c.name);
        expectChannels(c.value, c.r, c.g, c.b, c.a);
    }
}

TEST(ColorTest, ConstantsAreReadyDuringStaticInitialisation)
{
    expectChannels(halfWhiteAtStartup, 0.5f, 0.5f, 0.5f, 0.5f);
}

TEST(ColorTest, ChannelsLieInOrderForTheGraphicsLibrary)
{
    Color c(0.1f, 0.2f, 0.3f, 0.4f);
    // Reading on from the first channel relies on there being no gaps, which the size check
    // confirms: four floats and nothing else.
    const float* channels = &c.r;
    EXPECT_EQ(sizeof(Color), 4 * sizeof(float));
    EXPECT_EQ(channels[0], 0.1f);
    EXPECT_EQ(channels[1], 0.2f);
    EXPECT_EQ(channels[2], 0.3f);
    EXPECT_EQ(channels[3], 0.4f);
}

TEST(ColorTest, ClampLimitsEachChannelToUnitRange)
{
    struct Case {
        Color in;
        Color expected;
    };
    // The third row stays close to the limits on purpose: 1.0000001f is the next float above 1 and
    // has to be pulled back, just as the tiny negative alpha becomes 0.
    const Case cases[] = {
        {{1.5f, -0.25f, 0.5f, 1.0f}, {1.0f, 0.0f, 0.5f, 1.0f}},
        {{0.0f, 1.0f, 0.25f, 0.75f}, {0.0f, 1.0f, 0.25f, 0.75f}},
        {{-3.0f, 7.0f, 1.0000001f, -0.0000001f}, {0.0f, 1.0f, 1.0f, 0.0f}},
        {{0.5f, 0.5f, 2.0f, 2.0f}, {0.5f, 0.5f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        Color value = c.in;
        value.clamp();
        expectChannels(value, c.expected.r, c.expected.g, c.expected.b, c.expected.a);
    }
}

TEST(ColorTest, ClampLeavesNotANumberAlone)
{
    float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with not-a-number are false, so neither limit takes hold of it. The channels
    // between are out of range to show that they are still clamped.
    Color c(nan, 2.0f, nan, -1.0f);
    c.clamp();
    EXPECT_TRUE(std::isnan(c.r));
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_TRUE(std::isnan(c.b));
    EXPECT_EQ(c.a, 0.0f);
}

TEST(ColorTest, ScalarProductScalesAlphaAndDoesNotClamp)
{
    // Doubling a float is exact, so 2 * 0.6f equals 1.2f without a tolerance. Alpha is scaled like
    // the others and may reach 2.
    expectChannels(2.0f * Color(0.6f, 0.5f, 0.25f, 1.0f), 1.2f, 1.0f, 0.5f, 2.0f);
    expectChannels(-1.0f * zel::RED, -1.0f, -0.0f, -0.0f, -1.0f);
    // Scaling by 0 also takes alpha to 0, so the result is CLEAR and not an opaque black.
    EXPECT_TRUE(0.0f * zel::WHITE == zel::CLEAR);
    EXPECT_TRUE(0.5f * zel::WHITE == Color(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(ColorTest, EqualityIsExactPerChannel)
{
    float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Color a;
        Color b;
        bool equal;
    };
    // Rows two and four to six differ in a single channel each, alpha, red, green and blue, so
    // leaving one out of the comparison would show. Zeros of opposite sign count as equal, and a
    // colour with not-a-number in it differs even from an identical one.
    const Case cases[] = {
        {zel::RED, {1.0f, 0.0f, 0.0f, 1.0f}, true},
        {{1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.9999999f}, false},
        {{0.0f, -0.0f, 0.0f, -0.0f}, {-0.0f, 0.0f, -0.0f, 0.0f}, true},
        {{0.2f, 0.3f, 0.4f, 0.5f}, {0.3f, 0.3f, 0.4f, 0.5f}, false},
        {{0.2f, 0.3f, 0.4f, 0.5f}, {0.2f, 0.4f, 0.4f, 0.5f}, false},
        {{0.2f, 0.3f, 0.4f, 0.5f}, {0.2f, 0.3f, 0.5f, 0.5f}, false},
        {{nan, 0.0f, 0.0f, 1.0f}, {nan, 0.0f, 0.0f, 1.0f}, false},
        {{0.0f, 0.0f, 0.0f, nan}, {0.0f, 0.0f, 0.0f, nan}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.r << " " << c.a.g << " " << c.a.b << " " << c.a.a;
    }
}

} // namespace
