/*
 * Pins down the arithmetic of Vector3: normalising, rotation in degrees, the mapping to the unit
 * range, scaling and equality. Tables of cases go through the copying and the in-place form of an
 * operation, and both must meet the same expectation. Three helpers pick the rotation or the unit
 * vector for an Axis value, so one loop can cover all three axes. Results are compared exactly
 * where the last bit matters and with a tolerance where a quarter turn leaves a residue.
 */
#include "foundation/Vector3.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace {

using zel::Vector3;

// EXPECT_EQ uses ==, so 0 and -0 pass as equal here and a NaN fails. Tests that care about the
// sign of zero compare bytes instead.
void expectExact(const Vector3& v, float x, float y, float z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

// A rotation by 90 degrees leaves a residue of about 6e-17 where 0 is expected.
void expectNear(const Vector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-6);
    EXPECT_NEAR(v.y, y, 1e-6);
    EXPECT_NEAR(v.z, z, 1e-6);
}

TEST(Vector3Test, NormalizeScalesByTheReciprocalLength)
{
    struct Case {
        Vector3 in;
        Vector3 expected;
    };
    const Case cases[] = {
        {{3.0f, 4.0f, 0.0f}, {0.6f, 0.8f, 0.0f}},
        {{0.0f, 0.0f, -2.0f}, {0.0f, 0.0f, -1.0f}},
        // Multiplied by 1 / length, not divided: 6 / sqrt(37) would round to 0.986393869.
        {{1.0f, 0.0f, 6.0f}, {0.164398983f, 0.0f, 0.986393929f}},
        // Lengths of exactly 0 or 1 are left alone, even when 1 only after rounding.
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {{1.0f, 0.0001f, 0.0f}, {1.0f, 0.0001f, 0.0f}},
    };
    // For (1, 0.0001, 0) the squared length 1 + 1e-8 rounds to 1 in float, so the vector must come
    // back unscaled.
    for (const Case& c : cases) {
        expectExact(c.in.getNormalized(), c.expected.x, c.expected.y, c.expected.z);
        Vector3 inPlace = c.in;
        inPlace.normalize();
        expectExact(inPlace, c.expected.x, c.expected.y, c.expected.z);
    }
}

enum class Axis { X, Y, Z };

// Z leaves the switch and is handled by the last return, which gives the function a result on
// every path.
Vector3 rotatedCopy(const Vector3& v, Axis axis, double degrees)
{
    switch (axis) {
    case Axis::X:
        return v.getRotatedX(degrees);
    case Axis::Y:
        return v.getRotatedY(degrees);
    case Axis::Z:
        break;
    }
    return v.getRotatedZ(degrees);
}

// The vector is taken by value, so the in-place rotation changes this copy and the caller's case
// stays intact for further checks.
Vector3 rotatedInPlace(Vector3 v, Axis axis, double degrees)
{
    switch (axis) {
    case Axis::X:
        v.rotateX(degrees);
        break;
    case Axis::Y:
        v.rotateY(degrees);
        break;
    case Axis::Z:
        v.rotateZ(degrees);
        break;
    }
    return v;
}

Vector3 unitAxis(Axis axis)
{
    switch (axis) {
    case Axis::X:
        return Vector3(1.0f, 0.0f, 0.0f);
    case Axis::Y:
        return Vector3(0.0f, 1.0f, 0.0f);
    case Axis::Z:
        break;
    }
    return Vector3(0.0f, 0.0f, 1.0f);
}

