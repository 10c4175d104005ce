#pragma once

#include "foundation/String.h"

namespace zel {

// What the main loop asks of the application it starts: the start-up, the
// menus and the hooks around pause, continue and shutdown. Every hook does
// nothing unless the application overrides it, so a loop without screens
// still runs its frames and ends cleanly.
class LoopApplication {
public:
    LoopApplication() = default;
    LoopApplication(const LoopApplication&) = delete;
    LoopApplication& operator=(const LoopApplication&) = delete;
    virtual ~LoopApplication();

    // Settings, logging, the window with its letterbox, state speeds.
    virtual void initialize();
    // Called four times in a row, with 1 to 4.
    virtual void startupHook(int number);
    virtual void onLanguageLoaded();
    // Creates the menus and hands the screens to ZelLoop::registerMenuHandler.
    virtual void loadMenus();
    virtual void onActivate();
    virtual void onPause();
    virtual void onContinue();
    // Runs twice at a normal exit: at the end of the run and in the shutdown.
    virtual void onQuit();
    virtual void shutdownHook();
    virtual void deinitialize();
    // Deletes the menus; must end with ZelLoop::releaseObjects, as this does.
    virtual void unloadMenus();
    // The state the machine starts in when it has none.
    virtual String getFirstState() const;
};

} // namespace zel
