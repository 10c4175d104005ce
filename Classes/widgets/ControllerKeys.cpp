/*
 * Answers each query from the keyboard state at the moment of the call and stores nothing, so two
 * calls within a frame can differ if a key changes between them.
 */
#include "widgets/ControllerKeys.h"

#include "platform/Keyboard.h"

namespace zel {

namespace {

constexpr int keySpace = 32;
constexpr int keyC = 99;
constexpr int keyV = 118;
constexpr int keyX = 120;
constexpr int keyY = 121;
constexpr int keyZ = 122;
constexpr int keyUp = 273;
constexpr int keyDown = 274;
constexpr int keyRight = 275;
constexpr int keyLeft = 276;
constexpr int keyLeftShift = 304;

// Adds the two sides instead of branching, so Left and Right together give -1 + 1 = 0. Up is
// passed as the negative key, so y grows downwards.
float keyAxis(int negative, int positive)
{
    return (Keyboard::isKeyDown(negative) ? -1.0f : 0.0f) + (Keyboard::isKeyDown(positive) ? 1.0f : 0.0f);
}

} // namespace

bool ControllerKeys::buttonA()
{
    return Keyboard::isKeyDown(keyY) || Keyboard::isKeyDown(keyZ);
}

bool ControllerKeys::buttonB()
{
    return Keyboard::isKeyDown(keyX) || Keyboard::isKeyDown(keyLeftShift) || Keyboard::isKeyDown(keySpace);
}

bool ControllerKeys::buttonC()
{
    return Keyboard::isKeyDown(keyC);
}

bool ControllerKeys::buttonD()
{
    return Keyboard::isKeyDown(keyV);
}

float ControllerKeys::axisX()
{
    return keyAxis(keyLeft, keyRight);
}

float ControllerKeys::axisY()
{
    return keyAxis(keyUp, keyDown);
}

} // namespace zel
