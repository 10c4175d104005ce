#pragma once

#include "foundation/Point2D.h"

namespace zel {

// (b - a) x (c - a): positive when a, b, c turn counter-clockwise with y up.
float cross2D(const Point2D& a, const Point2D& b, const Point2D& c);

// Monotone chain. The hull starts at the smallest point, runs counter-clockwise
// with y up and, for two or more points, ends with its first point again: the
// outline builder relies on that closing point. Collinear and repeated points
// are dropped.
Point2DList convexHull(Point2DList points);

} // namespace zel
