/*
 * Turns geometric shapes into inked pixels. Each drawing method describes its shape as a distance
 * function, works out a pixel box around it and hands both to fill, which turns distance into
 * coverage, scales it by the ink's density and blends the colour into the target. Style and noise
 * are fixed when the pen is made, and density depends on the pixel's place in the picture, so
 * shapes drawn with one pen share one pattern of wear. The pen holds only a reference to the
 * picture, which must outlive it.
 */
#include "InkPen.h"

#include <algorithm>
#include <cmath>

namespace imagegen {

namespace {

// The cast cuts towards zero, so negative fractions need one step more: -2.5 becomes -2 and then
// -3.
int floorInt(float v)
{
    auto i = static_cast<int>(v);
    return static_cast<float>(i) > v ? i - 1 : i;
}

// Here positive fractions need the step: 2.1 becomes 2 and then 3, while -2.5 is already right at
// -2.
int ceilInt(float v)
{
    auto i = static_cast<int>(v);
    return static_cast<float>(i) < v ? i + 1 : i;
}

} // namespace

InkPen::InkPen(Picture& target, const InkStyle& style)
    : target(target), style(style), patches(style.seed * 2u + 1u), voids(style.seed * 2u + 2u)
{
}

float InkPen::density(int x, int y) const
{
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // The noise lies between 0 and 1, so patches only ever take strength away, down to strength *
    // (1 - variation). They spread over about 9 pixels.
    float d = style.strength * (1.0f - style.variation * patches.fractal(fx / 9.0f, fy / 9.0f, 3));
    // The test also keeps a zero voidLevel from becoming a divisor. Below the level the ink fades
    // evenly to nothing: at level 0.2, noise of 0.1 halves it.
    if (style.voidLevel > 0.0f) {
        const float v = voids.fractal(fx / style.voidSize, fy / style.voidSize, 2);
        if (v < style.voidLevel)
            d *= v / style.voidLevel;
    }
    return d;
}

void InkPen::fill(const Distance& shape, int x0, int y0, int x1, int y1)
{
    // Clipping here lets callers pass boxes that run off the picture; a box wholly outside draws
    // nothing.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, target.getWidth());
    y1 = std::min(y1, target.getHeight());
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const float d = shape(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            // A pixel whose centre lies on the outline gets half coverage, one 0.2 inside gets
            // 0.7, and one 0.5 or more outside gets none. Callers' boxes must therefore reach at
            // least half a pixel past the shape, or its soft edge is cut off.
            float coverage = 0.5f - d;
            if (coverage <= 0.0f)
                continue;
            if (coverage > 1.0f)
                coverage = 1.0f;
            target.blend(x, y, style.colour, coverage * density(x, y));
        }
    }
}

float InkPen::segmentDistance(float px, float py, Point a, Point b, float* along)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    float t = 0.0f;
    // A segment of no length counts as the point a, which avoids a division by zero.
    if (lengthSquared > 0.0f) {
        t = ((px - a.x) * dx + (py - a.y) * dy) / lengthSquared;
        // Holding t within the segment gives lines round ends. From (0, 0) to (10, 0), the point
        // (13, 4) has t = 1.3, held at 1, and a distance of 5.
        t = std::min(1.0f, std::max(0.0f, t));
    }
    if (along)
        *along = t;
    const float ex = px - (a.x + dx * t);
    const float ey = py - (a.y + dy * t);
    return std::sqrt(ex * ex + ey * ey);
}

float InkPen::roundedBoxDistance(float px, float py, float left, float top, float right, float bottom,
                                 float radius)
{
    const float cx = (left + right) * 0.5f;
    const float cy = (top + bottom) * 0.5f;
    // Measures from the box shrunk by the radius, which is added back at the end as rounding. The
    // radius should not exceed half the shorter side.
    const float qx = std::fabs(px - cx) - ((right - left) * 0.5f - radius);
    const float qy = std::fabs(py - cy) - ((bottom - top) * 0.5f - radius);
    const float ox = std::max(qx, 0.0f);
    const float oy = std::max(qy, 0.0f);
    // The root serves points outside the shrunk box and the min term those within it. In a 10 x 10
    // box with radius 2, the centre gives 0 - 3 - 2 = -5.
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float InkPen::polygonDistance(float px, float py, const std::vector<Point>& points)
{
    // Too few points enclose nothing, so the answer is a distance far too large for fill to ink.
    if (points.size() < 3)
        return 1e9f;
    float best = 1e9f;
    bool inside = false;
    // j starts at the last point, so the closing edge is included without repeating the first
    // point.
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Point a = points[j];
        const Point b = points[i];
        best = std::min(best, segmentDistance(px, py, a, b, nullptr));
        // Counts the edges crossed on the way to the right; an odd number means inside. Horizontal
        // edges fail the first test, so the division never meets a.y == b.y.
        if ((b.y > py) != (a.y > py) && px < (a.x - b.x) * (py - b.y) / (a.y - b.y) + b.x)
            inside = !inside;
    }
    return inside ? -best : best;
}

