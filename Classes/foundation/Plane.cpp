/*
 * Builds planes, measures points against them and finds where three of them meet. Classification
 * rests on the signed distance, which is a true length only while the normal has length 1.
 * Building from three points and interpolating both normalise the normal; direct writes to the
 * fields do not.
 */
#include "foundation/Plane.h"

#include <cmath>

namespace zel {
namespace {

const float CLASSIFY_TOLERANCE = 0.01f;

Vector3 difference(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

Vector3 cross(const Vector3& a, const Vector3& b)
{
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

// The class declares normal before d, so it is ready when d is computed from it; swapping the
// fields would read an unset normal.
Plane::Plane(const Vector3& p0, const Vector3& p1, const Vector3& p2)
    : normal(cross(difference(p1, p0), difference(p2, p0)).getNormalized())
    , d(-dot(normal, p0))
{
}

void Plane::normalize()
{
    // One length divides both parts, so the plane keeps its points: (0, 0, 2) with d = -4 becomes
    // (0, 0, 1) with d = -2, still z = 2.
    float length = static_cast<float>(
        std::sqrt(static_cast<double>(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z)));
    if (length != 0.0f) {
        normal.x /= length;
        normal.y /= length;
        normal.z /= length;
    }
    d /= length;
}

float Plane::distance(const Vector3& p) const
{
    return dot(normal, p) + d;
}

int Plane::classify(const Vector3& p) const
{
    float dist = distance(p);
    if (dist > CLASSIFY_TOLERANCE) {
        return FRONT;
    }
    if (dist < -CLASSIFY_TOLERANCE) {
        return BEHIND;
    }
    return ON;
}

// Cramer's rule by cross products. For the planes x = 2, y = 3, z = 4 the d values are -2, -3, -4,
// bc is (1, 0, 0) and det is 1, so x comes out as -2 / -1 = 2.
bool Plane::intersect(const Plane& b, const Plane& c, Vector3& out) const
{
    Vector3 bc = cross(b.normal, c.normal);
    float det = dot(normal, bc);
    if (det == 0.0f) {
        return false;
    }
    Vector3 ca = cross(c.normal, normal);
    Vector3 ab = cross(normal, b.normal);
    float divisor = -det;
    out = Vector3((d * bc.x + b.d * ca.x + c.d * ab.x) / divisor,
                  (d * bc.y + b.d * ca.y + c.d * ab.y) / divisor,
                  (d * bc.z + b.d * ca.z + c.d * ab.z) / divisor);
    return true;
}

Plane Plane::interpolate(const Plane& other, float t) const
{
    float u = 1.0f - t;
    Vector3 n(u * normal.x + t * other.normal.x,
              u * normal.y + t * other.normal.y,
              u * normal.z + t * other.normal.z);
    return Plane(n.getNormalized(), u * d + t * other.d);
}

bool Plane::operator==(const Plane& other) const
{
    return normal == other.normal && d == other.d;
}

} // namespace zel
