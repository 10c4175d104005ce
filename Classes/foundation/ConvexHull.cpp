#include "foundation/ConvexHull.h"

#include <algorithm>
#include <cmath>

namespace zel {
namespace {

// Orders like "<" on every number, with NaN after everything: plain "<" is no
// strict weak order with NaN, and std::sort may then run past the array.
bool lessWithNaNLast(float a, float b)
{
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}

bool pointLess(const Point2D& a, const Point2D& b)
{
    if (lessWithNaNLast(a.first, b.first))
        return true;
    if (lessWithNaNLast(b.first, a.first))
        return false;
    return lessWithNaNLast(a.second, b.second);
}

} // namespace

float cross2D(const Point2D& a, const Point2D& b, const Point2D& c)
{
    return (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
}

Point2DList convexHull(Point2DList points)
{
    std::sort(points.begin(), points.end(), pointLess);

    Point2DList hull;
    hull.reserve(points.size() + 1);
    // A cross of 0 drops the middle point; a NaN cross keeps it.
    for (const Point2D& p : points) {
        while (hull.size() >= 2 && cross2D(hull[hull.size() - 2], hull.back(), p) <= 0.0f)
            hull.pop_back();
        hull.push_back(p);
    }
    const std::size_t lower = hull.size();
    for (std::size_t i = points.size() >= 2 ? points.size() - 1 : 0; i-- > 0;) {
        const Point2D& p = points[i];
        while (hull.size() > lower && cross2D(hull[hull.size() - 2], hull.back(), p) <= 0.0f)
            hull.pop_back();
        hull.push_back(p);
    }
    return hull;
}

} // namespace zel