void InkPen::rule(Point from, Point to, float width)
{
    taperedRule(from, to, width, width);
}

void InkPen::taperedRule(Point from, Point to, float widthFrom, float widthTo)
{
    // Half the greater width, plus a pixel for the soft edge.
    const float reach = std::max(widthFrom, widthTo) * 0.5f + 1.0f;
    fill([&](float x, float y) {
             float t = 0.0f;
             const float d = segmentDistance(x, y, from, to, &t);
             return d - (widthFrom + (widthTo - widthFrom) * t) * 0.5f;
         },
         floorInt(std::min(from.x, to.x) - reach), floorInt(std::min(from.y, to.y) - reach),
         ceilInt(std::max(from.x, to.x) + reach), ceilInt(std::max(from.y, to.y) + reach));
}

void InkPen::polyline(const std::vector<Point>& points, float widthFrom, float widthTo)
{
    if (points.size() < 2)
        return;
    // The width follows the length walked along the line, so a curve made of
    // many short pieces still tapers evenly.
    std::vector<float> walked(points.size(), 0.0f);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const float dx = points[i].x - points[i - 1].x;
        const float dy = points[i].y - points[i - 1].y;
        walked[i] = walked[i - 1] + std::sqrt(dx * dx + dy * dy);
    }
    // When all points coincide the length is 0; dividing by 1 instead leaves the share at 0.
    const float total = walked.back() > 0.0f ? walked.back() : 1.0f;
    float left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (const Point& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const float reach = std::max(widthFrom, widthTo) * 0.5f + 1.0f;
    // Taking the nearest piece makes the whole line one shape, so each pixel is blended once and
    // the joints do not darken.
    fill([&](float x, float y) {
             float best = 1e9f;
             for (std::size_t i = 1; i < points.size(); ++i) {
                 float t = 0.0f;
                 const float d = segmentDistance(x, y, points[i - 1], points[i], &t);
                 // With pieces 3 and 1 long, the middle of the second is at 3.5 / 4 = 0.875 of the
                 // taper.
                 const float share = (walked[i - 1] + (walked[i] - walked[i - 1]) * t) / total;
                 best = std::min(best, d - (widthFrom + (widthTo - widthFrom) * share) * 0.5f);
             }
             return best;
         },
         floorInt(left - reach), floorInt(top - reach), ceilInt(right + reach), ceilInt(bottom + reach));
}

void InkPen::border(float left, float top, float right, float bottom, float radius, float thickness)
{
    fill([&](float x, float y) {
             const float d = roundedBoxDistance(x, y, left, top, right, bottom, radius);
             // Keeps only depths from 0 to thickness. At thickness 2.2, a depth of 1 gives -1 and
             // is inked, while a depth of 3 gives 0.8 and stays bare.
             return std::max(d, -(d + thickness));
         },
         floorInt(left) - 1, floorInt(top) - 1, ceilInt(right) + 1, ceilInt(bottom) + 1);
}

void InkPen::box(float left, float top, float right, float bottom, float radius)
{
    fill([&](float x, float y) { return roundedBoxDistance(x, y, left, top, right, bottom, radius); },
         floorInt(left) - 1, floorInt(top) - 1, ceilInt(right) + 1, ceilInt(bottom) + 1);
}

void InkPen::ring(Point centre, float radius, float thickness)
{
    const float reach = radius + thickness + 1.0f;
    fill([&](float x, float y) {
             const float dx = x - centre.x;
             const float dy = y - centre.y;
             // The band is centred on the radius, unlike border, which lies inside its edge:
             // radius 58 and thickness 3.2 cover 56.4 to 59.6.
             return std::fabs(std::sqrt(dx * dx + dy * dy) - radius) - thickness * 0.5f;
         },
         floorInt(centre.x - reach), floorInt(centre.y - reach), ceilInt(centre.x + reach),
         ceilInt(centre.y + reach));
}

void InkPen::disc(Point centre, float radius)
{
    const float reach = radius + 1.0f;
    fill([&](float x, float y) {
             const float dx = x - centre.x;
             const float dy = y - centre.y;
             return std::sqrt(dx * dx + dy * dy) - radius;
         },
         floorInt(centre.x - reach), floorInt(centre.y - reach), ceilInt(centre.x + reach),
         ceilInt(centre.y + reach));
}

void InkPen::polygon(const std::vector<Point>& points)
{
    // Must come before the bounds below, which read points[0].
    if (points.size() < 3)
        return;
    float left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (const Point& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    fill([&](float x, float y) { return polygonDistance(x, y, points); }, floorInt(left) - 1, floorInt(top) - 1,
         ceilInt(right) + 1, ceilInt(bottom) + 1);
}

} // namespace imagegen
