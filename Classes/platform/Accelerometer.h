#pragma once

namespace zel {

// Tilt input. This platform has no sensor, so every axis reads 0.
class Accelerometer {
public:
    Accelerometer() = default;
    virtual ~Accelerometer() = default;

    static float getX();
    static float getY();
    static float getZ();

private:
    static float x;
    static float y;
    static float z;
};

} // namespace zel