TEST(Vector3Test, CoordinateRotationsAreRightHanded)
{
    struct Case {
        Axis axis;
        Vector3 in;
        double degrees;
        Vector3 expected;
    };
    // About X by 90 degrees, y becomes -z and z becomes y: (1, 2, 3) gives (1, -3, 2). About Y, x
    // becomes z and z becomes -x, giving (3, 2, -1). A swapped sign of the sine would turn these
    // the other way.
    const Case cases[] = {
        {Axis::X, {1.0f, 2.0f, 3.0f}, 90.0, {1.0f, -3.0f, 2.0f}},
        {Axis::Y, {1.0f, 2.0f, 3.0f}, 90.0, {3.0f, 2.0f, -1.0f}},
        {Axis::Z, {1.0f, 2.0f, 3.0f}, 90.0, {-2.0f, 1.0f, 3.0f}},
        {Axis::Z, {1.0f, 0.0f, 0.0f}, 90.0, {0.0f, 1.0f, 0.0f}},
        {Axis::Y, {1.0f, 0.0f, 0.0f}, 90.0, {0.0f, 0.0f, -1.0f}},
        {Axis::X, {0.0f, 1.0f, 0.0f}, -90.0, {0.0f, 0.0f, -1.0f}},
        {Axis::Z, {1.0f, 2.0f, 3.0f}, 180.0, {-1.0f, -2.0f, 3.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.axis));
        expectNear(rotatedCopy(c.in, c.axis, c.degrees), c.expected.x, c.expected.y, c.expected.z);
        expectNear(rotatedInPlace(c.in, c.axis, c.degrees), c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST(Vector3Test, DegreesUseTheDoublePi)
{
    // sin(30 degrees) with pi = 3.141592653589793 in double rounds to exactly 0.5;
    // the float factor 0.017453294 would give 0.50000006.
    Vector3 v = Vector3(1.0f, 0.0f, 0.0f).getRotatedZ(30.0);
    // These comparisons must stay exact: a tolerance of 1e-6 would accept the float factor as
    // well.
    EXPECT_EQ(v.x, 0.866025388f);
    EXPECT_EQ(v.y, 0.5f);
    // At 37 degrees the float factor 0.017453292 differs in the last bit.
    Vector3 w = Vector3(1.0f, 0.0f, 0.0f).getRotatedZ(37.0);
    EXPECT_EQ(w.x, 0.798635483f);
    EXPECT_EQ(w.y, 0.601815045f);
}

TEST(Vector3Test, ZeroAngleReturnsAnExactCopyWithoutTrigonometry)
{
    // 0 * infinity would be NaN if the zero angle went through sine and cosine.
    const Vector3 in(std::numeric_limits<float>::infinity(), -0.0f, 1e-45f);
    const Vector3 axis(0.3f, 0.4f, 0.5f);
    const Vector3 results[] = {
        in.getRotatedX(0.0), in.getRotatedY(0.0), in.getRotatedZ(0.0), in.getRotated(0.0, axis),
    };
    // Bytes are compared because == would let -0 come back as 0.
    for (const Vector3& r : results) {
        EXPECT_EQ(std::memcmp(&r, &in, sizeof(Vector3)), 0);
    }
}

TEST(Vector3Test, ArbitraryAxisRotationNormalisesACopyOfTheAxis)
{
    const Vector3 axis(0.0f, 0.0f, 5.0f);
    Vector3 v(1.0f, 0.0f, 0.0f);
    expectNear(v.getRotated(90.0, axis), 0.0f, 1.0f, 0.0f);
    v.rotate(90.0, axis);
    expectNear(v, 0.0f, 1.0f, 0.0f);
    // The axis has length 5, so this shows that the caller's vector was not normalised in place.
    expectExact(axis, 0.0f, 0.0f, 5.0f);

    // A third of a turn about the diagonal sends x to y, y to z and z to x.
    expectNear(Vector3(1.0f, 0.0f, 0.0f).getRotated(120.0, Vector3(1.0f, 1.0f, 1.0f)), 0.0f, 1.0f, 0.0f);
    // With x going to y, y to z and z to x, (1, 2, 3) becomes (3, 1, 2). The axis has twice the
    // length of the one above and must give the same turn.
    expectNear(Vector3(1.0f, 2.0f, 3.0f).getRotated(120.0, Vector3(2.0f, 2.0f, 2.0f)), 3.0f, 1.0f, 2.0f);
}

TEST(Vector3Test, ArbitraryAxisAgreesExactlyWithCoordinateRotations)
{
    const Vector3 v(1.0f, -2.5f, 3.25f);
    const double angles[] = {37.0, -61.5, 90.0, 200.0};
    for (Axis axis : {Axis::X, Axis::Y, Axis::Z}) {
        for (double degrees : angles) {
            SCOPED_TRACE(degrees);
            Vector3 expected = rotatedCopy(v, axis, degrees);
            // The axis is made three units long so that it has to be normalised. In float, 3 * (1
            // / 3) rounds to exactly 1, so the unit axis is recovered without error and exact
            // comparison is possible.
            Vector3 scaledAxis = 3.0f * unitAxis(axis);
            expectExact(v.getRotated(degrees, scaledAxis), expected.x, expected.y, expected.z);
        }
    }
}

TEST(Vector3Test, ZeroAxisScalesByTheCosine)
{
    Vector3 v = Vector3(2.0f, -4.0f, 6.0f).getRotated(60.0, Vector3(0.0f, 0.0f, 0.0f));
    // With a zero axis the terms that contain the axis vanish and v * cos(angle) remains, here
    // about (1, -2, 3). The cosine is taken in double and narrowed once, since the comparison
    // below is exact.
    float c = static_cast<float>(std::cos(60.0 * 3.141592653589793 / 180.0));
    expectExact(v, 2.0f * c, -4.0f * c, 6.0f * c);
}

TEST(Vector3Test, UnitRangeMapsTheNormalisedVectorIntoZeroToOne)
{
    struct Case {
        Vector3 in;
        Vector3 expected;
    };
    // After normalising, a component n becomes n * 0.5 + 0.5. So (3, 0, 4) goes through (0.6, 0,
    // 0.8) to (0.8, 0.5, 0.9). The zero vector stays zero when normalised and lands on 0.5
    // throughout.
    const Case cases[] = {
        {{3.0f, 0.0f, 4.0f}, {0.8f, 0.5f, 0.9f}},
        {{0.0f, 0.0f, -2.0f}, {0.5f, 0.5f, 0.0f}},
        {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}},
        {{-1.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        expectExact(c.in.getUnitRange(), c.expected.x, c.expected.y, c.expected.z);
        Vector3 inPlace = c.in;
        inPlace.toUnitRange();
        expectExact(inPlace, c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST(Vector3Test, ScalarMultiple)
{
    expectExact(-0.5f * Vector3(2.0f, -4.0f, 8.0f), -1.0f, 2.0f, -4.0f);
}

TEST(Vector3Test, EqualityIsExact)
{
    float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vector3 a;
        Vector3 b;
        bool equal;
    };
    // Each of the three components differs alone by one float step in one case, so leaving any of
    // them out of the comparison would show.
    const Case cases[] = {
        {{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}, true},
        {{0.0f, -0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}, true},
        {{1.0f, 2.0f, 3.0f}, {1.0000001f, 2.0f, 3.0f}, false},
        {{1.0f, 2.0f, 3.0f}, {1.0f, 2.0000002f, 3.0f}, false},
        {{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0000002f}, false},
        {{1.0f, 2.0f, nan}, {1.0f, 2.0f, nan}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.x << ", " << c.a.y << ", " << c.a.z;
    }
}

} // namespace
