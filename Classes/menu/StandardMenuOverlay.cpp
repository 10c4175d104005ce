/*
 * Keeps a list of images that addImage fills and render draws in index order on the current
 * window's canvas, drawing nothing when there is no window or canvas. The life-cycle hooks do no
 * work beyond two log lines, so subclasses add behaviour by overriding them.
 */
#include "menu/StandardMenuOverlay.h"

#include "foundation/Log.h"
#include "platform/Window.h"
#include "render/Canvas.h"
#include "render/Image.h"
#include "render/ImageHandler.h"

namespace zel {

StandardMenuOverlay::StandardMenuOverlay(const std::string& name) : MenuOverlay(String(name.c_str())) {}

StandardMenuOverlay::~StandardMenuOverlay()
{
    // Entries may be null, which delete accepts.
    for (Image* image : images)
        delete image;
}

void StandardMenuOverlay::update() {}

void StandardMenuOverlay::render()
{
    Window* window = Window::getCurrent();
    Canvas* canvas = window ? window->getCanvas() : nullptr;
    if (!canvas)
        return;
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Skips the places that addImage kept for images it did not get.
        if (images[i])
            canvas->drawObject(images[i]);
    }
}

void StandardMenuOverlay::onRun()
{
    Log::log("StandardMenuOverlay", "onRun()", 5);
}

void StandardMenuOverlay::onStop()
{
    Log::log("StandardMenuOverlay", "onStop()", 5);
}

void StandardMenuOverlay::reset() {}

void StandardMenuOverlay::onFirstEnter() {}

void StandardMenuOverlay::onEnter() {}

void StandardMenuOverlay::onLeaving() {}

void StandardMenuOverlay::onLeave() {}

int StandardMenuOverlay::addImage(const std::string& imageName)
{
    Image* image = ImageHandler::getInstance()->getImage(String(imageName.c_str()));
    if (!image)
        Log::log("StandardMenuOverlay", "Tried to add NULL image", 3);
    // Stored even when null, so the returned index matches the number of earlier calls.
    images.push_back(image);
    return static_cast<int>(images.size()) - 1;
}

Image* StandardMenuOverlay::getImage(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= images.size())
        return nullptr;
    return images[static_cast<std::size_t>(index)];
}

} // namespace zel
