/*
 * Combines tilt, arrow keys and touches into one controller. Buttons A and B answer to their key
 * or to a touch on their side of a curved line; each query scans all current touches, so two
 * fingers can hold both at once. The raw switch is the only stored state and is passed to the
 * static tilt curve along with the keys' value.
 */
#include "widgets/ControllerAccelerometerSplitTouch.h"

#include "foundation/Math.h"
#include "platform/Accelerometer.h"
#include "platform/Mouse.h"
#include "platform/Window.h"
#include "widgets/ControllerKeys.h"

namespace zel {

namespace {

// Which side of the split line a pointer lies on: -1 left zone, 1 right
// zone, 0 the 50-pixel band around the line.
int touchSide(int pointer)
{
    const Window* window = Window::getCurrent();
    const int height = window ? window->getHeight() : 0;
    const float tx = static_cast<float>(Mouse::getTouchX(pointer));
    const float ty = static_cast<float>(Mouse::getTouchY(pointer));
    // Runs from -1 at the top edge through 0 at mid-height to 1 at the bottom, so its square bends
    // the line alike at both ends.
    const float d = 2.0f * (ty / static_cast<float>(height) - 0.5f);
    const float q = d * d;
    // At mid-height the line is at 395, so left ends at 370 and right starts at 420; at either
    // edge the line is at about 203.
    const float line = 395.0f - 150.0f * q / 0.78f;
    if (tx < line - 25.0f)
        return -1;
    if (tx > line + 25.0f)
        return 1;
    return 0;
}

bool anyTouchOn(int side)
{
    const int pointers = Mouse::isPressed();
    for (int p = 0; p < pointers; ++p)
        if (touchSide(p) == side)
            return true;
    return false;
}

float clamp(float v)
{
    if (v > 1.0f)
        return 1.0f;
    if (v < -1.0f)
        return -1.0f;
    return v;
}

} // namespace

ControllerAccelerometerSplitTouch::~ControllerAccelerometerSplitTouch() = default;

float ControllerAccelerometerSplitTouch::getButtonA()
{
    return ControllerKeys::buttonA() || anyTouchOn(-1) ? 1.0f : 0.0f;
}

float ControllerAccelerometerSplitTouch::getButtonB()
{
    return ControllerKeys::buttonB() || anyTouchOn(1) ? 1.0f : 0.0f;
}

float ControllerAccelerometerSplitTouch::getButtonC()
{
    return ControllerKeys::buttonC() ? 1.0f : 0.0f;
}

float ControllerAccelerometerSplitTouch::getButtonD()
{
    return ControllerKeys::buttonD() ? 1.0f : 0.0f;
}

float ControllerAccelerometerSplitTouch::getAxisX()
{
    return tiltAxis(Accelerometer::getX(), Accelerometer::getY(), ControllerKeys::axisX(), rawTilt);
}

// Shifting the dead zone's edge to 0 keeps the response continuous; the
// square term gives fine control near the middle.
float ControllerAccelerometerSplitTouch::tiltAxis(float ax, float ay, float keys, bool raw)
{
    if (raw)
        return -ay;
    // With ax 0 and ay -0.1, v is 0.2625, then 0.2125 after the dead zone, and the result without
    // keys is about 0.196.
    float v = (1.0f + 3.0f * Math::abs(ax)) * 0.25f * -ay / 0.4f * 4.2f;
    if (v > 0.05f)
        v -= 0.05f;
    else if (v < -0.05f)
        v += 0.05f;
    else
        v = 0.0f;
    // Limiting before the curve makes full tilt come out as 0.9 + 0.1 = 1; s restores the sign
    // that squaring loses.
    const float c = clamp(v);
    const float s = c < 0.0f ? -1.0f : 1.0f;
    // Keys add to the tilt, so key 1 against full tilt -1 gives 0; the outer clamp limits the sum.
    return clamp(0.9f * c + 0.1f * s * c * c + keys);
}

float ControllerAccelerometerSplitTouch::getAxisY()
{
    return ControllerKeys::axisY();
}

float ControllerAccelerometerSplitTouch::getAxisZ()
{
    return 0.0f;
}

float ControllerAccelerometerSplitTouch::getPointerX()
{
    return static_cast<float>(Mouse::getX());
}

float ControllerAccelerometerSplitTouch::getPointerY()
{
    return static_cast<float>(Mouse::getY());
}

void ControllerAccelerometerSplitTouch::setRawTilt(bool raw)
{
    rawTilt = raw;
}

} // namespace zel
