/*
 * Runs an on-screen stick from touches. The update picks the touch to follow, handleTouch decides
 * whether it counts and keeps the knob within the radius, and the axis getters turn the knob's
 * offset from the centre into a fraction of that radius. The getters and render only read what the
 * last update left behind, so update has to run first in a frame. While the pad is not held, axes
 * X and Y fall back to the arrow keys.
 */
#include "widgets/ControllerDPad.h"

#include "foundation/Math.h"
#include "foundation/Polar.h"
#include "platform/Mouse.h"
#include "platform/Window.h"
#include "render/Image.h"
#include "widgets/ControllerKeys.h"

namespace zel {

namespace {

void centreOn(Image* image, float x, float y)
{
    if (image == nullptr)
        return;
    const int halfWidth = image->getWidth() / 2;
    const int halfHeight = image->getHeight() / 2;
    image->setPosition(x - static_cast<float>(halfWidth), y - static_cast<float>(halfHeight));
}

} // namespace

ControllerDPad::ControllerDPad(float radius, bool fixed, float centreX, float centreY)
    : radius(radius), fixed(fixed), centreX(centreX), centreY(centreY)
{
}

ControllerDPad::~ControllerDPad()
{
    if (ownsPadImage)
        delete padImage;
    if (ownsKnobImage)
        delete knobImage;
}

float ControllerDPad::getButtonA()
{
    return active ? 1.0f : 0.0f;
}

float ControllerDPad::getButtonB()
{
    return 0.0f;
}

float ControllerDPad::getButtonC()
{
    return 0.0f;
}

float ControllerDPad::getButtonD()
{
    return 0.0f;
}

float ControllerDPad::getAxisX()
{
    // The radius divides here and must not be 0. A knob 30 right of the centre with radius 60
    // gives 0.5.
    return active ? (knobX - centreX) / radius : ControllerKeys::axisX();
}

float ControllerDPad::getAxisY()
{
    return active ? (knobY - centreY) / radius : ControllerKeys::axisY();
}

float ControllerDPad::getAxisZ()
{
    return 0.0f;
}

float ControllerDPad::getPointerX()
{
    return static_cast<float>(Mouse::getX());
}

float ControllerDPad::getPointerY()
{
    return static_cast<float>(Mouse::getY());
}

void ControllerDPad::setPadImage(Image* image)
{
    replacePadImage(image, false);
}

void ControllerDPad::setPadImage(const String& imageName)
{
    replacePadImage(imageByName(imageName), true);
}

void ControllerDPad::setKnobImage(Image* image)
{
    replaceKnobImage(image, false);
}

void ControllerDPad::setKnobImage(const String& imageName)
{
    replaceKnobImage(imageByName(imageName), true);
}

// An owned image that is replaced would otherwise be lost until the pad goes.
void ControllerDPad::replacePadImage(Image* image, bool owned)
{
    // Setting the same image again does not delete it but still changes the owned flag, so passing
    // it as a plain pointer hands ownership to the caller.
    if (ownsPadImage && padImage != image)
        delete padImage;
    padImage = image;
    ownsPadImage = owned;
    centreOn(padImage, centreX, centreY);
}

void ControllerDPad::replaceKnobImage(Image* image, bool owned)
{
    if (ownsKnobImage && knobImage != image)
        delete knobImage;
    knobImage = image;
    ownsKnobImage = owned;
}

void ControllerDPad::setReach(float wide, float narrow)
{
    wideReach = wide;
    narrowReach = narrow;
}

void ControllerDPad::update()
{
    const int pointers = Mouse::isPressed();
    // A held pad follows the touch nearest to the knob's last place, so a second finger further
    // away does not pull it over.
    if (wasActive) {
        int nearest = -1;
        float nearestDistance = 0.0f;
        for (int p = 0; p < pointers; ++p) {
            const float d = Math::length(static_cast<float>(Mouse::getTouchX(p)) - lastX,
                                         static_cast<float>(Mouse::getTouchY(p)) - lastY);
            if (nearest < 0 || d < nearestDistance) {
                nearest = p;
                nearestDistance = d;
            }
        }
        if (nearest >= 0)
            handleTouch(nearest, true, nearestDistance < 37.5f);
    } else {
        // Each touch is tried; if several are accepted, the last one sets the knob.
        for (int p = 0; p < pointers; ++p)
            handleTouch(p, false, false);
    }

    if (pointers > 0) {
        // A refused touch leaves active as it was, so a held pad is released only once all touches
        // are gone.
        wasActive = active;
    } else {
        active = false;
        wasActive = false;
    }
    lastX = knobX;
    lastY = knobY;
}

void ControllerDPad::render()
{
    if ((active || fixed) && padImage != nullptr)
        padImage->render();
    if (active && knobImage != nullptr)
        knobImage->render();
}

bool ControllerDPad::handleTouch(int pointer, bool continuing, bool nearLast)
{
    const float tx = static_cast<float>(Mouse::getTouchX(pointer));
    const float ty = static_cast<float>(Mouse::getTouchY(pointer));

    float angle = Math::toPolar(knobX - centreX, knobY - centreY).angle;
    while (angle < -180.0f)
        angle += 360.0f;
    while (angle > 180.0f)
        angle -= 360.0f;
    // The wide sector spans 200 degrees. The loops above bring the angle into the range compared
    // here: 200 becomes -160, which is narrow.
    const float reach = (angle >= -55.0f && angle < 145.0f) ? wideReach : narrowReach;
    const bool withinReach = Math::length(tx - centreX, ty - centreY) < radius + reach;

    // A held touch within 37.5 of the last knob place skips these checks, so a drag may cross into
    // the right half.
    if (!nearLast) {
        const Window* window = Window::getCurrent();
        const int halfWidth = (window ? window->getWidth() : 0) / 2;
        if (!(Mouse::getTouchX(pointer) < halfWidth && (withinReach || !fixed)))
            return false;
    }

    active = true;
    knobX = tx;
    knobY = ty;
    // Only a new touch moves a floating pad; knob and centre then coincide and both axes start at
    // 0.
    if (!fixed && !continuing) {
        centreX = tx;
        centreY = ty;
        centreOn(padImage, centreX, centreY);
    }

    const float d = Math::toPolar(knobX - centreX, knobY - centreY).length;
    if (d > radius) {
        // The distance was measured before either coordinate changes, so both shrink by the same
        // factor: with radius 60, an offset of 80 becomes 60.
        knobX = centreX + (knobX - centreX) * radius / d;
        knobY = centreY + (knobY - centreY) * radius / d;
    }

    centreOn(knobImage, knobX, knobY);
    return true;
}

} // namespace zel
