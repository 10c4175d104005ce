/*
 * Keeps one process-wide factory pointer, null at first, through which create makes canvases; it
 * must be installed before a window is constructed.
 */
#include "platform/WindowCanvas.h"

namespace zel {

namespace {

WindowCanvas::Factory installedFactory = nullptr;

} // namespace

WindowCanvas::~WindowCanvas() = default;

void WindowCanvas::setFactory(Factory factory)
{
    installedFactory = factory;
}

WindowCanvas::Factory WindowCanvas::getFactory()
{
    return installedFactory;
}

WindowCanvas* WindowCanvas::create(Window* window)
{
    return installedFactory ? installedFactory(window) : nullptr;
}

} // namespace zel
