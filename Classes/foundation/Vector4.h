#pragma once

#include "foundation/Vector3.h"

namespace zel {

// The rotations turn (x, y, z) exactly as the Vector3 operations of the same
// name do and carry w over unchanged.
class Vector4 {
public:
    Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    Vector4(float xValue, float yValue, float zValue, float wValue)
        : x(xValue), y(yValue), z(zValue), w(wValue)
    {
    }

    Vector4 getRotatedX(double degrees) const;
    Vector4 getRotatedY(double degrees) const;
    Vector4 getRotatedZ(double degrees) const;
    void rotateX(double degrees);
    void rotateY(double degrees);
    void rotateZ(double degrees);

    Vector4 getRotated(double degrees, const Vector3& axis) const;
    void rotate(double degrees, const Vector3& axis);

    // Divides by w except when w is exactly 0 (a point at infinity: the caller
    // decides what it means) or exactly 1.
    Vector3 getVector3() const;

    // Exact: -0 equals 0, and a vector holding NaN is not equal to itself.
    bool operator==(const Vector4& other) const;

    float x;
    float y;
    float z;
    float w;
};

Vector4 operator*(float s, const Vector4& v);

} // namespace zel
