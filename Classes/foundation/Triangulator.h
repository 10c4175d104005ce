#pragma once

#include <vector>

#include "foundation/Point2D.h"

namespace zel {

// Cuts a simple polygon, given by its corners in either winding, into
// triangles by ear clipping. Add the corners, triangulate, read the triangles;
// clear before the next polygon.
class Triangulator {
public:
    void addPoint(float x, float y);
    void clear();
    // Leaves the result empty when it fails.
    bool triangulate();
    // x, y per corner, three corners per triangle.
    std::vector<float> getTriangles() const;

    // Appends three corners per triangle. On failure the triangles found
    // before it stay in the output.
    static bool process(const Point2DList& contour, Point2DList& result);
    // Positive for a counter-clockwise contour with y up.
    static float area(const Point2DList& contour);
    // (a, b, c) counter-clockwise; edges and corners count as inside.
    static bool insideTriangle(float ax, float ay, float bx, float by, float cx, float cy, float px, float py);
    // Whether active corners u, v, w of the n in `indices` form an ear.
    static bool snip(const Point2DList& contour, int u, int v, int w, int n, const int* indices);

private:
    Point2DList contour;
    std::vector<float> result;
};

} // namespace zel
