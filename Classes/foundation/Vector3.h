#pragma once

namespace zel {

// Angles are degrees; rotations are right-handed (counter-clockwise seen from
// the positive end of the axis). An angle of exactly 0 returns an exact copy.
class Vector3 {
public:
    Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    Vector3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    // A length of exactly 0 or 1 (after rounding to float) leaves the vector as it is.
    void normalize();
    Vector3 getNormalized() const;

    Vector3 getRotatedX(double degrees) const;
    Vector3 getRotatedY(double degrees) const;
    Vector3 getRotatedZ(double degrees) const;
    void rotateX(double degrees);
    void rotateY(double degrees);
    void rotateZ(double degrees);

    // The axis is normalised on a copy; a zero axis scales the vector by the cosine.
    Vector3 getRotated(double degrees, const Vector3& axis) const;
    void rotate(double degrees, const Vector3& axis);

    // Normalised, then each component mapped from -1..1 to 0..1.
    Vector3 getUnitRange() const;
    void toUnitRange();

    // Exact: -0 equals 0, and a vector holding NaN is not equal to itself.
    bool operator==(const Vector3& other) const;

    float x;
    float y;
    float z;
};

Vector3 operator*(float s, const Vector3& v);

} // namespace zel
