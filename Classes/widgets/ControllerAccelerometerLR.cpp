/*
 * Steers by device tilt, with keys for the buttons and the mouse for axis Y and the pointer. It
 * keeps no state: each query reads the input anew, and the steering curve is a static function of
 * two tilt values.
 */
#include "widgets/ControllerAccelerometerLR.h"

#include "foundation/Math.h"
#include "platform/Accelerometer.h"
#include "platform/Mouse.h"
#include "widgets/ControllerKeys.h"

namespace zel {

ControllerAccelerometerLR::~ControllerAccelerometerLR() = default;

float ControllerAccelerometerLR::getButtonA()
{
    return ControllerKeys::buttonA() ? 1.0f : 0.0f;
}

float ControllerAccelerometerLR::getButtonB()
{
    return ControllerKeys::buttonB() ? 1.0f : 0.0f;
}

float ControllerAccelerometerLR::getButtonC()
{
    return ControllerKeys::buttonC() ? 1.0f : 0.0f;
}

float ControllerAccelerometerLR::getButtonD()
{
    return ControllerKeys::buttonD() ? 1.0f : 0.0f;
}

float ControllerAccelerometerLR::getAxisX()
{
    return tiltAxis(Accelerometer::getX(), Accelerometer::getY());
}

// A steeper tilt across (x) makes the steering more sensitive; small tilts
// are a dead zone so a device held almost level does not drift.
float ControllerAccelerometerLR::tiltAxis(float ax, float ay)
{
    // With ax 0 and ay -0.1 this gives 0.25 * 0.1 / 0.4 * 7 = 0.4375; with ax 1 the same ay gives
    // 1.75, held at 1 below.
    const float v = (1.0f + 3.0f * Math::abs(ax)) * 0.25f * -ay / 0.4f * 7.0f;
    if (v < -1.0f)
        return -1.0f;
    if (v > 1.0f)
        return 1.0f;
    // The edge is not smoothed: the axis steps from 0 straight to 0.2.
    if (Math::abs(v) < 0.2f)
        return 0.0f;
    return v;
}

float ControllerAccelerometerLR::getAxisY()
{
    return Mouse::isButtonDown(1) ? -1.0f : 0.0f;
}

float ControllerAccelerometerLR::getAxisZ()
{
    return 0.0f;
}

float ControllerAccelerometerLR::getPointerX()
{
    return static_cast<float>(Mouse::getX());
}

float ControllerAccelerometerLR::getPointerY()
{
    return static_cast<float>(Mouse::getY());
}

} // namespace zel
