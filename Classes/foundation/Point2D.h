#pragma once

#include <utility>
#include <vector>

namespace zel {

// A planar point, x first; pairs order by x, then by y.
using Point2D = std::pair<float, float>;
using Point2DList = std::vector<Point2D>;

} // namespace zel
