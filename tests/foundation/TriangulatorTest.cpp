/*
 * Checks ear clipping from three sides: whole runs on a Triangulator object, the static process
 * function, and the static helpers area, insideTriangle and snip. An object gathers corners with
 * addPoint, cuts them in triangulate and hands out a flat list of x, y pairs, while process works
 * on lists of points. The small contours pin the exact order of the output, and the larger ones
 * check count, winding and area instead. The failure tests fix where the two routes differ: a
 * failed object run ends empty, but process leaves what it had cut.
 */
#include "foundation/Triangulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zel::Point2DList;
using zel::Triangulator;

// Corners are added to those t already holds, so a used object needs clear() first unless the
// contour is meant to grow.
std::vector<float> triangulate(Triangulator& t, const Point2DList& corners, bool& ok)
{
    for (const auto& p : corners)
        t.addPoint(p.first, p.second);
    ok = t.triangulate();
    return t.getTriangles();
}

TEST(Triangulator, ClipsEarsInTheOrderTheyAreFound)
{
    struct Case {
        const char* name;
        Point2DList contour;
        std::vector<float> triangles;
    };
    // The search starts with the first corner and its two neighbours, so the square gives (0, 1),
    // (0, 0), (1, 0) first. A clockwise contour is walked backwards from its last corner: (0, 0),
    // (1, 0), (1, 1). Its triangles therefore still come out counter-clockwise.
    const Case cases[] = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1}},
        {"square clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {0, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0}},
        // (1, 1) lies on an edge of the first two candidates, which fail.
        {"notched", {{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}, {2, 0, 2, 2, 1, 1, 1, 1, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1}},
        {"triangle", {{0, 0}, {4, 0}, {0, 3}}, {0, 3, 0, 0, 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Triangulator t;
        bool ok = false;
        std::vector<float> triangles = triangulate(t, c.contour, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(triangles, c.triangles);
    }
}

Point2DList comb()
{
    // Concave corners all along the top.
    Point2DList points = {{0, 0}, {10, 0}, {10, 5}};
    // Odd positions dip to 2 and even ones rise to 5, which makes 13 corners in all and an area of
    // 10 * 3.5 = 35.
    for (int i = 9; i >= 1; --i)
        points.emplace_back(static_cast<float>(i), i % 2 ? 2.0f : 5.0f);
    points.emplace_back(0, 5);
    return points;
}

Point2DList spiral()
{
    // Two turns of a thick spiral: ears are rare, so the clipping fails many
    // times in a row between successes.
    Point2DList outer;
    Point2DList inner;
    const int steps = 8;
    // Both ends are included, giving 17 points a side and 34 corners. The radius grows by 2 a turn
    // and the band is 1 thick, so neighbouring turns stay about 1 apart.
    for (int i = 0; i <= 2 * steps; ++i) {
        float a = 6.2831853f * static_cast<float>(i) / steps;
        float r = 2.0f + 2.0f * static_cast<float>(i) / steps;
        outer.emplace_back(std::round(r * std::cos(a) * 10) / 10, std::round(r * std::sin(a) * 10) / 10);
        inner.emplace_back(std::round((r - 1) * std::cos(a) * 10) / 10, std::round((r - 1) * std::sin(a) * 10) / 10);
    }
    // The inner side is appended backwards, so the outline goes out along one side and returns
    // along the other without crossing itself.
    outer.insert(outer.end(), inner.rbegin(), inner.rend());
    return outer;
}

TEST(Triangulator, PolygonOfNCornersGivesNMinusTwoTriangles)
{
    struct Case {
        const char* name;
        Point2DList contour;
    };
    Point2DList reversedSpiral = spiral();
    std::reverse(reversedSpiral.begin(), reversedSpiral.end());
    const Case cases[] = {{"comb", comb()}, {"spiral", spiral()}, {"spiral clockwise", reversedSpiral}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2DList triangles;
        ASSERT_TRUE(Triangulator::process(c.contour, triangles));
        // Three points for each triangle: the comb's 13 corners give 11 triangles and 33 points.
        // Stopping here on a mismatch also keeps the steps of three below within the list.
        ASSERT_EQ(triangles.size(), 3 * (c.contour.size() - 2));

        // Every triangle is counter-clockwise and together they cover the area.
        float covered = 0;
        for (std::size_t i = 0; i < triangles.size(); i += 3) {
            float a = Triangulator::area({triangles[i], triangles[i + 1], triangles[i + 2]});
            EXPECT_GT(a, 0.0f);
            covered += a;
        }
        // The clockwise spiral has a negative area, hence fabs. The tolerance takes up the
        // rounding of the summed floats.
        EXPECT_NEAR(covered, std::fabs(Triangulator::area(c.contour)), 1e-3f);
    }
}

TEST(Triangulator, FailureLeavesTheResultEmpty)
{
    struct Case {
        const char* name;
        Point2DList contour;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"two points", {{0, 0}, {1, 1}}},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}}},
        {"repeated point", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Triangulator t;
        t.addPoint(5, 5);
        t.addPoint(6, 5);
        t.addPoint(5, 6);
        // A successful run comes first so that clear() has both corners and triangles to drop. If
        // these three corners survived, the empty contour would succeed.
        ASSERT_TRUE(t.triangulate());
        t.clear();
        EXPECT_TRUE(t.getTriangles().empty());

        bool ok = true;
        EXPECT_TRUE(triangulate(t, c.contour, ok).empty());
        EXPECT_FALSE(ok);
    }
}

