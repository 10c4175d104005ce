#pragma once

#include "widgets/Controller.h"

namespace zel {

// Tilting the device steers left and right; the left mouse button (a touch)
// pushes axis Y up; the shared keys give the buttons.
class ControllerAccelerometerLR : public Controller {
public:
    ControllerAccelerometerLR() = default;
    ~ControllerAccelerometerLR() override;

    float getButtonA() override;
    float getButtonB() override;
    float getButtonC() override;
    float getButtonD() override;
    float getAxisX() override;
    float getAxisY() override;
    float getAxisZ() override;
    float getPointerX() override;
    float getPointerY() override;

    // Axis X for a tilt (ax, ay).
    static float tiltAxis(float ax, float ay);
};

} // namespace zel
