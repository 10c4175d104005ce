/*
 * Pins the float results of Vector2 to the last bit, comparing with EXPECT_EQ rather than a
 * tolerance. Normalising is run both as a copy and in place on the same inputs, so the two forms
 * cannot drift apart.
 */
#include "foundation/Vector2.h"

#include <limits>

#include <gtest/gtest.h>

namespace {

using zel::Vector2;

TEST(Vector2Test, NormalizeScalesByTheReciprocalLength)
{
    struct Case {
        Vector2 in;
        Vector2 expected;
    };
    const Case cases[] = {
        {{3.0f, 4.0f}, {0.6f, 0.8f}},
        {{0.0f, -2.0f}, {0.0f, -1.0f}},
        // Multiplied by 1 / length, not divided: 7 / sqrt(50) would round to 0.989949465.
        {{1.0f, 7.0f}, {0.141421363f, 0.989949524f}},
        // Lengths of exactly 0 or 1 are left alone, even when 1 only after rounding.
        {{0.0f, 0.0f}, {0.0f, 0.0f}},
        {{1.0f, 0.0f}, {1.0f, 0.0f}},
        {{1.0f, 0.0001f}, {1.0f, 0.0001f}},
    };
    // In the last case the squared length is 1 + 1e-8, which rounds to 1 in float, so y keeps its
    // 0.0001 unscaled.
    for (const Case& c : cases) {
        Vector2 normalized = c.in.getNormalized();
        EXPECT_EQ(normalized.x, c.expected.x);
        EXPECT_EQ(normalized.y, c.expected.y);
        Vector2 inPlace = c.in;
        inPlace.normalize();
        EXPECT_EQ(inPlace.x, c.expected.x);
        EXPECT_EQ(inPlace.y, c.expected.y);
    }
}

TEST(Vector2Test, ScalarMultiple)
{
    Vector2 v = 2.5f * Vector2(2.0f, -4.0f);
    EXPECT_EQ(v.x, 5.0f);
    EXPECT_EQ(v.y, -10.0f);
}

TEST(Vector2Test, EqualityIsExact)
{
    float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vector2 a;
        Vector2 b;
        bool equal;
    };
    // The unequal numbers are neighbouring floats, one component at a time. Zeros of either sign
    // are equal, and NaN differs even from itself.
    const Case cases[] = {
        {{1.0f, 2.0f}, {1.0f, 2.0f}, true},
        {{0.0f, -0.0f}, {-0.0f, 0.0f}, true},
        {{1.0f, 2.0f}, {1.0000001f, 2.0f}, false},
        {{1.0f, 2.0f}, {1.0f, 2.0000002f}, false},
        {{nan, 2.0f}, {nan, 2.0f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.x << ", " << c.a.y;
    }
}

} // namespace
