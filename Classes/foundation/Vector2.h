#pragma once

namespace zel {

class Vector2 {
public:
    Vector2() : x(0.0f), y(0.0f) {}
    Vector2(float xValue, float yValue) : x(xValue), y(yValue) {}

    // A length of exactly 0 or 1 (after rounding to float) leaves the vector as it is.
    void normalize();
    Vector2 getNormalized() const;

    // Exact: -0 equals 0, and a vector holding NaN is not equal to itself.
    bool operator==(const Vector2& other) const;

    float x;
    float y;
};

Vector2 operator*(float s, const Vector2& v);

} // namespace zel
