/*
 * Checks that Vector4 turns its x, y and z just as Vector3 does while w is carried along
 * untouched, and that w does count in scaling, equality and the conversion to Vector3. Vector3
 * serves as the reference for the rotations, so a change to its arithmetic must be matched in
 * Vector4 to the last bit.
 */
#include "foundation/Vector4.h"

#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace {

using zel::Vector3;
using zel::Vector4;

void expectExact(const Vector4& v, const Vector4& expected)
{
    EXPECT_EQ(v.x, expected.x);
    EXPECT_EQ(v.y, expected.y);
    EXPECT_EQ(v.z, expected.z);
    EXPECT_EQ(v.w, expected.w);
}

TEST(Vector4Test, RotationsTurnXyzLikeVector3AndKeepW)
{
    const Vector4 v(1.0f, -2.5f, 3.25f, 7.0f);
    const Vector3 xyz(v.x, v.y, v.z);
    // This axis has length 3, so both classes must normalise it in the same way for the results to
    // agree.
    const Vector3 axis(1.0f, 2.0f, -2.0f);
    const double degrees = 37.0;

    struct Case {
        Vector4 copy;
        Vector3 expected;
    };
    // The order matters: the in-place checks below pick their expected value by index, 0 to 2 for
    // X, Y, Z and 3 for the free axis.
    const Case cases[] = {
        {v.getRotatedX(degrees), xyz.getRotatedX(degrees)},
        {v.getRotatedY(degrees), xyz.getRotatedY(degrees)},
        {v.getRotatedZ(degrees), xyz.getRotatedZ(degrees)},
        {v.getRotated(degrees, axis), xyz.getRotated(degrees, axis)},
    };
    for (const Case& c : cases) {
        expectExact(c.copy, Vector4(c.expected.x, c.expected.y, c.expected.z, 7.0f));
    }

    Vector4 inPlace = v;
    inPlace.rotateX(degrees);
    expectExact(inPlace, cases[0].copy);
    // Starting again from v keeps the rotations from adding up.
    inPlace = v;
    inPlace.rotateY(degrees);
    expectExact(inPlace, cases[1].copy);
    inPlace = v;
    inPlace.rotateZ(degrees);
    expectExact(inPlace, cases[2].copy);
    inPlace = v;
    inPlace.rotate(degrees, axis);
    expectExact(inPlace, cases[3].copy);
}

TEST(Vector4Test, QuarterTurnAboutX)
{
    Vector4 v = Vector4(1.0f, 2.0f, 3.0f, 7.0f).getRotatedX(90.0);
    EXPECT_EQ(v.x, 1.0f);
    // The cosine of 90 degrees is not exactly 0 in floating point, so y and z are allowed a few
    // float steps, while x and w must be exact.
    EXPECT_FLOAT_EQ(v.y, -3.0f);
    EXPECT_FLOAT_EQ(v.z, 2.0f);
    EXPECT_EQ(v.w, 7.0f);
}

TEST(Vector4Test, ZeroAngleReturnsAnExactCopy)
{
    const Vector4 in(std::numeric_limits<float>::infinity(), -0.0f, 2.0f, -3.0f);
    const Vector4 r = in.getRotated(0.0, Vector3(1.0f, 1.0f, 0.0f));
    // Comparing bytes also catches a lost sign on the -0 component.
    EXPECT_EQ(std::memcmp(&r, &in, sizeof(Vector4)), 0);
}

TEST(Vector4Test, GetVector3DividesByWUnlessZeroOrOne)
{
    struct Case {
        Vector4 in;
        Vector3 expected;
    };
    // A w of -0 equals 0 and must skip the division too, or the result would be infinite. A w of
    // -0.5 does divide: 2 / -0.5 = -4.
    const Case cases[] = {
        {{2.0f, 4.0f, 6.0f, 2.0f}, {1.0f, 2.0f, 3.0f}},
        {{2.0f, 4.0f, 6.0f, 0.0f}, {2.0f, 4.0f, 6.0f}},
        {{2.0f, 4.0f, 6.0f, -0.0f}, {2.0f, 4.0f, 6.0f}},
        {{2.0f, 4.0f, 6.0f, 1.0f}, {2.0f, 4.0f, 6.0f}},
        {{2.0f, 4.0f, 6.0f, -0.5f}, {-4.0f, -8.0f, -12.0f}},
        // Divided, not multiplied by 1 / w: 10 * (1 / 3) would round to 3.33333349.
        {{1.0f, 7.0f, 10.0f, 3.0f}, {0.333333343f, 2.33333325f, 3.33333325f}},
    };
    for (const Case& c : cases) {
        Vector3 r = c.in.getVector3();
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.z, c.expected.z);
    }
}

TEST(Vector4Test, ScalarMultipleScalesW)
{
    expectExact(3.0f * Vector4(1.0f, -2.0f, 0.5f, 2.0f), Vector4(3.0f, -6.0f, 1.5f, 6.0f));
}

TEST(Vector4Test, EqualityIsExact)
{
    float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vector4 a;
        Vector4 b;
        bool equal;
    };
    const Case cases[] = {
        {{1.0f, 2.0f, 3.0f, 4.0f}, {1.0f, 2.0f, 3.0f, 4.0f}, true},
        {{0.0f, -0.0f, 0.0f, -0.0f}, {-0.0f, 0.0f, -0.0f, 0.0f}, true},
        {{1.0f, 2.0f, 3.0f, 4.0f}, {1.0f, 2.0f, 3.0f, 4.0000005f}, false},
        {{1.0f, 2.0f, 3.0f, 4.0f}, {1.0f, 2.0f, 3.0000002f, 4.0f}, false},
        {{1.0f, 2.0f, 3.0f, nan}, {1.0f, 2.0f, 3.0f, nan}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.x << ", " << c.a.y << ", " << c.a.z << ", " << c.a.w;
    }
}

} // namespace
