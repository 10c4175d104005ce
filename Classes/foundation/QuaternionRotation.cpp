/*
 * Keeps a rotation as four quaternion components and derives the Euler angles and the axis with
 * its angle from them on demand. Each derived set has its own stale flag: a setter or reset raises
 * both, and the first getter that needs a set recomputes it whole and lowers its flag. Asking for
 * the heading therefore also readies attitude and bank, but leaves the axis set as it was.
 */
#include "foundation/QuaternionRotation.h"

#include "foundation/Math.h"

namespace zel {

QuaternionRotation::QuaternionRotation() : QuaternionRotation(0.0f, 0.0f, 0.0f, 0.0f) {}

QuaternionRotation::QuaternionRotation(float w, float x, float y, float z)
    : w(w), x(x), y(y), z(z), eulerStale(true), axisAngleStale(true)
{
}

// Reads the source through its virtual getters, so any kind of Rotation will do; the derived
// values are not taken over but start stale.
QuaternionRotation::QuaternionRotation(const Rotation& r)
    : QuaternionRotation(r.getQuaternion0(), r.getQuaternion1(), r.getQuaternion2(), r.getQuaternion3())
{
}

QuaternionRotation::~QuaternionRotation() = default;

void QuaternionRotation::markStale()
{
    eulerStale = true;
    axisAngleStale = true;
}

void QuaternionRotation::reset()
{
    w = x = y = z = 0.0f;
    markStale();
}

float QuaternionRotation::getHeading() const
{
    updateEuler();
    return heading;
}

float QuaternionRotation::getAttitude() const
{
    updateEuler();
    return attitude;
}

float QuaternionRotation::getBank() const
{
    updateEuler();
    return bank;
}

float QuaternionRotation::getAxisAngle() const
{
    updateAxisAngle();
    return angle;
}

float QuaternionRotation::getAxisX() const
{
    updateAxisAngle();
    return axisX;
}

float QuaternionRotation::getAxisY() const
{
    updateAxisAngle();
    return axisY;
}

float QuaternionRotation::getAxisZ() const
{
    updateAxisAngle();
    return axisZ;
}

float QuaternionRotation::getQuaternion0() const { return w; }
float QuaternionRotation::getQuaternion1() const { return x; }
float QuaternionRotation::getQuaternion2() const { return y; }
float QuaternionRotation::getQuaternion3() const { return z; }

void QuaternionRotation::setW(float value)
{
    w = value;
    markStale();
}

void QuaternionRotation::setX(float value)
{
    x = value;
    markStale();
}

void QuaternionRotation::setY(float value)
{
    y = value;
    markStale();
}

void QuaternionRotation::setZ(float value)
{
    z = value;
    markStale();
}

QuaternionRotation QuaternionRotation::normalized() const
{
    float len = Math::sqrt(w * w + x * x + y * y + z * z);
    if (len == 0.0f || len == 1.0f)
        return QuaternionRotation(w, x, y, z);
    float inverse = 1.0f / len;
    return QuaternionRotation(w * inverse, x * inverse, y * inverse, z * inverse);
}

// The conjugate scaled to length 1, which undoes the rotation but not a scale: (2, 0, 0, 0) gives
// (1, 0, 0, 0), not (0.5, 0, 0, 0).
QuaternionRotation QuaternionRotation::inverted() const
{
    return QuaternionRotation(w, -x, -y, -z).normalized();
}

void QuaternionRotation::updateEuler() const
{
    if (!eulerStale)
        return;
    eulerStale = false;

    float sqw = w * w;
    float sqx = x * x;
    float sqy = y * y;
    float sqz = z * z;
    // The squared length: the quaternion need not be a unit one.
    float unit = sqx + sqy + sqz + sqw;
    // Twice this over the squared length is the sine of the attitude. Beyond 0.499 that sine
    // exceeds 0.998, about 86 degrees, where heading and bank turn about nearly the same axis; the
    // heading then takes the whole turn and bank is set to 0.
    float test = x * y + z * w;
    if (test > 0.499f * unit) {
        heading = 2.0f * Math::atan2(x, w);
        attitude = 90.0f;
        bank = 0.0f;
    } else if (test < -0.499f * unit) {
        heading = -2.0f * Math::atan2(x, w);
        attitude = -90.0f;
        bank = 0.0f;
    } else {
        heading = Math::atan2(2.0f * y * w - 2.0f * x * z, sqx - sqy - sqz + sqw);
        attitude = Math::asin(2.0f * test / unit);
        bank = Math::atan2(2.0f * x * w - 2.0f * y * z, -sqx + sqy - sqz + sqw);
    }
}

void QuaternionRotation::updateAxisAngle() const
{
    if (!axisAngleStale)
        return;
    axisAngleStale = false;

    // The formulas below need length 1, since w must be the cosine of half the angle. A zero
    // quaternion stays zero here and ends with s = 1 and the axis (0, 0, 0).
    QuaternionRotation q = normalized();
    angle = 2.0f * Math::acos(q.w);
    // The sine of half the angle, which is also the length of (x, y, z). For (0.7071, 0.7071, 0,
    // 0) the angle is 90 degrees, s is 0.7071 and the axis (1, 0, 0).
    float s = Math::sqrt(1.0f - q.w * q.w);
    // Near angle 0 the axis is undefined; dividing would blow it up.
    if (s < 0.001f) {
        axisX = q.x;
        axisY = q.y;
        axisZ = q.z;
    } else {
        axisX = q.x / s;
        axisY = q.y / s;
        axisZ = q.z / s;
    }
}

} // namespace zel
