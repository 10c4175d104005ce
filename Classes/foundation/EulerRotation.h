/*
 * Declares a rotation held as three angles, from which an axis with its angle and a quaternion are
 * worked out when first asked for. Constructors and setters mark both derived forms stale. The
 * const getters refill them through mutable members, so reading one object from two threads at
 * once needs a lock.
 */
#pragma once

#include "foundation/Rotation.h"

namespace zel {

// Stores heading, attitude and bank.
class EulerRotation : public Rotation {
public:
    EulerRotation();
    EulerRotation(float heading, float attitude, float bank);
    explicit EulerRotation(const Rotation& r);
    ~EulerRotation() override;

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

    void setHeading(float value);
    void setAttitude(float value);
    void setBank(float value);
    void addHeading(float delta);
    void addAttitude(float delta);
    void addBank(float delta);

private:
    void markStale();
    void computeQuaternion(float& qw, float& qx, float& qy, float& qz) const;
    void updateAxisAngle() const;
    void updateQuaternion() const;

    float heading;
    float attitude;
    float bank;

    // Set until updateAxisAngle() has run for the present angles; while it is set, the four values
    // below do not match them.
    mutable bool axisAngleStale;
    mutable float angle = 0.0f;
    mutable float axisX = 0.0f;
    mutable float axisY = 0.0f;
    mutable float axisZ = 0.0f;

    mutable bool quaternionStale;
    mutable float w = 0.0f;
    mutable float x = 0.0f;
    mutable float y = 0.0f;
    mutable float z = 0.0f;
};

} // namespace zel
