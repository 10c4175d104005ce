/*
 * Checks Plane as the set of points where normal · point + d is 0. The tests cover building a
 * plane from three points, normalising, measuring and classifying points, meeting three planes,
 * blending two and comparing them. Several expected values are exact floats that pin down the way
 * a result is rounded, so an algebraically equal rewrite can fail here. Planes need not have unit
 * normals, and distance() and interpolate() show where this affects the numbers.
 */
#include "foundation/Plane.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using zel::Plane;
using zel::Vector3;

// EXPECT_EQ on floats allows no rounding, but it takes 0 and -0 as equal, so the sign of a zero
// component is not checked.
void expectPlane(const Plane& p, float nx, float ny, float nz, float d)
{
    EXPECT_EQ(p.normal.x, nx);
    EXPECT_EQ(p.normal.y, ny);
    EXPECT_EQ(p.normal.z, nz);
    EXPECT_EQ(p.d, d);
}

TEST(PlaneTest, ThroughThreePointsFacesTheCounterClockwiseSide)
{
    struct Case {
        Vector3 p0, p1, p2;
        float nx, ny, nz, d;
    };
    // The normal is (p1 - p0) x (p2 - p0) brought to length 1, and d is minus its dot product with
    // p0. In the second case (0, 1, 0) x (1, 0, 0) gives (0, 0, -1), so d is -(-1 * 5) = 5.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 0, 1, 0},
        {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}, 0, 0, -1, 5},
        {{2, 0, 0}, {2, 3, 0}, {2, 0, 4}, 1, 0, 0, -2},
        // Collinear and coincident points give a zero normal.
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, 0, 0, 0, 0},
        {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        expectPlane(Plane(c.p0, c.p1, c.p2), c.nx, c.ny, c.nz, c.d);
    }

    // The normal is scaled by the reciprocal of its length, like Vector3::normalize.
    Plane tilted(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(6, 0, -1));
    // The edges (0, 1, 0) and (6, 0, -1) give (-1, 0, -6), whose length is the root of 37.
    // Multiplying by the rounded reciprocal ends in a slightly different float than dividing by
    // the length.
    EXPECT_EQ(tilted.normal.x, -0.164398983f);
    EXPECT_EQ(tilted.normal.z, -0.986393929f);
}

TEST(PlaneTest, NormalizeDividesNormalAndDistanceByTheLength)
{
    Plane p(3.0f, 0.0f, 4.0f, 10.0f);
    p.normalize();
    // The length is 5, so 3, 4 and 10 become 0.6, 0.8 and 2. Scaling d along with the normal keeps
    // the plane where it was.
    expectPlane(p, 0.6f, 0.0f, 0.8f, 2.0f);

    // Divided, not multiplied by 1 / length as Vector3::normalize does.
    Plane q(1.0f, 0.0f, 6.0f, 0.0f);
    q.normalize();
    EXPECT_EQ(q.normal.z, 0.986393869f);

    // A length of exactly 1 is not skipped, so d is still divided.
    Plane unit(0.0f, 1.0f, 0.0f, 3.0f);
    unit.normalize();
    expectPlane(unit, 0.0f, 1.0f, 0.0f, 3.0f);
}

TEST(PlaneTest, NormalizeOfAZeroNormalDividesOnlyD)
{
    // With length 0 the normal stays zero and does not become NaN, yet d turns infinite, as 2 / 0
    // does. Callers that may hold a degenerate plane have to expect this.
    Plane p(0.0f, 0.0f, 0.0f, 2.0f);
    p.normalize();
    EXPECT_EQ(p.normal.x, 0.0f);
    EXPECT_EQ(p.normal.y, 0.0f);
    EXPECT_EQ(p.normal.z, 0.0f);
    EXPECT_TRUE(std::isinf(p.d));
}

TEST(PlaneTest, DistanceIsNotNormalisedFirst)
{
    // The plane is z = 1 with a normal of length 2, so the point at z = 3 gives 2 * 3 - 2 = 4,
    // twice its true distance. Callers that need real lengths must normalise first.
    Plane p(0.0f, 0.0f, 2.0f, -2.0f);
    EXPECT_EQ(p.distance(Vector3(5.0f, 7.0f, 3.0f)), 4.0f);
    EXPECT_EQ(p.distance(Vector3(0.0f, 0.0f, -1.0f)), -4.0f);
}

TEST(PlaneTest, ClassifyHasStrictTolerance)
{
    const Plane p(0.0f, 0.0f, 1.0f, -1.0f);
    const Plane atOrigin(1.0f, 0.0f, 0.0f, 0.0f);
    // The case holds a reference, so the planes have to be declared before the table and outlive
    // it.
    struct Case {
        const Plane& plane;
        Vector3 point;
        int expected;
    };
    // The results are 1 for the side the normal points to, 2 for the other side and 0 for within
    // 0.01. The float nearest 1.01 lies slightly below it, so its distance stays inside the
    // tolerance. NaN fails both comparisons and therefore counts as on the plane.
    const Case cases[] = {
        {p, {0, 0, 1.02f}, 1},
        {p, {0, 0, 1.01f}, 0},
        {p, {0, 0, 0.98f}, 2},
        {p, {3, -4, 1.0f}, 0},
        {p, {0, 0, 1.0f - 0.0095f}, 0},
        // Exactly 0.01 either side is still on the plane.
        {atOrigin, {0.01f, 0, 0}, 0},
        {atOrigin, {-0.01f, 0, 0}, 0},
        {atOrigin, {0.010000001f, 0, 0}, 1},
        {atOrigin, {-0.010000001f, 0, 0}, 2},
        {atOrigin, {std::numeric_limits<float>::quiet_NaN(), 0, 0}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.plane.classify(c.point), c.expected) << c.point.x << ", " << c.point.z;
    }
}

