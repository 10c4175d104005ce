#pragma once

namespace zel {

// A rotation readable as Euler angles (heading about Y, attitude about Z,
// bank about X, applied bank first), as an axis with an angle, or as a
// quaternion (w, x, y, z). Angles in degrees. Each concrete class stores one
// form and computes the others on demand into a cache, so the getters write
// and are not safe to call from two threads at once.
class Rotation {
public:
    virtual ~Rotation();
    virtual void reset() = 0;
    virtual float getHeading() const = 0;
    virtual float getAttitude() const = 0;
    virtual float getBank() const = 0;
    virtual float getAxisAngle() const = 0;
    virtual float getAxisX() const = 0;
    virtual float getAxisY() const = 0;
    virtual float getAxisZ() const = 0;
    virtual float getQuaternion0() const = 0;
    virtual float getQuaternion1() const = 0;
    virtual float getQuaternion2() const = 0;
    virtual float getQuaternion3() const = 0;
};

} // namespace zel
