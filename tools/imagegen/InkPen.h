#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Noise.h"
#include "Picture.h"

namespace imagegen {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

// How ink takes on paper: printed ink is even, a rubber stamp leaves patches
// and small voids where the pad was dry.
struct InkStyle {
    Colour colour;
    float strength = 1.0f;  // opacity of a full mark
    float variation = 0.0f; // share of the strength that patches take away
    float voidLevel = 0.0f; // 0: no voids; higher: more and larger voids
    float voidSize = 2.0f;  // pixels per lattice step of the void noise
    std::uint32_t seed = 1;
};

// Draws shapes in ink with one pixel of anti-aliasing. Every shape is a signed
// distance (negative inside) evaluated at pixel centres, so the outlines come
// out the same on every machine: only +, *, / and sqrt are used.
class InkPen {
public:
    using Distance = std::function<float(float x, float y)>;

    InkPen(Picture& target, const InkStyle& style);

    // The shape inside the box [x0, x1) x [y0, y1).
    void fill(const Distance& shape, int x0, int y0, int x1, int y1);

    void rule(Point from, Point to, float width);
    // A line whose width changes evenly from one end to the other.
    void taperedRule(Point from, Point to, float widthFrom, float widthTo);
    void polyline(const std::vector<Point>& points, float widthFrom, float widthTo);
    // Outline of width `thickness` just inside the rectangle's edge.
    void border(float left, float top, float right, float bottom, float radius, float thickness);
    void box(float left, float top, float right, float bottom, float radius);
    void ring(Point centre, float radius, float thickness);
    void disc(Point centre, float radius);
    void polygon(const std::vector<Point>& points);

    float density(int x, int y) const;

    static float segmentDistance(float px, float py, Point a, Point b, float* along);
    static float roundedBoxDistance(float px, float py, float left, float top, float right, float bottom,
                                    float radius);
    static float polygonDistance(float px, float py, const std::vector<Point>& points);

private:
    Picture& target;
    InkStyle style;
    Noise patches;
    Noise voids;
};

} // namespace imagegen