TEST(PlaneTest, ThreePlanesMeetInOnePointInEveryOrder)
{
    const Plane x(1.0f, 0.0f, 0.0f, -1.0f);
    const Plane y(0.0f, 1.0f, 0.0f, -2.0f);
    const Plane z(0.0f, 0.0f, 1.0f, -3.0f);
    // Swapping two planes flips the sign of the normals' triple product, so half of these orders
    // make it negative. A check for a positive value instead of a nonzero one would reject them.
    const Plane* orders[][3] = {
        {&x, &y, &z}, {&x, &z, &y}, {&y, &x, &z}, {&y, &z, &x}, {&z, &x, &y}, {&z, &y, &x},
    };
    for (const auto& order : orders) {
        Vector3 out(9.0f, 9.0f, 9.0f);
        ASSERT_TRUE(order[0]->intersect(*order[1], *order[2], out));
        EXPECT_EQ(out.x, 1.0f);
        EXPECT_EQ(out.y, 2.0f);
        EXPECT_EQ(out.z, 3.0f);
    }

    // Slanted planes: the point lies on all three.
    const Plane a(1.0f, 1.0f, 0.0f, -3.0f);
    const Plane b(0.0f, 1.0f, 1.0f, -5.0f);
    const Plane c(1.0f, 0.0f, 1.0f, -4.0f);
    Vector3 out;
    ASSERT_TRUE(a.intersect(b, c, out));
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    EXPECT_FLOAT_EQ(out.z, 3.0f);
}

TEST(PlaneTest, DependentNormalsDoNotIntersectAndLeaveTheOutputAlone)
{
    struct Case {
        Plane a, b, c;
    };
    // In the second case no two normals are parallel, but the third is the sum of the others, so
    // comparing pairs would not be enough.
    const Case cases[] = {
        {{1, 0, 0, -1}, {2, 0, 0, -2}, {0, 0, 1, -3}},
        {{1, 0, 0, -1}, {0, 1, 0, -2}, {1, 1, 0, 0}},
        {{0, 0, 1, 0}, {0, 0, 1, -1}, {0, 0, 1, -2}},
    };
    for (const Case& c : cases) {
        // The start values differ from each other and from any plausible result, so a write before
        // the refusal would show.
        Vector3 out(7.0f, 8.0f, 9.0f);
        EXPECT_FALSE(c.a.intersect(c.b, c.c, out));
        EXPECT_EQ(out.x, 7.0f);
        EXPECT_EQ(out.y, 8.0f);
        EXPECT_EQ(out.z, 9.0f);
    }
}

TEST(PlaneTest, InterpolateRenormalisesTheNormalButNotD)
{
    const Plane from(0.0f, 0.0f, 1.0f, -1.0f);
    const Plane to(1.0f, 0.0f, 0.0f, -3.0f);
    // Halfway the normal is (0.5, 0, 0.5), which is stretched to length 1, while d is just the
    // mean of -1 and -3. At t = 2 the normal is (2, 0, -1) before scaling and d is -1 + 2 * -2 =
    // -5.
    expectPlane(from.interpolate(to, 0.5f), 0.707106769f, 0.0f, 0.707106769f, -2.0f);
    expectPlane(from.interpolate(to, 0.0f), 0.0f, 0.0f, 1.0f, -1.0f);
    expectPlane(from.interpolate(to, 1.0f), 1.0f, 0.0f, 0.0f, -3.0f);
    // t beyond 1 extrapolates.
    expectPlane(from.interpolate(to, 2.0f), 0.89442718f, 0.0f, -0.44721359f, -5.0f);
}

TEST(PlaneTest, EqualityComparesNormalThenD)
{
    float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Plane a, b;
        bool equal;
    };
    // The comparison has no tolerance: 4.0000005f and 2.0000002f are the floats next to 4 and 2
    // and already count as different. A plane containing NaN is not even equal to its own copy.
    const Case cases[] = {
        {{1, 2, 3, 4}, {1, 2, 3, 4}, true},
        {{0, -0.0f, 0, -0.0f}, {-0.0f, 0, -0.0f, 0}, true},
        {{1, 2, 3, 4}, {1, 2, 3, 4.0000005f}, false},
        {{1, 2, 3, 4}, {1, 2.0000002f, 3, 4}, false},
        {{1, 2, 3, nan}, {1, 2, 3, nan}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.d;
    }
}

} // namespace
