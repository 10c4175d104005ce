/*
 * Keeps three angles as the source and derives the axis with its angle, and the quaternion, from
 * them on demand. A change to an angle ends in markStale(), and the next getter of a derived form
 * recomputes it through computeQuaternion(). Each of the two caches has its own flag, so using one
 * form does not pay for the other.
 */
#include "foundation/EulerRotation.h"

#include "foundation/Math.h"

namespace zel {

EulerRotation::EulerRotation() : EulerRotation(0.0f, 0.0f, 0.0f) {}

EulerRotation::EulerRotation(float heading, float attitude, float bank)
    : heading(heading), attitude(attitude), bank(bank), axisAngleStale(true), quaternionStale(true)
{
}

// Goes through the virtual getters, so another kind of Rotation is converted by way of its three
// angles, and both caches start stale.
EulerRotation::EulerRotation(const Rotation& r) : EulerRotation(r.getHeading(), r.getAttitude(), r.getBank()) {}

EulerRotation::~EulerRotation() = default;

void EulerRotation::markStale()
{
    axisAngleStale = true;
    quaternionStale = true;
}

void EulerRotation::reset()
{
    heading = attitude = bank = 0.0f;
    markStale();
}

float EulerRotation::getHeading() const { return heading; }
float EulerRotation::getAttitude() const { return attitude; }
float EulerRotation::getBank() const { return bank; }

float EulerRotation::getAxisAngle() const
{
    updateAxisAngle();
    return angle;
}

float EulerRotation::getAxisX() const
{
    updateAxisAngle();
    return axisX;
}

float EulerRotation::getAxisY() const
{
    updateAxisAngle();
    return axisY;
}

float EulerRotation::getAxisZ() const
{
    updateAxisAngle();
    return axisZ;
}

float EulerRotation::getQuaternion0() const
{
    updateQuaternion();
    return w;
}

float EulerRotation::getQuaternion1() const
{
    updateQuaternion();
    return x;
}

float EulerRotation::getQuaternion2() const
{
    updateQuaternion();
    return y;
}

float EulerRotation::getQuaternion3() const
{
    updateQuaternion();
    return z;
}

void EulerRotation::setHeading(float value)
{
    heading = value;
    markStale();
}

void EulerRotation::setAttitude(float value)
{
    attitude = value;
    markStale();
}

void EulerRotation::setBank(float value)
{
    bank = value;
    markStale();
}

void EulerRotation::addHeading(float delta)
{
    // The setter marks both caches stale. The sum is not wrapped: 350 plus 20 is kept as 370.
    setHeading(heading + delta);
}

void EulerRotation::addAttitude(float delta)
{
    setAttitude(attitude + delta);
}

void EulerRotation::addBank(float delta)
{
    setBank(bank + delta);
}

// q = qY(heading) * qZ(attitude) * qX(bank).
void EulerRotation::computeQuaternion(float& qw, float& qx, float& qy, float& qz) const
{
    // With heading alone, s2 and s3 are 0 and c2 and c3 are 1, which leaves qw = c1 and qy = s1.
    float c1 = Math::cos(0.5f * heading);
    float s1 = Math::sin(0.5f * heading);
    float c2 = Math::cos(0.5f * attitude);
    float s2 = Math::sin(0.5f * attitude);
    float c3 = Math::cos(0.5f * bank);
    float s3 = Math::sin(0.5f * bank);
    qw = c1 * c2 * c3 - s1 * s2 * s3;
    qx = c1 * c2 * s3 + s1 * s2 * c3;
    qy = s1 * c2 * c3 + c1 * s2 * s3;
    qz = c1 * s2 * c3 - s1 * c2 * s3;
}

void EulerRotation::updateAxisAngle() const
{
    if (!axisAngleStale)
        return;
    axisAngleStale = false;

    float qw;
    // The vector part lands in the axis members, to be normalised below; the quaternion cache
    // stays untouched.
    computeQuaternion(qw, axisX, axisY, axisZ);
    angle = 2.0f * Math::acos(qw);
    // For a unit quaternion n is the squared sine of half the angle, and its root is the length to
    // divide by.
    float n = axisX * axisX + axisY * axisY + axisZ * axisZ;
    // Near the identity the direction is noise; any axis will do.
    if (n < 0.001f) {
        axisX = 1.0f;
        axisY = 0.0f;
        axisZ = 0.0f;
    } else if (n != 1.0f) {
        float len = Math::sqrt(n);
        axisX /= len;
        axisY /= len;
        axisZ /= len;
    }
}

void EulerRotation::updateQuaternion() const
{
    if (!quaternionStale)
        return;
    quaternionStale = false;
    computeQuaternion(w, x, y, z);
}

} // namespace zel
