#pragma once

#include <vector>

#include "render/UpdateObject.h"

namespace zel {

class LoopApplication;
class LoopServices;

// The main loop: starts the application, drives every frame (the scheduler's
// render step, then this update) until the window closes or a quit is asked
// for, and shuts the engine down in a fixed order. Its state lives in statics
// that outlive the object and survive a restart.
class ZelLoop : public UpdateObject {
public:
    using ApplicationFactory = LoopApplication* (*)();

    ZelLoop();
    ZelLoop(const ZelLoop&) = delete;
    ZelLoop& operator=(const ZelLoop&) = delete;
    ~ZelLoop() override;

    // True when a restart was requested.
    bool run();
    void update() override;
    void loadLanguage();

    // Pumps the event queue when a window exists. A caught end signal
    // (EndSignals) quits like a closed window, and so does a window that
    // cannot draw once the application's start made one.
    static bool shouldQuit();
    // Never cleared: every later run ends before its first frame.
    static void quit();
    static void requestRestart();

    // Each list owns what it is given and deletes it in releaseObjects.
    static UpdateObject* registerMenuHandler(UpdateObject* handler);
    static UpdateObject* registerObject(UpdateObject* object);
    static UpdateObject* registerExtraObject(UpdateObject* object);
    static void releaseObjects();

    static void onPause();
    static void onContinue(bool restoreBitmaps);

    bool runOneFrame();
    bool step();
    bool runFor(float seconds);
    bool runForWhole(float seconds);
    // No time limit: ends only on a quit or when the machine reports done.
    bool runUntilDone(float ignored);

    // What the constructor makes the application object with; unset, the loop
    // runs without one.
    static void setApplicationFactory(ApplicationFactory factory);
    static LoopApplication* getApplication();
    // Not owned; null for none.
    static void setServices(LoopServices* services);
    static int getBlankFrames();
    static bool isPaused();
    // Back to how a process starts: five blank frames, no quit, restart or
    // pause. The program never calls it; a test process runs many loops.
    static void resetForTests();

private:
    static LoopApplication* application;
    static LoopServices* services;
    static std::vector<UpdateObject*> objects;
    static std::vector<UpdateObject*> extraObjects;
    static std::vector<UpdateObject*> menuHandlers;
    static int blankFrames;
    static bool quitRequested;
    static bool restartRequested;
    static bool paused;
    static bool drawsInWindow;
};

// Creates, runs and deletes main-loop objects until one ends without asking
// for a restart; both arguments are ignored. 0, or 1 when the application's
// start made no window that can draw or the window stopped drawing: no frame
// ever runs without one.
int runMainLoop(int, int);

} // namespace zel
