/*
 * Keeps a rotation as an axis and an angle in degrees and derives Euler angles and a quaternion on
 * demand. Changing the axis or angle marks both caches stale; the next getter of a kind
 * recalculates that kind as a whole. The getters are const but fill mutable caches, so threads
 * sharing one object need a lock even for reading.
 */
#include "foundation/AxisRotation.h"

#include "foundation/Math.h"

namespace zel {

AxisRotation::AxisRotation() : AxisRotation(0.0f, 0.0f, 0.0f, 0.0f) {}

AxisRotation::AxisRotation(float angle, float axisX, float axisY, float axisZ)
    : angle(angle), axisX(axisX), axisY(axisY), axisZ(axisZ), eulerStale(true), quaternionStale(true)
{
}

AxisRotation::AxisRotation(const Rotation& r)
    : AxisRotation(r.getAxisAngle(), r.getAxisX(), r.getAxisY(), r.getAxisZ())
{
}

AxisRotation::~AxisRotation() = default;

void AxisRotation::markStale()
{
    eulerStale = true;
    quaternionStale = true;
}

void AxisRotation::reset()
{
    angle = axisX = axisY = axisZ = 0.0f;
    markStale();
}

float AxisRotation::getHeading() const
{
    updateEuler();
    return heading;
}

float AxisRotation::getAttitude() const
{
    updateEuler();
    return attitude;
}

float AxisRotation::getBank() const
{
    updateEuler();
    return bank;
}

float AxisRotation::getAxisAngle() const { return angle; }
float AxisRotation::getAxisX() const { return axisX; }
float AxisRotation::getAxisY() const { return axisY; }
float AxisRotation::getAxisZ() const { return axisZ; }

float AxisRotation::getQuaternion0() const
{
    updateQuaternion();
    return w;
}

float AxisRotation::getQuaternion1() const
{
    updateQuaternion();
    return x;
}

float AxisRotation::getQuaternion2() const
{
    updateQuaternion();
    return y;
}

float AxisRotation::getQuaternion3() const
{
    updateQuaternion();
    return z;
}

void AxisRotation::setAngle(float value)
{
    angle = value;
    markStale();
}

void AxisRotation::setAxisX(float value)
{
    axisX = value;
    markStale();
}

void AxisRotation::setAxisY(float value)
{
    axisY = value;
    markStale();
}

void AxisRotation::setAxisZ(float value)
{
    axisZ = value;
    markStale();
}

AxisRotation AxisRotation::inverted() const
{
    // Negating the angle keeps the cosine of its half and flips the sine, so the result's
    // quaternion is the conjugate of this one.
    return AxisRotation(-angle, axisX, axisY, axisZ);
}

void AxisRotation::updateEuler() const
{
    if (!eulerStale)
        return;
    eulerStale = false;

    float s = Math::sin(angle);
    float c = Math::cos(angle);
    float t = 1.0f - c;
    float len = Math::sqrt(axisX * axisX + axisY * axisY + axisZ * axisZ);
    // No direction to read: the cache keeps whatever it held.
    if (len == 0.0f)
        return;
    float nx = axisX / len;
    float ny = axisY / len;
    float nz = axisZ / len;

    // k is the sine of the attitude. Beyond about 86.4 degrees either way, heading and bank turn
    // about nearly the same axis, so heading takes the whole turn and bank is 0. A turn of 90
    // degrees about z gives k = 1, hence attitude 90 and heading 0.
    float k = nx * ny * t + nz * s;
    if (k > 0.998f) {
        float half = 0.5f * angle;
        heading = 2.0f * Math::atan2(nx * Math::sin(half), Math::cos(half));
        attitude = 90.0f;
        bank = 0.0f;
    } else if (k < -0.998f) {
        float half = 0.5f * angle;
        heading = -2.0f * Math::atan2(nx * Math::sin(half), Math::cos(half));
        attitude = -90.0f;
        bank = 0.0f;
    } else {
        // For 30 degrees about y, s is 0.5 and t is 0.134, so heading is atan2(0.5, 0.866) = 30
        // and the other two are 0.
        heading = Math::atan2(ny * s - nx * nz * t, 1.0f - (ny * ny + nz * nz) * t);
        attitude = Math::asin(k);
        bank = Math::atan2(nx * s - ny * nz * t, 1.0f - (nx * nx + nz * nz) * t);
    }
}

void AxisRotation::updateQuaternion() const
{
    if (!quaternionStale)
        return;
    quaternionStale = false;

    // A turn of 90 degrees about a z axis of length 1 gives w = z = 0.707; length 2 doubles z and
    // leaves w.
    float half = 0.5f * angle;
    float s = Math::sin(half);
    w = Math::cos(half);
    x = axisX * s;
    y = axisY * s;
    z = axisZ * s;
}

} // namespace zel
