/*
 * Runs the program's life from start to exit: the constructor builds the application and loads its
 * menus, run alternates a scheduler frame with update, and the destructor takes it all down again.
 * runMainLoop repeats that cycle with a new object as long as restarts are asked for. Flags, lists
 * and the blank-frame count are static, so they carry over from one loop object to the next.
 * onPause and onContinue work as a pair through the paused flag. step and the runFor family call
 * update alone, without the scheduler's render step.
 */
#include "application/ZelLoop.h"

#include "application/LoopApplication.h"
#include "application/LoopServices.h"
#include "foundation/Log.h"
#include "layout/Language.h"
#include "loop/HighLevelScheduler.h"
#include "loop/State.h"
#include "loop/StatesMachine.h"
#include "platform/EndSignals.h"
#include "platform/Preferences.h"
#include "platform/SoundHandler.h"
#include "platform/System.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "render/Canvas.h"
#include "render/ImageHandler.h"
#include "render/ImageMerger.h"
#include "render/RasterHandler.h"
#include "render/StatesCache.h"
#include "widgets/FontHandler.h"

namespace zel {

LoopApplication* ZelLoop::application = nullptr;
LoopServices* ZelLoop::services = nullptr;
std::vector<UpdateObject*> ZelLoop::objects;
std::vector<UpdateObject*> ZelLoop::extraObjects;
std::vector<UpdateObject*> ZelLoop::menuHandlers;
// Updates that still do nothing but clear the screen. A restart does not refill the count.
int ZelLoop::blankFrames = 5;
bool ZelLoop::quitRequested = false;
bool ZelLoop::restartRequested = false;
bool ZelLoop::paused = false;
// Set once the application has initialized. It lets shouldQuit tell a window that stopped drawing,
// which ends the run, from a loop that had no window to begin with.
bool ZelLoop::drawsInWindow = false;

namespace {

ZelLoop::ApplicationFactory applicationFactory = nullptr;

// Paused at start-up and never read: the buffer swap paces the loop.
Timer& loopTimer()
{
    static Timer timer;
    return timer;
}

// The main window opened and has its canvas.
bool windowCanDraw()
{
    const Window* window = Window::getWindow(0);
    return window != nullptr && window->getCanvas() != nullptr;
}

Canvas* currentCanvas()
{
    Window* window = Window::getCurrent();
    return window ? window->getCanvas() : nullptr;
}

void clearToBlack()
{
    if (Canvas* canvas = currentCanvas())
        canvas->fillOpaque(0);
}

// Clears each slot before its object is deleted, so a destructor that looks at the list finds null
// and not a dying object. Kept slots stay null, and the next release skips them.
void releaseList(std::vector<UpdateObject*>& list, bool keepEntries)
{
    for (UpdateObject*& entry : list) {
        if (entry == nullptr)
            continue;
        UpdateObject* object = entry;
        entry = nullptr;
        // A task left behind would run a deleted object in the next frame.
        HighLevelScheduler::getInstance()->removeTasks(object);
        delete object;
    }
    if (!keepEntries)
        list.clear();
}

void log(const String& message)
{
    Log::log("ZelLoop", message, 5);
}

} // namespace

ZelLoop::ZelLoop()
{
    updateTag = 0;
    Canvas::install();
    StatesMachine::setQuitHandler(&ZelLoop::quit);
    HighLevelScheduler::setScreenClear(&clearToBlack);
    application = applicationFactory ? applicationFactory() : nullptr;
    // Advertising starts before the application's initialize and ends after the application is
    // deleted.
    if (services)
        services->createAdvertising();
    loopTimer().pause();
    if (application)
        application->initialize();
    // A start that asked for a window and got none (the window said why)
    // loads nothing more, and the run ends before its first frame.
    drawsInWindow = Window::getWindow(0) != nullptr;
    if (drawsInWindow && !windowCanDraw())
        return;
    // Texts come before the hooks and the menus, which may already use them.
    loadLanguage();
    if (application) {
        for (int hook = 1; hook <= 4; ++hook)
            application->startupHook(hook);
        application->loadMenus();
        application->onActivate();
    }
}

// The order matters: unloadMenus deletes the registered objects while the image, font, raster and
// sound handlers still have their contents, and the application object goes after those handlers
// are emptied.
ZelLoop::~ZelLoop()
{
    if (application) {
        application->onQuit();
        application->shutdownHook();
        application->deinitialize();
        application->unloadMenus();
    }
    ImageHandler::getInstance()->unloadAll();
    FontHandler::unloadAll();
    RasterHandler::unloadAll();
    SoundHandler::clearAll();
    StatesMachine::getInstance()->reset();
    delete application;
    application = nullptr;
    if (services)
        services->deleteAdvertising();
}

void ZelLoop::loadLanguage()
{
    // A missing file leaves the table as it was; the language module says so.
    // Texts the system language lacks stay English.
    Language::readLanguage("en");
    Language::readLanguage(System::getLanguage());
    if (application)
        application->onLanguageLoaded();
}

bool ZelLoop::run()
{
    while (!shouldQuit()) {
        HighLevelScheduler::getInstance()->renderFrame();
        update();
    }
    if (const int number = EndSignals::received())
        log(String("Ending on ") + EndSignals::name(number));
    if (application)
        application->onQuit();
    // Cleared before answering, or the first shouldQuit of the next loop object would end it at
    // once.
    if (restartRequested) {
        restartRequested = false;
        return true;
    }
    return false;
}

void ZelLoop::update()
{
    Preferences::poll();
    // Starting from 5, the first five updates clear to black and return, so the state machine gets
    // its first turn in the sixth.
    if (blankFrames > 0) {
        --blankFrames;
        clearToBlack();
        return;
    }
    if (StatesMachine::getCurrentState() == nullptr) {
        const String first = application ? application->getFirstState() : String("blackScreen");
        // A name that yields no state changes nothing, and the next update asks again while there
        // is still no current state.
        if (State* state = StatesMachine::getState(first))
            StatesMachine::changeState(state, false);
    }
    UpdateObject* machine = StatesMachine::getInstance();
    machine->update();
}

bool ZelLoop::shouldQuit()
{
    if (Window* window = Window::getWindow(0)) {
        if (window->isCloseRequested())
            return true;
    }
    if (drawsInWindow && !windowCanDraw())
        return true;
    return restartRequested || quitRequested || EndSignals::received() != 0;
}

void ZelLoop::quit()
{
    quitRequested = true;
}

void ZelLoop::requestRestart()
{
    restartRequested = true;
}

UpdateObject* ZelLoop::registerMenuHandler(UpdateObject* handler)
{
    menuHandlers.push_back(handler);
    return handler;
}

UpdateObject* ZelLoop::registerObject(UpdateObject* object)
{
    objects.push_back(object);
    return object;
}

UpdateObject* ZelLoop::registerExtraObject(UpdateObject* object)
{
    extraObjects.push_back(object);
    return object;
}

void ZelLoop::releaseObjects()
{
    releaseList(objects, false);
    releaseList(extraObjects, false);
    // The menu handler list keeps its (now null) entries.
    releaseList(menuHandlers, true);
}

void ZelLoop::onPause()
{
    // A repeated pause stops here, so the hooks and the unloading run once until onContinue clears
    // the flag.
    if (application == nullptr || paused)
        return;
    log("onPause started");
    paused = true;
    application->onPause();
    if (services)
        services->pauseAdvertising();
    if (State* state = StatesMachine::getCurrentState())
        state->onPause();
    SoundHandler::pauseAll();
    // Bitmaps go after the application, the services and the current state have had their pause
    // calls, which may still use them.
    ImageHandler::getInstance()->unloadAllBitmaps();
    ImageMerger::clearAll();
    log("onPause finished");
}

void ZelLoop::onContinue(bool restoreBitmaps)
{
    log("onContinue called");
    if (application == nullptr || !paused)
        return;
    Canvas* canvas = currentCanvas();
    // The canvas found here serves the last steps too, so without one both the clearing and the
    // reset are skipped.
    if (canvas) {
        canvas->fillOpaque(0);
        canvas->clear();
    }
    // Comes before any continue hook, so that the state and the application find their bitmaps
    // again.
    if (restoreBitmaps)
        ImageHandler::getInstance()->restoreBitmaps();
    paused = false;
    if (State* state = StatesMachine::getCurrentState()) {
        StatesMachine::onContinue();
        state->onContinue();
        System::onContinue(0);
    }
    SoundHandler::resumeAll();
    application->onActivate();
    application->onContinue();
    if (services) {
        services->continueAdvertising();
        services->continueSync();
    }
    StatesMachine::onContinue();
    StatesCache::resetAll();
    if (canvas) {
        canvas->reset();
        canvas->reapplyMode();
    }
    log("onContinue finished");
}

// False means that neither the render step nor update ran, so the blank-frame count stands still
// too.
bool ZelLoop::runOneFrame()
{
    // The desktop is never suspended, so only the pause and advertising hold a frame back.
    if (paused || (services && services->isFrameHeldBack()))
        return false;
    HighLevelScheduler::getInstance()->renderFrame();
    update();
    return true;
}

bool ZelLoop::step()
{
    update();
    return StatesMachine::isFinished();
}

// The time is tested after the update, so even 0 seconds gives one update. It stops as soon as the
// machine is finished.
bool ZelLoop::runFor(float seconds)
{
    const Timer timer;
    bool finished = false;
    do {
        update();
        finished = StatesMachine::isFinished();
    } while (!shouldQuit() && timer.getSeconds() < seconds && !finished);
    return finished;
}

// Unlike runFor, goes on updating after the machine is finished until the time is up, and
// remembers that it was finished at some point.
bool ZelLoop::runForWhole(float seconds)
{
    const Timer timer;
    bool finished = false;
    do {
        update();
        finished = StatesMachine::isFinished() || finished;
    } while (!shouldQuit() && timer.getSeconds() < seconds);
    return finished;
}

// A quit answers true as well, so the result does not prove that the machine finished.
bool ZelLoop::runUntilDone(float)
{
    for (;;) {
        update();
        if (shouldQuit() || StatesMachine::isFinished())
            return true;
    }
}

// Read by the constructor, so a factory set later counts from the next loop object on.
void ZelLoop::setApplicationFactory(ApplicationFactory factory)
{
    applicationFactory = factory;
}

LoopApplication* ZelLoop::getApplication()
{
    return application;
}

void ZelLoop::setServices(LoopServices* loopServices)
{
    services = loopServices;
}

int ZelLoop::getBlankFrames()
{
    return blankFrames;
}

bool ZelLoop::isPaused()
{
    return paused;
}

// Touches neither the registered objects nor the application and the services.
void ZelLoop::resetForTests()
{
    blankFrames = 5;
    quitRequested = false;
    restartRequested = false;
    paused = false;
    drawsInWindow = false;
}

int runMainLoop(int, int)
{
    for (;;) {
        ZelLoop* loop = new ZelLoop();
        // Tested before run, so a start without a usable window skips the loop but is still shut
        // down by the delete. The second test follows that delete, so the window has to outlive
        // the loop object for the answer to be 0 or for a restart to happen.
        const bool restart = windowCanDraw() && loop->run();
        delete loop;
        if (!windowCanDraw()) {
            Log::log("ZelLoop", "There is no window to draw in: the program ends", 1);
            return 1;
        }
        if (!restart)
            return 0;
    }
}

} // namespace zel
