/*
 * Checks convexHull on small point lists whose outlines can be worked out by hand, and cross2D on
 * its own. From three points on, the expected hulls start at the smallest x, then the smallest y,
 * run counter-clockwise with y pointing up, and end on the starting point again. Points inside, on
 * an edge or repeated drop out.
 */
#include "foundation/ConvexHull.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using zel::Point2DList;

TEST(ConvexHull, ClosesOnItsFirstPoint)
{
    struct Case {
        const char* name;
        Point2DList points;
        Point2DList hull;
    };
    // Short lists differ: one point comes back unclosed, and the same point twice is not merged,
    // so closing it gives three entries.
    const Case cases[] = {
        {"empty", {}, {}},
        {"one point", {{1, 2}}, {{1, 2}}},
        {"two points", {{3, 3}, {1, 1}}, {{1, 1}, {3, 3}, {1, 1}}},
        {"same point twice", {{1, 1}, {1, 1}}, {{1, 1}, {1, 1}, {1, 1}}},
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}, {0, 0}}},
        {"square with inner and edge points",
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}, {1, 0}, {2, 1}},
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {2, 2}, {0, 0}}},
        {"repeated corners", {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}, {0, 0}}},
        {"same x sorted by y", {{5, 3}, {5, -1}, {0, 1}}, {{0, 1}, {5, -1}, {5, 3}, {0, 1}}},
        // Outline points of an opaque 10 x 10 frame.
        {"frame", {{8, 3}, {8, 8}, {3, 8}, {0, 8}, {0, 3}, {0, 0}, {3, 0}, {8, 0}},
         {{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zel::convexHull(c.points), c.hull);
    }
}

TEST(ConvexHull, LeavesTheCallersListAlone)
{
    const Point2DList points = {{3, 3}, {0, 0}, {3, 0}, {1, 1}};
    Point2DList copy = points;
    zel::convexHull(copy);
    EXPECT_EQ(copy, points);
}

// NaN compares false with everything, so sorting by plain < would break the strict weak ordering
// std::sort relies on.
TEST(ConvexHull, NaNPointsDoNotBreakTheSort)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    Point2DList points;
    for (int i = 0; i < 200; ++i) {
        points.emplace_back(static_cast<float>((i * 37) % 23), static_cast<float>((i * 11) % 17));
        if (i % 5 == 0)
            points.emplace_back(NaN, static_cast<float>(i));
        if (i % 7 == 0)
            points.emplace_back(static_cast<float>(i % 13), NaN);
    }
    Point2DList hull = zel::convexHull(points);
    ASSERT_FALSE(hull.empty());
    // i = 0 adds (0, 0) along with (NaN, 0) and (0, NaN); neither of those may come first.
    EXPECT_EQ(hull.front(), std::make_pair(0.0f, 0.0f));
}

TEST(ConvexHull, Cross2D)
{
    EXPECT_EQ(zel::cross2D({0, 0}, {1, 0}, {0, 1}), 1.0f);
    EXPECT_EQ(zel::cross2D({0, 0}, {0, 1}, {1, 0}), -1.0f);
    EXPECT_EQ(zel::cross2D({1, 1}, {2, 2}, {5, 5}), 0.0f);
    // (4 - 1) * (6 - 2) - (2 - 2) * (1 - 1) = 12, positive for a left turn.
    EXPECT_EQ(zel::cross2D({1, 2}, {4, 2}, {1, 6}), 12.0f);
}

} // namespace
