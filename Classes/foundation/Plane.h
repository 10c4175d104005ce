#pragma once

#include "foundation/Vector3.h"

namespace zel {

// The points p with normal . p + d = 0. With a unit normal, distance() is the
// signed distance: positive in front (the side the normal points to).
class Plane {
public:
    static constexpr int ON = 0;
    static constexpr int FRONT = 1;
    static constexpr int BEHIND = 2;

    Plane() : normal(), d(0.0f) {}
    Plane(const Vector3& normalValue, float dValue) : normal(normalValue), d(dValue) {}
    Plane(float nx, float ny, float nz, float dValue) : normal(nx, ny, nz), d(dValue) {}
    // The normal points to the side from which p0, p1, p2 run counter-clockwise;
    // collinear or coincident points give the normal (0, 0, 0) and d = 0.
    Plane(const Vector3& p0, const Vector3& p1, const Vector3& p2);

    // A zero normal must not be normalised: d is divided by the zero length.
    void normalize();

    float distance(const Vector3& p) const;
    // ON, FRONT or BEHIND, with 0.01 of slack either side (a NaN distance is ON).
    int classify(const Vector3& p) const;

    // The common point of this plane, b and c. False, with out untouched, when
    // the normals are linearly dependent.
    bool intersect(const Plane& b, const Plane& c, Vector3& out) const;

    // t = 0 is this plane, t = 1 the other; t is not limited. The normal is
    // renormalised, d is not rescaled with it.
    Plane interpolate(const Plane& other, float t) const;

    // Exact: -0 equals 0, and a plane holding NaN is not equal to itself.
    bool operator==(const Plane& other) const;

    Vector3 normal;
    float d;
};

} // namespace zel
