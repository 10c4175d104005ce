#pragma once

#include "foundation/String.h"

namespace zel {

class Image;

// The engine's abstract source of player input: four buttons, three axes and
// a pointer, each asked once per frame as a float. Buttons answer 1.0 while
// held; axes run from -1.0 (left, up, front) to 1.0; the pointer is in the
// simulated screen's coordinates. The base answers 0.0 everywhere.
class Controller {
public:
    Controller() = default;
    virtual ~Controller();

    virtual float getButtonA();
    virtual float getButtonB();
    virtual float getButtonC();
    virtual float getButtonD();
    virtual float getAxisX();
    virtual float getAxisY();
    virtual float getAxisZ();
    virtual float getPointerX();
    virtual float getPointerY();

    // Where controllers get the images they look up by name. The image
    // registry cannot name images yet, so the default answers an image
    // without bitmap after the registry's line for an unknown name; tests and
    // the registry, once it reads index files, install their own. nullptr
    // restores the default.
    using ImageSource = Image* (*)(const String& name);
    static void setImageSource(ImageSource source);

protected:
    // A new image the caller owns; never null.
    static Image* imageByName(const String& name);
};

} // namespace zel
