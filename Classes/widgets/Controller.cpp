/*
 * Supplies neutral answers for inputs a subclass does not override, and turns names into images.
 * The lookup goes through one function pointer shared by all controllers, so replacing it affects
 * each later lookup.
 */
#include "widgets/Controller.h"

#include "foundation/Log.h"
#include "render/Image.h"

namespace zel {

namespace {

Image* unknownImage(const String& name)
{
    Log::log("ImageHandler", String("Did not find image ") + name, 3);
    return new Image(nullptr);
}

Controller::ImageSource imageSource = &unknownImage;

} // namespace

Controller::~Controller() = default;

float Controller::getButtonA()
{
    return 0.0f;
}

float Controller::getButtonB()
{
    return 0.0f;
}

float Controller::getButtonC()
{
    return 0.0f;
}

float Controller::getButtonD()
{
    return 0.0f;
}

float Controller::getAxisX()
{
    return 0.0f;
}

float Controller::getAxisY()
{
    return 0.0f;
}

float Controller::getAxisZ()
{
    return 0.0f;
}

float Controller::getPointerX()
{
    return 0.0f;
}

float Controller::getPointerY()
{
    return 0.0f;
}

void Controller::setImageSource(ImageSource source)
{
    imageSource = source ? source : &unknownImage;
}

Image* Controller::imageByName(const String& name)
{
    Image* image = imageSource(name);
    // A source may answer null for a name it lacks; the fallback logs the name and makes an image
    // without bitmap.
    return image ? image : unknownImage(name);
}

} // namespace zel
