/*
 * Four-component counterpart of Vector3. Each rotation getter hands x, y, z to the Vector3 method
 * and withW() reattaches the untouched w; the in-place forms assign the getter's result.
 */
#include "foundation/Vector4.h"

namespace zel {
namespace {

Vector4 withW(const Vector3& v, float w)
{
    return Vector4(v.x, v.y, v.z, w);
}

} // namespace

Vector4 Vector4::getRotatedX(double degrees) const
{
    return withW(Vector3(x, y, z).getRotatedX(degrees), w);
}

Vector4 Vector4::getRotatedY(double degrees) const
{
    return withW(Vector3(x, y, z).getRotatedY(degrees), w);
}

Vector4 Vector4::getRotatedZ(double degrees) const
{
    return withW(Vector3(x, y, z).getRotatedZ(degrees), w);
}

void Vector4::rotateX(double degrees)
{
    *this = getRotatedX(degrees);
}

void Vector4::rotateY(double degrees)
{
    *this = getRotatedY(degrees);
}

void Vector4::rotateZ(double degrees)
{
    *this = getRotatedZ(degrees);
}

Vector4 Vector4::getRotated(double degrees, const Vector3& axis) const
{
    return withW(Vector3(x, y, z).getRotated(degrees, axis), w);
}

void Vector4::rotate(double degrees, const Vector3& axis)
{
    *this = getRotated(degrees, axis);
}

Vector3 Vector4::getVector3() const
{
    // Negative zero also compares equal to 0 and skips the division. Otherwise (2, 4, 6, 2) gives
    // (1, 2, 3).
    if (w == 0.0f || w == 1.0f) {
        return Vector3(x, y, z);
    }
    return Vector3(x / w, y / w, z / w);
}

bool Vector4::operator==(const Vector4& other) const
{
    return x == other.x && y == other.y && z == other.z && w == other.w;
}

Vector4 operator*(float s, const Vector4& v)
{
    // w is scaled too, so when getVector3() divides before and after, it yields the same point up
    // to rounding.
    return Vector4(s * v.x, s * v.y, s * v.z, s * v.w);
}

} // namespace zel
