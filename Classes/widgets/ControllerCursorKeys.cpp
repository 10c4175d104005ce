/*
 * Reads the shared keys anew on each query and keeps no state, so separate instances agree at any
 * moment. Held buttons become 1.0, the axes pass through as ControllerKeys gives them, and axis Z
 * stays at 0. The pointer still follows the mouse.
 */
#include "widgets/ControllerCursorKeys.h"

#include "platform/Mouse.h"
#include "widgets/ControllerKeys.h"

namespace zel {

ControllerCursorKeys::~ControllerCursorKeys() = default;

float ControllerCursorKeys::getButtonA()
{
    return ControllerKeys::buttonA() ? 1.0f : 0.0f;
}

float ControllerCursorKeys::getButtonB()
{
    return ControllerKeys::buttonB() ? 1.0f : 0.0f;
}

float ControllerCursorKeys::getButtonC()
{
    return ControllerKeys::buttonC() ? 1.0f : 0.0f;
}

float ControllerCursorKeys::getButtonD()
{
    return ControllerKeys::buttonD() ? 1.0f : 0.0f;
}

float ControllerCursorKeys::getAxisX()
{
    return ControllerKeys::axisX();
}

float ControllerCursorKeys::getAxisY()
{
    return ControllerKeys::axisY();
}

float ControllerCursorKeys::getAxisZ()
{
    return 0.0f;
}

float ControllerCursorKeys::getPointerX()
{
    return static_cast<float>(Mouse::getX());
}

float ControllerCursorKeys::getPointerY()
{
    return static_cast<float>(Mouse::getY());
}

} // namespace zel
