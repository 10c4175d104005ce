/*
 * Normalisation, exact comparison and left-hand scaling for a pair of floats; the in-place form
 * assigns the copying one's result.
 */
#include "foundation/Vector2.h"

#include <cmath>

namespace zel {

void Vector2::normalize()
{
    *this = getNormalized();
}

Vector2 Vector2::getNormalized() const
{
    float length = static_cast<float>(std::sqrt(static_cast<double>(x * x + y * y)));
    if (length == 1.0f || length == 0.0f) {
        return *this;
    }
    // (3, 4) has length 5 and becomes about (0.6, 0.8).
    float r = 1.0f / length;
    return Vector2(x * r, y * r);
}

bool Vector2::operator==(const Vector2& other) const
{
    return x == other.x && y == other.y;
}

Vector2 operator*(float s, const Vector2& v)
{
    return Vector2(s * v.x, s * v.y);
}

} // namespace zel
