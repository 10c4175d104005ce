#pragma once

#include "foundation/Rotation.h"

namespace zel {

// Stores an axis and an angle. The axis is used as stored for the quaternion
// (a long axis gives a long quaternion) but normalised for the Euler angles.
class AxisRotation : public Rotation {
public:
    AxisRotation();
    AxisRotation(float angle, float axisX, float axisY, float axisZ);
    explicit AxisRotation(const Rotation& r);
    ~AxisRotation() override;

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

    void setAngle(float value);
    void setAxisX(float value);
    void setAxisY(float value);
    void setAxisZ(float value);
    AxisRotation inverted() const;

private:
    void markStale();
    void updateEuler() const;
    void updateQuaternion() const;

    float angle;
    float axisX;
    float axisY;
    float axisZ;

    mutable bool eulerStale;
    mutable float heading = 0.0f;
    mutable float attitude = 0.0f;
    mutable float bank = 0.0f;

    mutable bool quaternionStale;
    mutable float w = 0.0f;
    mutable float x = 0.0f;
    mutable float y = 0.0f;
    mutable float z = 0.0f;
};

} // namespace zel
