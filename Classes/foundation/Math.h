#pragma once

#include "foundation/LineIntersection.h"
#include "foundation/Polar.h"
#include "foundation/Vertex.h"

namespace zel {

class Matrix;

// Numeric helpers. Every angle taken or returned is in degrees; the library
// functions run in double precision and each result is rounded to float.
class Math {
public:
    static float abs(float v);
    // The most negative int stays itself.
    static int abs(int v);
    // 1 for -0.0, -1 for NaN.
    static float sign(float v);
    static int sign(int v);
    // Never negative for a positive divisor; a negative divisor keeps the odd
    // result mod(-7, -3) = -4 that callers know. b = 0 and (INT_MIN, -1) give 0.
    static int mod(int a, int b);
    // A NaN first argument gives the second.
    static float min(float a, float b);
    static float max(float a, float b);
    static float sqrt(float v);
    static float pow(float base, float exponent);

    static float sin(float degrees);
    static float cos(float degrees);
    static float tan(float degrees);
    static float asin(float v);
    static float acos(float v);
    static float atan(float v);
    static float atan2(float y, float x);
    // Into the range above -180 up to and including 180.
    static float normalizeAngle(float a);
    static float angleDifference(float a, float b);

    static float length(float x, float y);
    static Polar toPolar(float x, float y);
    static Polar toPolar(float x0, float y0, float x1, float y1);
    static Vertex fromPolar(float angle, float length);
    static Vertex fromPolar(const Polar& p);
    // The origin is given y first.
    static Vertex fromPolar(float angle, float length, float originY, float originX);
    static Vertex fromPolar(const Polar& p, float originY, float originX);
    // 0 counter-clockwise (y up), 1 clockwise, 2 collinear or NaN.
    static unsigned orientation(float x0, float y0, float x1, float y1, float x2, float y2);
    static LineIntersection intersectLines(float x1, float y1, float x2, float y2,
                                           float x3, float y3, float x4, float y4);

    static Vertex rotateX(const Vertex& v, float degrees);
    static Vertex rotateY(const Vertex& v, float degrees);
    static Vertex rotateZ(const Vertex& v, float degrees);
    // The axis is not normalised: only a unit axis gives a rotation.
    static Vertex rotate(const Vertex& v, float degrees, float ax, float ay, float az);
    static Vertex normalize(const Vertex& v);
    static Vertex multiplyComponents(const Vertex& a, const Vertex& b);
    static Vertex cross(const Vertex& a, const Vertex& b);

    // False, and m untouched, unless m is 4 x 4.
    static bool quaternionToMatrix(float w, float x, float y, float z, Matrix& m);
    // Channel-wise product of two ARGB colours; 0xFFFFFFFF is neutral.
    static unsigned multiplyColors(unsigned c1, unsigned c2);
    static float interpolate(float x, float x0, float x1, float y0, float y1, bool clamp);

    // The triangle facility keeps its triangles in process-wide state and is
    // not reentrant.
    static void setTrianglePoint(unsigned i, float x, float y, float z);
    static void prepareTriangle();
    // A point on an edge line, and any point of a degenerate triangle, is outside.
    static bool isInsideTriangle(float px, float py);
    static bool isInsideTriangle(float px, float py, float x0, float y0, float x1, float y1, float x2, float y2);
    // Collinear corners make the plane undefined: the result is then not finite
    // or meaningless.
    static float planeValue(float px, float py);
    static float planeValue(float px, float py, const Vertex& a, const Vertex& b, const Vertex& c);
};

} // namespace zel
