/*
 * Ear clipping over a list of corner indices. process() takes the winding from area(), then keeps
 * asking snip() whether three neighbouring corners can be cut off, and snip() rejects a triangle
 * when insideTriangle() finds another corner in it. The instance methods store the contour and
 * flatten the output to floats. Success on n corners gives n - 2 triangles.
 */
#include "foundation/Triangulator.h"

namespace zel {
namespace {

// Below this the corner counts as clockwise or collinear.
const float EPSILON = 1e-10f;

} // namespace

void Triangulator::addPoint(float x, float y)
{
    contour.emplace_back(x, y);
}

void Triangulator::clear()
{
    contour.clear();
    result.clear();
}

bool Triangulator::triangulate()
{
    result.clear();
    // process() may append some triangles and then fail, so it fills a local list and result is
    // written only on success.
    Point2DList corners;
    if (!process(contour, corners))
        return false;
    result.reserve(corners.size() * 2);
    for (const Point2D& p : corners) {
        result.push_back(p.first);
        result.push_back(p.second);
    }
    return true;
}

std::vector<float> Triangulator::getTriangles() const
{
    return result;
}

float Triangulator::area(const Point2DList& contour)
{
    const std::size_t n = contour.size();
    float a = 0.0f;
    // p trails q and starts on the last corner, which includes the closing edge. With no corners n
    // - 1 wraps, but the loop body never runs. The square (0,0), (1,0), (1,1), (0,1) sums to 2 and
    // returns 1.
    for (std::size_t p = n - 1, q = 0; q < n; p = q++)
        a += contour[p].first * contour[q].second - contour[q].first * contour[p].second;
    return 0.5f * a;
}

bool Triangulator::insideTriangle(float ax, float ay, float bx, float by, float cx, float cy, float px, float py)
{
    float aCross = (cx - bx) * (py - by) - (cy - by) * (px - bx);
    float bCross = (ax - cx) * (py - cy) - (ay - cy) * (px - cx);
    float cCross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    return aCross >= 0.0f && bCross >= 0.0f && cCross >= 0.0f;
}

bool Triangulator::snip(const Point2DList& contour, int u, int v, int w, int n, const int* indices)
{
    const Point2D& a = contour[indices[u]];
    const Point2D& b = contour[indices[v]];
    const Point2D& c = contour[indices[w]];
    // The cross product is twice the signed area of a, b, c, so a reflex, straight or repeated
    // corner is refused here.
    if (EPSILON > (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first))
        return false;
    for (int p = 0; p < n; ++p) {
        if (p == u || p == v || p == w)
            continue;
        const Point2D& q = contour[indices[p]];
        if (insideTriangle(a.first, a.second, b.first, b.second, c.first, c.second, q.first, q.second))
            return false;
    }
    return true;
}

bool Triangulator::process(const Point2DList& contour, Point2DList& result)
{
    const int n = static_cast<int>(contour.size());
    if (n < 3)
        return false;

    // The active polygon is always walked counter-clockwise.
    std::vector<int> indices(static_cast<std::size_t>(n));
    const bool counterClockwise = area(contour) > 0.0f;
    for (int i = 0; i < n; ++i)
        indices[i] = counterClockwise ? i : n - 1 - i;

    int nv = n;
    int count = 2 * nv;
    // With four corners the first try is u = 3, v = 0, w = 1.
    for (int v = nv - 1; nv > 2;) {
        int u = v;
        if (u >= nv)
            u = 0;
        v = u + 1;
        if (v >= nv)
            v = 0;
        int w = v + 1;
        if (w >= nv)
            w = 0;

        if (snip(contour, u, v, w, nv, indices.data())) {
            result.push_back(contour[indices[u]]);
            result.push_back(contour[indices[v]]);
            result.push_back(contour[indices[w]]);
            // Only the tip leaves the polygon. The old w slides into its slot and becomes the next
            // u.
            indices.erase(indices.begin() + v);
            --nv;
            // Each cut renews the allowance, so only 2 * nv failed tries in a row give up.
            count = 2 * nv;
        } else if (--count == 0) {
            // No ear in a whole round twice over: not a simple polygon.
            return false;
        }
    }
    return true;
}

} // namespace zel
