/*
 * Gives each application hook a do-nothing default, except that unloadMenus frees the objects
 * registered with the loop and getFirstState names a state.
 */
#include "application/LoopApplication.h"

#include "application/ZelLoop.h"

namespace zel {

LoopApplication::~LoopApplication() = default;

void LoopApplication::initialize()
{
}

void LoopApplication::startupHook(int)
{
}

void LoopApplication::onLanguageLoaded()
{
}

void LoopApplication::loadMenus()
{
}

void LoopApplication::onActivate()
{
}

void LoopApplication::onPause()
{
}

void LoopApplication::onContinue()
{
}

void LoopApplication::onQuit()
{
}

void LoopApplication::shutdownHook()
{
}

void LoopApplication::deinitialize()
{
}

void LoopApplication::unloadMenus()
{
    // The loop's destructor calls this before it empties the image and font handlers.
    ZelLoop::releaseObjects();
}

String LoopApplication::getFirstState() const
{
    return "blackScreen";
}

} // namespace zel
