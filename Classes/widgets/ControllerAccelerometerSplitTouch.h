#pragma once

#include "widgets/Controller.h"

namespace zel {

// Tilt or the arrow keys steer; a touch in the left part of the screen holds
// button A, one in the right part button B. The line between the parts bends
// left towards the top and bottom edges, where thumbs rest further out.
class ControllerAccelerometerSplitTouch : public Controller {
public:
    ControllerAccelerometerSplitTouch() = default;
    ~ControllerAccelerometerSplitTouch() override;

    float getButtonA() override;
    float getButtonB() override;
    float getButtonC() override;
    float getButtonD() override;
    float getAxisX() override;
    float getAxisY() override;
    float getAxisZ() override;
    float getPointerX() override;
    float getPointerY() override;
    // Raw: axis X is the plain negated tilt, without curve, dead zone or keys.
    virtual void setRawTilt(bool raw);

    // Axis X for a tilt (ax, ay) and the arrow keys' value (-1, 0 or 1).
    static float tiltAxis(float ax, float ay, float keys, bool raw);

private:
    bool rawTilt = false;
};

} // namespace zel