TEST(Triangulator, FailedRunStillEmptiesAnEarlierResult)
{
    Triangulator t;
    t.addPoint(0, 0);
    t.addPoint(1, 0);
    t.addPoint(0, 1);
    ASSERT_TRUE(t.triangulate());
    ASSERT_EQ(t.getTriangles().size(), 6u);

    // Points added later extend the contour: the same corner three more
    // times blocks every ear.
    t.addPoint(0, 1);
    t.addPoint(1, 0);
    t.addPoint(0, 0);
    // The contour now runs (0, 0), (1, 0), (0, 1) and back over the same points, so its signed
    // area is 0.
    EXPECT_FALSE(t.triangulate());
    EXPECT_TRUE(t.getTriangles().empty());
}

TEST(Triangulator, ProcessKeepsTrianglesFoundBeforeFailing)
{
    // A bow tie: two ears are cut before the crossing stops the clipping.
    const Point2DList bowTie = {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {-1, 1}};
    Point2DList out;
    EXPECT_FALSE(Triangulator::process(bowTie, out));
    // Cutting (0, 0) and then (0, 2) leaves (2, 2), (2, 0), (-1, 1), which turn clockwise and are
    // refused as an ear.
    EXPECT_EQ(out, (Point2DList{{-1, 1}, {0, 0}, {2, 2}, {2, 0}, {0, 2}, {-1, 1}}));

    Triangulator t;
    for (const auto& p : bowTie)
        t.addPoint(p.first, p.second);
    EXPECT_FALSE(t.triangulate());
    EXPECT_TRUE(t.getTriangles().empty());
}

TEST(Triangulator, SignedArea)
{
    EXPECT_EQ(Triangulator::area({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 1.0f);
    EXPECT_EQ(Triangulator::area({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), -1.0f);
    EXPECT_EQ(Triangulator::area({}), 0.0f);
    EXPECT_EQ(Triangulator::area({{3, 4}}), 0.0f);
    EXPECT_EQ(Triangulator::area({{0, 0}, {4, 0}, {0, 3}}), 6.0f);
}

TEST(Triangulator, InsideTriangleCountsEdgesAndCorners)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float px, py;
        bool inside;
    };
    // The triangle is (0, 0), (1, 0), (0, 1), so (0.5, 0.5) lies on its long edge. A NaN
    // coordinate must count as outside.
    const Case cases[] = {
        {0.25f, 0.25f, true}, {0.5f, 0.0f, true}, {0.5f, 0.5f, true}, {0, 0, true}, {1, 0, true},
        {1, 1, false}, {-0.01f, 0.5f, false}, {NaN, 0.5f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Triangulator::insideTriangle(0, 0, 1, 0, 0, 1, c.px, c.py), c.inside) << c.px << ", " << c.py;
}

TEST(Triangulator, SnipRefusesReflexCollinearAndOccupiedCorners)
{
    const Point2DList contour = {{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}};
    // The first three numbers given to snip are positions in this array, not corner numbers; the
    // fourth is how many entries are active.
    const int order[] = {0, 1, 2, 3, 4};
    EXPECT_TRUE(Triangulator::snip(contour, 1, 2, 3, 5, order));
    EXPECT_FALSE(Triangulator::snip(contour, 2, 3, 4, 5, order));  // reflex corner at (1, 1)
    EXPECT_FALSE(Triangulator::snip(contour, 4, 0, 1, 5, order));  // (1, 1) on the edge (2, 0)-(0, 2)
    EXPECT_FALSE(Triangulator::snip(contour, 0, 1, 2, 5, order));  // (1, 1) on the edge (0, 0)-(2, 2)
    // Only the active corners count: with (1, 1) gone the first ear is free.
    const int withoutNotch[] = {0, 1, 2, 4};
    // Positions 3, 0, 1 stand for corners 4, 0, 1 here, the same triangle that was refused above.
    EXPECT_TRUE(Triangulator::snip(contour, 3, 0, 1, 4, withoutNotch));

    const Point2DList line = {{0, 0}, {1, 1}, {2, 2}};
    const int lineOrder[] = {0, 1, 2};
    EXPECT_FALSE(Triangulator::snip(line, 0, 1, 2, 3, lineOrder));
}

} // namespace
