/*
 * A Rotation held as a quaternion, with Euler angles and axis-angle form cached beside it. The
 * four components are the only source of truth; the cached values mean something only while their
 * stale flag is false, so the getters refresh them before returning.
 */
#pragma once

#include "foundation/Rotation.h"

namespace zel {

// Stores a quaternion (w, x, y, z), which need not have length 1.
class QuaternionRotation : public Rotation {
public:
    QuaternionRotation();
    QuaternionRotation(float w, float x, float y, float z);
    explicit QuaternionRotation(const Rotation& r);
    ~QuaternionRotation() override;

    // Makes the quaternion (0, 0, 0, 0), not the identity.
    void reset() override;
    float getHeading() const override;
    float getAttitude() const override;
    float getBank() const override;
    float getAxisAngle() const override;
    float getAxisX() const override;
    float getAxisY() const override;
    float getAxisZ() const override;
    float getQuaternion0() const override;
    float getQuaternion1() const override;
    float getQuaternion2() const override;
    float getQuaternion3() const override;

    void setW(float value);
    void setX(float value);
    void setY(float value);
    void setZ(float value);
    // A zero quaternion stays zero.
    QuaternionRotation normalized() const;
    QuaternionRotation inverted() const;

private:
    // Must follow every change to w, x, y or z, or the getters go on returning angles of the old
    // quaternion.
    void markStale();
    void updateEuler() const;
    void updateAxisAngle() const;

    float w;
    float x;
    float y;
    float z;

    // Mutable because const getters fill the caches. Reading one object from several threads can
    // therefore write to it and needs a lock.
    mutable bool eulerStale;
    mutable float heading = 0.0f;
    mutable float attitude = 0.0f;
    mutable float bank = 0.0f;

    mutable bool axisAngleStale;
    mutable float angle = 0.0f;
    mutable float axisX = 0.0f;
    mutable float axisY = 0.0f;
    mutable float axisZ = 0.0f;
};

} // namespace zel
