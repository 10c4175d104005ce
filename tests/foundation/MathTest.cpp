/*
 * Checks the static functions of zel::Math, from scalar helpers and degree trigonometry through
 * polar coordinates, lines, rotations and colours to triangles. Most tests walk a local table of
 * cases and stream the inputs into the failure message, so a broken row can be told from its
 * neighbours. Exact comparison is used where the result must match to the bit or where special
 * values matter, and a tolerance where rounding may differ. The triangle functions share stored
 * corners: a call that passes corners, or setTrianglePoint, changes what the two-argument
 * planeValue and isInsideTriangle answer afterwards, so the order of those calls matters.
 */
#include "foundation/Math.h"

#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "foundation/Matrix.h"

namespace {

using zel::Math;
using zel::Vertex;

// Ordered comparisons with NaN are false, so passing it shows which branch a function falls into
// when its test fails.
const float NaN = std::numeric_limits<float>::quiet_NaN();

// The default tolerance suits coordinates of about unit size. Near 20 adjacent floats are already
// about 2e-6 apart, which is why the calls with larger coordinates pass 1e-5.
void expectNear(const Vertex& v, float x, float y, float z, float tolerance = 1e-6f)
{
    EXPECT_NEAR(v.getX(), x, tolerance);
    EXPECT_NEAR(v.getY(), y, tolerance);
    EXPECT_NEAR(v.getZ(), z, tolerance);
}

TEST(Math, SignAndAbs)
{
    struct Case {
        float v;
        float sign;
    };
    // There is no zero answer: both zeros count as positive, because -0.0f >= 0 holds, while NaN
    // fails that comparison and lands on -1.
    const Case cases[] = {{-0.0f, 1.0f}, {0.0f, 1.0f}, {NaN, -1.0f}, {-2.5f, -1.0f}, {3.0f, 1.0f},
                          {-std::numeric_limits<float>::infinity(), -1.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(Math::sign(c.v), c.sign) << c.v;

    EXPECT_EQ(Math::sign(0), 1);
    EXPECT_EQ(Math::sign(-5), -1);
    EXPECT_EQ(Math::sign(INT_MIN), -1);

    EXPECT_EQ(Math::abs(-3), 3);
    // The int range has no +2147483648, so the smallest value is expected back unchanged and the
    // result of abs can still be negative.
    EXPECT_EQ(Math::abs(INT_MIN), INT_MIN);
    EXPECT_EQ(Math::abs(INT_MAX), INT_MAX);
    EXPECT_EQ(Math::abs(-2.5f), 2.5f);
    // The sign bit is read directly because 0.0f == -0.0f is true and an equality check could not
    // see the difference.
    EXPECT_FALSE(std::signbit(Math::abs(-0.0f)));
}

TEST(Math, Mod)
{
    struct Case {
        int a, b, expected;
    };
    // A negative remainder gets the divisor added once: -7 % 3 is -1, and -1 + 3 gives 2. With
    // divisor -3 the same step gives -1 - 3 = -4, so the result is sure to lie in 0..b-1 just for
    // positive b. INT_MIN with -1 counts as trapping because its quotient does not fit in an int.
    const Case cases[] = {
        {-7, 3, 2}, {7, -3, 1}, {-7, -3, -4}, {7, 3, 1}, {-6, 3, 0}, {0, 5, 0},
        {INT_MIN, 3, 1}, {INT_MAX, 2, 1},
        // Divisions that would trap answer 0.
        {5, 0, 0}, {0, 0, 0}, {INT_MIN, -1, 0}, {INT_MIN, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::mod(c.a, c.b), c.expected) << c.a << " mod " << c.b;
}

TEST(Math, MinAndMaxFallBackToTheSecondArgument)
{
    EXPECT_EQ(Math::min(1, 2), 1.0f);
    EXPECT_EQ(Math::max(1, 2), 2.0f);
    // A NaN in first place makes the comparison false, so the second argument comes back; a NaN in
    // second place is returned for the same reason. Equal zeros also yield the second one, which
    // the sign checks below rely on.
    EXPECT_EQ(Math::min(NaN, 2), 2.0f);
    EXPECT_EQ(Math::max(NaN, 2), 2.0f);
    EXPECT_TRUE(std::isnan(Math::min(2, NaN)));
    EXPECT_TRUE(std::signbit(Math::min(0.0f, -0.0f)));
    EXPECT_FALSE(std::signbit(Math::max(-0.0f, 0.0f)));
}

TEST(Math, RootAndPower)
{
    EXPECT_EQ(Math::sqrt(16.0f), 4.0f);
    EXPECT_TRUE(std::isnan(Math::sqrt(-1.0f)));
    EXPECT_EQ(Math::pow(2.0f, 10.0f), 1024.0f);
    EXPECT_EQ(Math::pow(0.5f, 2.0f), 0.25f);
    // The float 1/3 is slightly too large, which puts the true power about 1e-7 above 3. That is
    // less than half a float step at 3, so the rounded result is exactly 3.
    EXPECT_EQ(Math::pow(27.0f, 1.0f / 3.0f), 3.0f);
}

// Degrees go through the double pi, so the results are those of the double
// functions rounded once; a float factor would not give these bits.
TEST(Math, DegreeTrigonometryIsExactToTheLastBit)
{
    struct Case {
        const char* name;
        float actual;
        float expected;
    };
    // The cosine of 90 degrees is not zero, since no double equals pi/2 exactly; the tiny
    // remainder is the expected value. For 30, 60 and 45 degrees the error vanishes when the
    // double is rounded to float. In the atan2 rows the sign of a zero first argument decides
    // between 180 and -180.
    const Case cases[] = {
        {"cos 90", Math::cos(90.0f), static_cast<float>(6.123233995736766e-17)},
        {"sin 180", Math::sin(180.0f), static_cast<float>(1.2246467991473532e-16)},
        {"cos 270", Math::cos(270.0f), static_cast<float>(-1.8369701987210297e-16)},
        {"sin 30", Math::sin(30.0f), 0.5f},
        {"cos 60", Math::cos(60.0f), 0.5f},
        {"tan 45", Math::tan(45.0f), 1.0f},
        {"sin 1", Math::sin(1.0f), static_cast<float>(0.01745240643728351)},
        {"asin 1", Math::asin(1.0f), 90.0f},
        {"acos 0", Math::acos(0.0f), 90.0f},
        {"acos -1", Math::acos(-1.0f), 180.0f},
        {"atan 1", Math::atan(1.0f), 45.0f},
        {"atan2 0 -1", Math::atan2(0.0f, -1.0f), 180.0f},
        {"atan2 -0 -1", Math::atan2(-0.0f, -1.0f), -180.0f},
        {"atan2 1 0", Math::atan2(1.0f, 0.0f), 90.0f},
        {"atan2 -1 -1", Math::atan2(-1.0f, -1.0f), -135.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(Math, NormalizeAngle)
{
    struct Case {
        float a, expected;
    };
    // Results lie in the half-open range above -180 up to and including 180, so -180 and -540 both
    // become 180. For instance 359 - 360 gives -1, and -190 + 360 gives 170.
    const Case cases[] = {
        {180, 180}, {-180, 180}, {540, 180}, {359, -1}, {720.5f, 0.5f}, {0, 0},
        {-190, 170}, {190, -170}, {-540, 180}, {-179.5f, -179.5f}, {-360, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::normalizeAngle(c.a), c.expected) << c.a;

    // The difference runs from the first angle to the second and is then normalized: 350 - 10 =
    // 340 becomes -20. A half turn answers 180 in both directions, so swapping the arguments does
    // not always flip the sign.
    EXPECT_EQ(Math::angleDifference(10, 350), -20.0f);
    EXPECT_EQ(Math::angleDifference(350, 10), 20.0f);
    EXPECT_EQ(Math::angleDifference(0, 180), 180.0f);
    EXPECT_EQ(Math::angleDifference(180, 0), 180.0f);
}

TEST(Math, PolarPointsUpAndTurnsClockwiseOnScreen)
{
    struct Case {
        float x, y, angle, length;
    };
    // Angle 0 points along negative y, and the angle is atan2(x, -y). For (-2, -2) that is
    // atan2(-2, 2) = -45.
    const Case cases[] = {
        {0, -1, 0, 1}, {1, 0, 90, 1}, {0, 1, 180, 1}, {-1, 0, -90, 1},
        {0, 0, 180, 0},  // atan2 of (0, -0)
        {-2, -2, -45, 2.828427f},
    };
    for (const Case& c : cases) {
        zel::Polar p = Math::toPolar(c.x, c.y);
        EXPECT_EQ(p.angle, c.angle) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(p.length, c.length) << c.x << ", " << c.y;
    }

    zel::Polar p = Math::toPolar(3, 4);
    EXPECT_NEAR(p.angle, 143.1301f, 1e-4f);
    EXPECT_EQ(p.length, 5.0f);

    // The expected 45 degrees and sqrt(2) describe an offset of (1, -1), one step right and one
    // up; the opposite offset would give -135.
    zel::Polar between = Math::toPolar(5, 5, 4, 6);
    EXPECT_EQ(between.angle, 45.0f);
    EXPECT_FLOAT_EQ(between.length, std::sqrt(2.0f));
    EXPECT_EQ(Math::length(3, 4), 5.0f);
}

TEST(Math, FromPolarTakesTheOriginYFirst)
{
    // At angle 0 the sine is exactly 0 and the cosine exactly 1, so these components can be
    // compared without a tolerance.
    Vertex up = Math::fromPolar(0, 1);
    EXPECT_EQ(up.getX(), 0.0f);
    EXPECT_EQ(up.getY(), -1.0f);
    EXPECT_EQ(up.getZ(), 0.0f);

    expectNear(Math::fromPolar(90, 2), 2, 0, 0);
    expectNear(Math::fromPolar(zel::Polar{180, 3}), 0, 3, 0);
    // The two trailing values are the origin's y and then its x: an offset of (2, 0) lands on x =
    // 20 + 2 and y = 10. Swapping them compiles silently, as both are floats.
    expectNear(Math::fromPolar(90, 2, 10, 20), 22, 10, 0, 1e-5f);
    expectNear(Math::fromPolar(zel::Polar{0, 1}, 10, 20), 20, 9, 0, 1e-5f);

    zel::Polar p = Math::toPolar(-3, 7);
    expectNear(Math::fromPolar(p), -3, 7, 0, 1e-5f);
}

TEST(Math, Orientation)
{
    struct Case {
        float x0, y0, x1, y1, x2, y2;
        unsigned expected;
    };
    // The code follows the sign of (p1 - p0) x (p2 - p0): 0 for positive, 1 for negative, 2 for
    // neither. The last row has 2 * 5 - 0 * 1 = 10 and so gives 0. Coincident points produce zero,
    // and a NaN is neither above nor below zero, so both end up as 2.
    const Case cases[] = {
        {0, 0, 1, 0, 0, 1, 0},
        {0, 0, 0, 1, 1, 0, 1},
        {0, 0, 1, 1, 2, 2, 2},
        {0, 0, 0, 0, 5, 3, 2},
        {NaN, 0, 1, 0, 0, 1, 2},
        {10, 10, 12, 10, 11, 15, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::orientation(c.x0, c.y0, c.x1, c.y1, c.x2, c.y2), c.expected)
            << "(" << c.x0 << "," << c.y0 << ") (" << c.x1 << "," << c.y1 << ") (" << c.x2 << "," << c.y2 << ")";
}

TEST(Math, IntersectLines)
{
    // The array s holds two segments as x, y pairs, first segment first; x and y are the point
    // where their lines meet.
    struct Case {
        const char* name;
        float s[8];
        bool intersect, onFirst, onSecond, parallel;
        float x, y;
    };
    // The lines are extended past their ends, and intersect is true when the meeting point lies on
    // both segments. In the second row y = x meets y = 2 - x at (1, 1), the end of the first
    // segment but short of the second, which starts at x = 2. The last row meets 0.0005 past the
    // first segment's end and still counts.
    const Case cases[] = {
        {"crossing diagonals", {0, 0, 10, 10, 0, 10, 10, 0}, true, true, true, false, 5, 5},
        {"meet beyond second", {0, 0, 1, 1, 2, 0, 3, -1}, false, true, false, false, 1, 1},
        {"vertical down", {5, 5, 5, -5, 0, 0, 10, 0}, true, true, true, false, 5, 0},
        {"vertical up", {5, -5, 5, 5, 0, 0, 10, 0}, true, true, true, false, 5, 0},
        {"vertical second", {0, 0, 10, 0, 5, 5, 5, -5}, true, true, true, false, 5, 0},
        {"end touches within tolerance", {0, 0, 2, 0, 2.0005f, -1, 2.0005f, 1}, true, true, true, false, 2.0005f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zel::LineIntersection r = Math::intersectLines(c.s[0], c.s[1], c.s[2], c.s[3], c.s[4], c.s[5], c.s[6], c.s[7]);
        EXPECT_EQ(r.intersect, c.intersect);
        EXPECT_EQ(r.onFirstSegment, c.onFirst);
        EXPECT_EQ(r.onSecondSegment, c.onSecond);
        EXPECT_EQ(r.parallel, c.parallel);
        // The meeting point is filled in even when intersect is false, as the second row shows.
        EXPECT_NEAR(r.x, c.x, 1e-5f);
        EXPECT_NEAR(r.y, c.y, 1e-5f);
    }

    zel::LineIntersection flat = Math::intersectLines(0, 0, 10, 0, 0, 1, 10, 1);
    EXPECT_TRUE(flat.parallel);
    EXPECT_FALSE(flat.intersect);
    EXPECT_FALSE(flat.onFirstSegment);
    EXPECT_FALSE(flat.onSecondSegment);
}

TEST(Math, AxisRotationsAreRightHanded)
{
    // The positive turns go x to y, y to z and z to x, which makes a quarter turn about y send x
    // to negative z.
    expectNear(Math::rotateZ(Vertex(1, 0, 0), 90), 0, 1, 0);
    expectNear(Math::rotateX(Vertex(0, 1, 0), 90), 0, 0, 1);
    expectNear(Math::rotateY(Vertex(0, 0, 1), 90), 1, 0, 0);
    expectNear(Math::rotateY(Vertex(1, 0, 0), 90), 0, 0, -1);
    expectNear(Math::rotateZ(Vertex(2, 3, 4), 180), -2, -3, 4, 1e-6f);

    expectNear(Math::rotate(Vertex(1, 0, 0), 90, 0, 0, 1), 0, 1, 0);
    expectNear(Math::rotate(Vertex(0, 0, 1), 90, 0, 1, 0), 1, 0, 0);
    // Scales the diagonal (1, 1, 1) to unit length, since 3 * k * k is 1.
    const float k = 1.0f / std::sqrt(3.0f);
    // A third of a turn about the diagonal cycles the axes x -> y -> z.
    expectNear(Math::rotate(Vertex(1, 0, 0), 120, k, k, k), 0, 1, 0, 1e-6f);
    expectNear(Math::rotate(Vertex(0, 1, 0), 120, k, k, k), 0, 0, 1, 1e-6f);
}

TEST(Math, VertexProducts)
{
    expectNear(Math::cross(Vertex(1, 0, 0), Vertex(0, 1, 0)), 0, 0, 1);
    expectNear(Math::cross(Vertex(0, 1, 0), Vertex(1, 0, 0)), 0, 0, -1);
    expectNear(Math::cross(Vertex(1, 2, 3), Vertex(4, 5, 6)), -3, 6, -3);
    expectNear(Math::multiplyComponents(Vertex(1, 2, 3), Vertex(4, -5, 0.5f)), 4, -10, 1.5f);
    expectNear(Math::normalize(Vertex(0, -3, 4)), 0, -0.6f, 0.8f);
    // A default vertex normalizes to NaN, not to a zero vector, so callers have to rule out zero
    // length themselves.
    EXPECT_TRUE(std::isnan(Math::normalize(Vertex()).getX()));
}

TEST(Math, QuaternionToMatrix)
{
    zel::Matrix small(3, 3);
    // A marker value: a matrix of the wrong size must be refused without being written to.
    small.set(0, 0, 7.0f);
    EXPECT_FALSE(Math::quaternionToMatrix(1, 0, 0, 0, small));
    EXPECT_EQ(small.get(0, 0), 7.0f);
    EXPECT_EQ(small.get(1, 1), 0.0f);

    zel::Matrix m(4, 4);
    ASSERT_TRUE(Math::quaternionToMatrix(1, 0, 0, 0, m));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(m.get(x, y), x == y ? 1.0f : 0.0f) << x << ", " << y;

    // A quarter turn about z: row 0 is (0, -1, 0, 0), row 1 is (1, 0, 0, 0).
    const float h = std::sqrt(0.5f);
    // The scalar part comes first. A turn by 90 degrees uses the half angle, so both the cosine
    // and the z part are sqrt(0.5).
    ASSERT_TRUE(Math::quaternionToMatrix(h, 0, 0, h, m));
    const float expected[4][4] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(m.get(column, row), expected[row][column], 1e-6f) << column << ", " << row;
}

TEST(Math, MultiplyColors)
{
    struct Case {
        unsigned c1, c2, expected;
    };
    // The four bytes are multiplied independently as a * b / 255, so 0xFF leaves a byte unchanged;
    // dividing by 256 would turn 0x78 into 0x77. For 0x80 the quotient 16384 / 255 is 64.25 and
    // gives 0x40.
    const Case cases[] = {
        {0xFFFFFFFFu, 0x12345678u, 0x12345678u},
        {0x12345678u, 0xFFFFFFFFu, 0x12345678u},
        {0x80808080u, 0x80808080u, 0x40404040u},
        {0xFF00FF00u, 0x12345678u, 0x12005600u},
        {0x11C3FF00u, 0xC311AB7Fu, 0x0D0DAB00u},  // 17 * 195 / 255 is 13, not 12
        {0x00000000u, 0xFFFFFFFEu, 0x00000000u},
        {0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFDu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::multiplyColors(c.c1, c.c2), c.expected) << std::hex << c.c1 << " * " << c.c2;
}

TEST(Math, Interpolate)
{
    struct Case {
        float x, x0, x1, y0, y1;
        bool clamp;
        float expected;
    };
    // Clamping treats y1 as the upper limit even when the range falls: from 100 to 0 the midpoint
    // 50 answers 0 with clamping and 50 without.
    const Case cases[] = {
        {5, 0, 10, 0, 100, false, 50},
        {15, 0, 10, 0, 100, false, 150},
        {15, 0, 10, 0, 100, true, 100},
        {-5, 0, 10, 0, 100, true, 0},
        {-5, 0, 10, 0, 100, false, -50},
        {5, 0, 10, 100, 0, true, 0},
        {5, 0, 10, 100, 0, false, 50},
        {2, 1, 3, -1, 1, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::interpolate(c.x, c.x0, c.x1, c.y0, c.y1, c.clamp), c.expected)
            << c.x << " in " << c.x0 << ".." << c.x1 << " to " << c.y0 << ".." << c.y1 << " clamp " << c.clamp;

    // Equal x0 and x1 divide by zero, and the non-finite result is passed on to the caller.
    EXPECT_FALSE(std::isfinite(Math::interpolate(1, 2, 2, 0, 1, false)));
}

TEST(Math, PlaneValueIgnoresCornerOrder)
{
    // These corners span the plane z = 10x + 20y, so (0.25, 0.25) gives 2.5 + 5 = 7.5.
    const Vertex corners[3] = {Vertex(0, 0, 0), Vertex(1, 0, 10), Vertex(0, 1, 20)};
    const int orders[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& o : orders) {
        const Vertex& a = corners[o[0]];
        const Vertex& b = corners[o[1]];
        const Vertex& c = corners[o[2]];
        SCOPED_TRACE(testing::Message() << o[0] << o[1] << o[2]);
        EXPECT_NEAR(Math::planeValue(0.25f, 0.25f, a, b, c), 7.5f, 1e-6f);
        EXPECT_NEAR(Math::planeValue(0.5f, 0, a, b, c), 5.0f, 1e-6f);
        // Without corners the plane of the preceding calls is reused: 10 * 2 + 20 * 3 = 80,
        // outside the triangle as well.
        EXPECT_NEAR(Math::planeValue(2, 3), 80.0f, 1e-5f);
    }

    const Vertex tilted[3] = {Vertex(2, 1, 4), Vertex(6, 2, -1), Vertex(3, 7, 9)};
    // A plane through three points must return each corner's own height, whatever its slope.
    for (const Vertex& corner : tilted)
        EXPECT_NEAR(Math::planeValue(corner.getX(), corner.getY(), tilted[0], tilted[1], tilted[2]), corner.getZ(),
                    1e-5f);
}

TEST(Math, InsideTriangle)
{
    struct Case {
        float px, py;
        float t[6];
        bool inside;
    };
    // Both windings are accepted, but the test is strict: a point on an edge is outside, and
    // collinear corners enclose nothing. The point (0.6, 0.6) fails because its sum 1.2 lies past
    // the edge x + y = 1.
    const Case cases[] = {
        {0.2f, 0.2f, {0, 0, 1, 0, 0, 1}, true},
        {0.2f, 0.2f, {0, 0, 0, 1, 1, 0}, true},
        {5, 5, {0, 0, 1, 0, 0, 1}, false},
        {5, 5, {0, 0, 0, 1, 1, 0}, false},
        {-0.1f, 0.5f, {0, 0, 1, 0, 0, 1}, false},
        {0.6f, 0.6f, {0, 0, 1, 0, 0, 1}, false},
        {0.5f, 0.0f, {0, 0, 1, 0, 0, 1}, false},  // on an edge line
        {1.0f, 1.0f, {0, 0, 1, 1, 2, 2}, false},  // degenerate triangle
        {1.0f, 0.5f, {0, 0, 1, 1, 2, 2}, false},
        {3.0f, 2.0f, {1, 1, 5, 1, 3, 4}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::isInsideTriangle(c.px, c.py, c.t[0], c.t[1], c.t[2], c.t[3], c.t[4], c.t[5]), c.inside)
            << "(" << c.px << ", " << c.py << ") in (" << c.t[0] << "," << c.t[1] << ") (" << c.t[2] << ","
            << c.t[3] << ") (" << c.t[4] << "," << c.t[5] << ")";
}

TEST(Math, TrianglePointsSetOneCornerAtATime)
{
    // All three corners are set before the first query, because the stored triangle may hold
    // values from an earlier call. The heights 1, 1 and 5 form the plane z = 1 + y, which is 2 at
    // (1, 1).
    Math::setTrianglePoint(0, 0, 0, 1);
    Math::setTrianglePoint(1, 4, 0, 1);
    Math::setTrianglePoint(2, 0, 4, 5);
    EXPECT_TRUE(Math::isInsideTriangle(1, 1));
    EXPECT_NEAR(Math::planeValue(1, 1), 2.0f, 1e-6f);

    // Corner numbers above 2 are ignored, so the answers below must match the ones from before.
    Math::setTrianglePoint(3, 100, 100, 100);
    Math::setTrianglePoint(7, 100, 100, 100);
    EXPECT_TRUE(Math::isInsideTriangle(1, 1));
    EXPECT_FALSE(Math::isInsideTriangle(3, 3));
    EXPECT_NEAR(Math::planeValue(1, 1), 2.0f, 1e-6f);

    // The overload with corners puts the triangle at z = 0.
    EXPECT_TRUE(Math::isInsideTriangle(1, 1, 0, 0, 4, 0, 0, 4));
    // The corners given to the inside test replaced the stored ones, so the height is now 0
    // instead of 2.
    EXPECT_EQ(Math::planeValue(1, 1), 0.0f);
}

} // namespace
