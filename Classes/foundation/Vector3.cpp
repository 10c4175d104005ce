/*
 * Rotation, normalisation and range mapping for three floats. The const getters do the arithmetic,
 * and each in-place method assigns its getter's result, so every component is computed from the
 * old values before any is overwritten. The rotations share one sine and cosine helper and skip it
 * for a zero angle.
 */
#include "foundation/Vector3.h"

#include <cmath>

namespace zel {
namespace {

// Double-precision trigonometry with the double pi, each result rounded to float.
void sineCosine(double degrees, float& s, float& c)
{
    double radians = degrees * 3.141592653589793 / 180.0;
    s = static_cast<float>(std::sin(radians));
    c = static_cast<float>(std::cos(radians));
}

} // namespace

void Vector3::normalize()
{
    *this = getNormalized();
}

Vector3 Vector3::getNormalized() const
{
    float length = static_cast<float>(std::sqrt(static_cast<double>(x * x + y * y + z * z)));
    // Returning early for 0 avoids dividing by zero, so a zero vector stays zero.
    if (length == 1.0f || length == 0.0f) {
        return *this;
    }
    float r = 1.0f / length;
    return Vector3(x * r, y * r, z * r);
}

Vector3 Vector3::getRotatedX(double degrees) const
{
    if (degrees == 0.0) {
        return *this;
    }
    float s, c;
    sineCosine(degrees, s, c);
    // At 90 degrees (0, 1, 0) turns to about (0, 0, 1).
    return Vector3(x, c * y - s * z, s * y + c * z);
}

Vector3 Vector3::getRotatedY(double degrees) const
{
    if (degrees == 0.0) {
        return *this;
    }
    float s, c;
    sineCosine(degrees, s, c);
    // The sine signs are swapped compared with the X and Z turns, because a right-handed turn
    // about y carries z towards x: at 90 degrees (0, 0, 1) becomes about (1, 0, 0).
    return Vector3(c * x + s * z, y, c * z - s * x);
}

Vector3 Vector3::getRotatedZ(double degrees) const
{
    if (degrees == 0.0) {
        return *this;
    }
    float s, c;
    sineCosine(degrees, s, c);
    return Vector3(c * x - s * y, s * x + c * y, z);
}

void Vector3::rotateX(double degrees)
{
    *this = getRotatedX(degrees);
}

void Vector3::rotateY(double degrees)
{
    *this = getRotatedY(degrees);
}

void Vector3::rotateZ(double degrees)
{
    *this = getRotatedZ(degrees);
}

Vector3 Vector3::getRotated(double degrees, const Vector3& axis) const
{
    if (degrees == 0.0) {
        return *this;
    }
    Vector3 u = axis.getNormalized();
    float s, c;
    sineCosine(degrees, s, c);
    float t = 1.0f - c;

    // Rows of the axis-angle rotation matrix, which holds only for a unit axis. With axis (0, 0,
    // 1) at 90 degrees m01 is -1, m10 is 1 and m22 is 1, the same turn as getRotatedZ.
    float m00 = u.x * u.x + (1.0f - u.x * u.x) * c;
    float m01 = t * u.x * u.y - s * u.z;
    float m02 = t * u.x * u.z + s * u.y;
    float m10 = t * u.x * u.y + s * u.z;
    float m11 = u.y * u.y + (1.0f - u.y * u.y) * c;
    float m12 = t * u.y * u.z - s * u.x;
    float m20 = t * u.x * u.z - s * u.y;
    float m21 = t * u.y * u.z + s * u.x;
    float m22 = u.z * u.z + (1.0f - u.z * u.z) * c;

    return Vector3(m00 * x + m01 * y + m02 * z,
                   m10 * x + m11 * y + m12 * z,
                   m20 * x + m21 * y + m22 * z);
}

void Vector3::rotate(double degrees, const Vector3& axis)
{
    *this = getRotated(degrees, axis);
}

Vector3 Vector3::getUnitRange() const
{
    Vector3 n = getNormalized();
    // (0, 0, 2) normalises to (0, 0, 1) and gives (0.5, 0.5, 1); the zero vector gives 0.5
    // throughout.
    return Vector3(0.5f * n.x + 0.5f, 0.5f * n.y + 0.5f, 0.5f * n.z + 0.5f);
}

void Vector3::toUnitRange()
{
    *this = getUnitRange();
}

bool Vector3::operator==(const Vector3& other) const
{
    return x == other.x && y == other.y && z == other.z;
}

Vector3 operator*(float s, const Vector3& v)
{
    return Vector3(s * v.x, s * v.y, s * v.z);
}

} // namespace zel
