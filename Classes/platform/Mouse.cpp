/*
 * Answers mouse queries from the button and pointer fields of the Platform object. Each query
 * first goes through pumped(), which has the platform handle its events, and only then reads the
 * state; positions are mapped through the current window last. The wheel queries are clicks of
 * buttons 4 and 5 and use them up as wasButtonClicked does, while the touch queries follow button
 * 1.
 */
#include "platform/Mouse.h"

#include <cstring>

#include "platform/Platform.h"
#include "platform/Window.h"

namespace zel {

namespace {

// Guards every index into the platform's per-button arrays, so callers may pass any int.
bool isButton(int button)
{
    return button >= 0 && button < Platform::ButtonCount;
}

Platform* pumped()
{
    Platform* platform = Platform::get();
    platform->handleEvents(false);
    return platform;
}

// Without a window there is no letterbox: the pixel position is the answer.
int simulatedX(int pixel)
{
    const float x = static_cast<float>(pixel);
    const Window* window = Window::getCurrent();
    return static_cast<int>(window ? window->toSimulatedX(x) : x);
}

int simulatedY(int pixel)
{
    const float y = static_cast<float>(pixel);
    const Window* window = Window::getCurrent();
    return static_cast<int>(window ? window->toSimulatedY(y) : y);
}

} // namespace

bool Mouse::isButtonDown(int button)
{
    Platform* platform = pumped();
    return isButton(button) && platform->buttonHeld[button] != 0;
}

bool Mouse::wasButtonClicked(int button)
{
    Platform* platform = pumped();
    if (!isButton(button) || !platform->buttonClicked[button])
        return false;
    // Clearing the flag is what makes a click count once: a second call without a new click
    // returns false.
    platform->buttonClicked[button] = 0;
    return true;
}

void Mouse::resetButtons()
{
    Platform* platform = pumped();
    std::memset(platform->buttonHeld, 0, sizeof platform->buttonHeld);
    std::memset(platform->buttonClicked, 0, sizeof platform->buttonClicked);
}

int Mouse::getX()
{
    return simulatedX(pumped()->pointerX);
}

int Mouse::getY()
{
    return simulatedY(pumped()->pointerY);
}

std::uint32_t Mouse::getPresses(int button)
{
    Platform* platform = pumped();
    return isButton(button) ? platform->buttonPresses[button] : 0;
}

int Mouse::getPressX(int button)
{
    Platform* platform = pumped();
    // A button out of range still has pixel 0 converted, so with a window the answer is whatever
    // that maps to.
    return simulatedX(isButton(button) ? platform->pressX[button] : 0);
}

int Mouse::getPressY(int button)
{
    Platform* platform = pumped();
    return simulatedY(isButton(button) ? platform->pressY[button] : 0);
}

bool Mouse::wheelUp()
{
    return wasButtonClicked(4);
}

bool Mouse::wheelDown()
{
    return wasButtonClicked(5);
}

int Mouse::isPressed()
{
    return isButtonDown(1) ? 1 : 0;
}

int Mouse::getTouchX(int touch)
{
    // Only touch 0 exists, and -1 means no touch.
    if (touch != 0 || !isButtonDown(1))
        return -1;
    return getX();
}

int Mouse::getTouchY(int touch)
{
    if (touch != 0 || !isButtonDown(1))
        return -1;
    return getY();
}

} // namespace zel
