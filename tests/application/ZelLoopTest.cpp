/*
 * Checks the main loop's life cycle without drawing: start-up, blank frames, first state, pause,
 * restart, quit and shutdown. Trace versions of the application, the services, the states and the
 * owned objects write into one shared journal, so a single comparison proves the order of calls
 * across them. Constructing a ZelLoop runs the start-up and destroying it runs the shutdown, which
 * is why several tests put the loop in an inner scope. Quit and restart requests and the blank
 * frame counter are static and outlast a loop object, so the fixture resets them around each test.
 */
#include "application/ZelLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "application/LoopApplication.h"
#include "application/LoopServices.h"
#include "loop/HighLevelScheduler.h"
#include "loop/LoopTestSupport.h"
#include "loop/StatesMachine.h"
#include "platform/Platform.h"
#include "platform/TestSupport.h"
#include "platform/Window.h"
#include "render/RasterHandler.h"
#include "support/ScopedEnv.h"
#include "widgets/FontHandler.h"

namespace {

using looptest::LoopTest;
using looptest::TraceState;
using zel::StatesMachine;
using zel::ZelLoop;

// Shared by everything that traces. Tests clear it just before the part they check, so that
// earlier entries do not count.
std::vector<std::string> journal;
// Gives each application its number, so the journal tells app1 from the app2 that a restart makes.
// SetUp sets it to 0.
int applicationsMade = 0;
// Read when the loop asks for it and not at construction, so a test can still change it after the
// loop has been made.
const char* firstStateName = "First";
// Set by a test to make the first application ask for a restart at start-up.
bool restartFromFirstApplication = false;
// Set by a test to make every application's start open a window.
bool openWindowAtStart = false;
// Registered again by every application's menu loading, as menus do.
zel::State* menuState = nullptr;

// Writes every hook into the journal.
class TraceApplication : public zel::LoopApplication {
public:
    TraceApplication() : number(++applicationsMade) {}
    // Shows when the loop deletes the application, which has to come after the application's last
    // hook.
    ~TraceApplication() override { note("deleted"); }

    void initialize() override
    {
        note("initialize");
        // Never deleted: the test that asks for it runs in a child process.
        if (openWindowAtStart)
            new zel::Window(1024, 768, 32, false);
    }
    void startupHook(int hook) override { note("startupHook " + std::to_string(hook)); }
    void onLanguageLoaded() override { note("onLanguageLoaded"); }
    void loadMenus() override
    {
        note("loadMenus");
        // A shutdown empties the state machine, so without this the application made after a
        // restart could not find its first state.
        if (menuState)
            StatesMachine::getInstance()->registerState(menuState);
        if (restartFromFirstApplication && number == 1)
            ZelLoop::requestRestart();
    }
    void onActivate() override { note("onActivate"); }
    void onPause() override { note("onPause"); }
    void onContinue() override { note("onContinue"); }
    void onQuit() override { note("onQuit"); }
    void shutdownHook() override { note("shutdownHook"); }
    void deinitialize() override { note("deinitialize"); }
    void unloadMenus() override
    {
        note("unloadMenus");
        // The override only adds a journal line; the base class still has to do its own unloading.
        zel::LoopApplication::unloadMenus();
    }
    zel::String getFirstState() const override { return firstStateName; }

private:
    void note(const std::string& what) { journal.push_back("app" + std::to_string(number) + " " + what); }
    int number;
};

zel::LoopApplication* makeTraceApplication()
{
    return new TraceApplication();
}

// Lives on the test's stack while the loop keeps a plain pointer to it. It must be declared before
// the loop, because the loop's destructor still calls deleteAdvertising.
class TraceServices : public zel::LoopServices {
public:
    void createAdvertising() override { journal.push_back("createAdvertising"); }
    void deleteAdvertising() override { journal.push_back("deleteAdvertising"); }
    bool isFrameHeldBack() override { return heldBack; }
    void pauseAdvertising() override { journal.push_back("pauseAdvertising"); }
    void continueAdvertising() override { journal.push_back("continueAdvertising"); }
    void continueSync() override { journal.push_back("continueSync"); }
    // While true, runOneFrame returns false and runs no frame. The query itself is not written to
    // the journal.
    bool heldBack = false;
};

// An owned object that says when it goes.
class Owned : public zel::UpdateObject {
public:
    // Inside the initializer, name is the parameter, which is moved into the member of the same
    // name.
    explicit Owned(std::string name) : name(std::move(name)) {}
    ~Owned() override { journal.push_back(name + " deleted"); }
    // A task left in the scheduler after the object's release would come through here.
    void update() override { journal.push_back(name + " update"); }
    std::string name;
};

class ZelLoopTest : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        ZelLoop::resetForTests();
        ZelLoop::setApplicationFactory(&makeTraceApplication);
        ZelLoop::setServices(nullptr);
        // Cleared after the resets, so that nothing they write shows up in a test.
        journal.clear();
        applicationsMade = 0;
        firstStateName = "First";
        restartFromFirstApplication = false;
        openWindowAtStart = false;
        menuState = nullptr;
    }
    void TearDown() override
    {
        ZelLoop::setApplicationFactory(nullptr);
        // A test's services are gone from the stack by now, so the loop must forget them before
        // anything can call them.
        ZelLoop::setServices(nullptr);
        ZelLoop::resetForTests();
        LoopTest::TearDown();
    }

    std::vector<std::string> journalWithout(const std::string& part) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : journal)
            if (line.find(part) == std::string::npos)
                lines.push_back(line);
        return lines;
    }
};

// Advertising frames the application's life: it is created before initialize and deleted after the
// application itself.
TEST_F(ZelLoopTest, StartUpAndShutdownCallTheApplicationAndServicesInOrder)
{
    TraceServices services;
    // Has to come before the loop is made, since createAdvertising is the first call of the
    // start-up.
    ZelLoop::setServices(&services);
    {
        ZelLoop loop;
        EXPECT_EQ(ZelLoop::getApplication() != nullptr, true);
        const std::vector<std::string> startUp = {
            "createAdvertising", "app1 initialize",    "app1 onLanguageLoaded", "app1 startupHook 1",
            "app1 startupHook 2", "app1 startupHook 3", "app1 startupHook 4",   "app1 loadMenus",
            "app1 onActivate",
        };
        EXPECT_EQ(journal, startUp);
        // Leaves just the shutdown, which runs at the closing brace, for the second comparison.
        journal.clear();
    }
    const std::vector<std::string> shutdown = {
        "app1 onQuit", "app1 shutdownHook", "app1 deinitialize", "app1 unloadMenus", "app1 deleted",
        "deleteAdvertising",
    };
    EXPECT_EQ(journal, shutdown);
    EXPECT_EQ(ZelLoop::getApplication(), nullptr);
}

// Puts one entry into each registry and makes a state current, then lets the loop go. Without the
// entries the checks for emptiness would pass even if the shutdown cleared nothing.
TEST_F(ZelLoopTest, ShutdownEmptiesTheRegistriesAndTheStateMachine)
{
    TraceState first("First", 0, nullptr);
    {
        ZelLoop loop;
        zel::RasterHandler::addRaster("overlay", 1024, 768, 1280, 1024, 1);
        testing::internal::CaptureStderr();
        // Even this request leaves an entry, as the count of 1 below confirms. The capture keeps
        // its message out of the test output.
        zel::FontHandler::getFont("NoSuchFont.fnt");
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(zel::FontHandler::getFontCount(), 1);
        StatesMachine::changeState(&first, false);
    }
    EXPECT_EQ(zel::RasterHandler::getRaster("overlay"), nullptr);
    EXPECT_EQ(zel::FontHandler::getFontCount(), 0);
    EXPECT_EQ(StatesMachine::getCurrentState(), nullptr);
    EXPECT_EQ(StatesMachine::getState("First"), nullptr);
    // Calls still waiting for a state must go too, or they would reach it after the shutdown.
    EXPECT_EQ(StatesMachine::getStateCallCount(), 0);
}

TEST_F(ZelLoopTest, FiveBlankFramesThenTheFirstStateStarts)
{
    TraceState first("First", 0, &journal);
    ZelLoop loop;
    // Drops the application's start-up entries, so what follows can only come from the frames.
    journal.clear();
    for (int frame = 1; frame <= 5; ++frame) {
        loop.update();
        EXPECT_EQ(StatesMachine::getCurrentState(), nullptr) << "frame " << frame;
        // Not even a queued call may exist during a blank frame. The counter goes from 5 to 0 over
        // these updates.
        EXPECT_EQ(StatesMachine::getStateCallCount(), 0) << "frame " << frame;
    }
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(ZelLoop::getBlankFrames(), 0);

    // The sixth frame starts the state and delivers its first call.
    loop.update();
    EXPECT_EQ(StatesMachine::getCurrentState(), &first);
    EXPECT_EQ(journal, std::vector<std::string>{"First onFirstEnter"});
    EXPECT_FALSE(ZelLoop::shouldQuit());
}

TEST_F(ZelLoopTest, AStateAlreadyCurrentIsKept)
{
    TraceState first("First", 0, nullptr);
    TraceState other("Other", 0, nullptr);
    ZelLoop loop;
    // Made current while blank frames are still to come. When they are over, the loop finds a
    // current state and does not switch to First; ten updates go well past the sixth, where that
    // would happen.
    StatesMachine::changeState(&other, false);
    for (int frame = 0; frame < 10; ++frame)
        loop.update();
    EXPECT_EQ(StatesMachine::getCurrentState(), &other);
}

TEST_F(ZelLoopTest, NoFirstStateEndsTheRunCleanly)
{
    // No state is registered under this name, so the first start after the blank frames fails and
    // asks to quit.
    firstStateName = "blackScreen";
    {
        testing::internal::CaptureStderr();
        ZelLoop loop;
        // False means that no restart is wanted.
        EXPECT_FALSE(loop.run());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Requested state blackScreen is unknown"), std::string::npos) << said;
        EXPECT_EQ(looptest::countOf(said, "Unknown state and no default state set"), 1) << said;
        EXPECT_TRUE(ZelLoop::shouldQuit());
        // The journal is printed into one string so that countOf can count in it. At this point
        // only the end of the run has told the application.
        EXPECT_EQ(looptest::countOf(::testing::PrintToString(journal), "onQuit"), 1);
    }
    // The run's end and the destructor both tell the application.
    EXPECT_EQ(looptest::countOf(::testing::PrintToString(journal), "onQuit"), 2);
}

TEST_F(ZelLoopTest, AQuitRequestIsNeverCleared)
{
    // Asked for before the loop exists: the request is static and the constructor must not clear
    // it.
    ZelLoop::quit();
    ZelLoop loop;
    loop.update(); // a blank frame
    EXPECT_FALSE(loop.run());
    // The single update took the counter from 5 to 4, and any frame inside run would have lowered
    // it further.
    EXPECT_EQ(ZelLoop::getBlankFrames(), 4) << "the run must end before its first frame";
    // A second run ends at once as well, unlike after a restart request, which run clears.
    EXPECT_FALSE(loop.run());
    EXPECT_TRUE(ZelLoop::shouldQuit());
}

// The entry point runs no frame without a window to draw in, and ends with 1:
// after an application's start that made none, and after one whose window did
// not open, which loads nothing more (the window says why).
TEST_F(ZelLoopTest, WithoutAWindowTheEntryPointRunsNoFrameAndEndsWithOne)
{
    TraceState first("First", 0, &journal);
    // The first state is registered and writes to the same journal, so a frame that started it
    // would add a line and break the comparison.
    menuState = &first;
    const std::vector<std::string> shutdown = {
        "app1 onQuit", "app1 shutdownHook", "app1 deinitialize", "app1 unloadMenus", "app1 deleted",
    };
    std::vector<std::string> noWindow = {
        "app1 initialize",   "app1 onLanguageLoaded", "app1 startupHook 1", "app1 startupHook 2",
        "app1 startupHook 3", "app1 startupHook 4",   "app1 loadMenus",     "app1 onActivate",
    };
    noWindow.insert(noWindow.end(), shutdown.begin(), shutdown.end());
    // The start-up stops right after initialize, but the whole shutdown still follows.
    std::vector<std::string> failedWindow = {"app1 initialize"};
    failedWindow.insert(failedWindow.end(), shutdown.begin(), shutdown.end());
    // Holds the calls expected in the journal and the texts that must appear somewhere on stderr.
    struct Case {
        const char* name;
        bool openWindow;
        std::vector<std::string> journal;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"no window made", false, noWindow, {}},
        {"the window did not open", true, failedWindow, {"SDL_SetVideoMode failed\n", "No window could be opened: "}},
    };
    // The window is made in a child, so SDL must not run here: the two would
    // share its connection to the display.
    zel::Platform::destroy();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The child hands its findings back as text, because a failed expectation inside it would
        // not count in this process. An empty string means success.
        const std::string result = platformtest::inChild([&c] {
            openWindowAtStart = c.openWindow;
            // SDL has no driver of this name, so opening a window must fail whatever display is
            // present.
            const testsupport::ScopedEnv driver("SDL_VIDEODRIVER", "none-such");
            journal.clear();
            testing::internal::CaptureStderr();
            const int code = zel::runMainLoop(0, 0);
            const std::string said = testing::internal::GetCapturedStderr();
            std::string problems;
            if (code != 1)
                problems += "ended with " + std::to_string(code) + "; ";
            if (journal != c.journal)
                problems += "journal " + ::testing::PrintToString(journal) + "; ";
            if (looptest::countOf(said, "[ZelLoop] There is no window to draw in: the program ends\n") != 1)
                problems += "the end not said once; ";
            for (const std::string& text : c.said)
                if (said.find(text) == std::string::npos)
                    problems += "no \"" + text + "\"; ";
            // The captured output is added only when something went wrong, to keep success an
            // empty string.
            return problems.empty() ? problems : problems + "in:\n" + said;
        });
        EXPECT_EQ(result, "");
    }
}

TEST_F(ZelLoopTest, AfterARestartTheFirstStateStartsInTheFirstFrame)
{
    TraceState first("First", 0, nullptr);
    menuState = &first;
    {
        ZelLoop loop;
        // Five blank frames, and a sixth that starts the state.
        for (int frame = 0; frame < 6; ++frame)
            loop.update();
        EXPECT_EQ(StatesMachine::getCurrentState(), &first);
        ZelLoop::requestRestart();
        // True tells the caller to make a new loop. The old one shuts down at the closing brace,
        // which empties the state machine.
        EXPECT_TRUE(loop.run());
    }
    EXPECT_EQ(StatesMachine::getCurrentState(), nullptr);
    // Makes the second application, whose loadMenus registers First again.
    ZelLoop loop;
    // One update is enough, since the blank frame counter stayed at 0 and is not filled again by a
    // new loop.
    loop.update();
    EXPECT_EQ(StatesMachine::getCurrentState(), &first);
}

// A restart request also counts as a reason to quit until run has reported it. Clearing it there
// lets the next loop start without an old request ending it.
TEST_F(ZelLoopTest, RestartRequestIsReportedOnceAndCleared)
{
    ZelLoop loop;
    ZelLoop::requestRestart();
    EXPECT_TRUE(ZelLoop::shouldQuit());
    EXPECT_TRUE(loop.run());
    EXPECT_FALSE(ZelLoop::shouldQuit());
}

// The objects are registered as screen, object, extra but deleted as object, extra, screen, so the
// order comes from the lists and not from the registration.
TEST_F(ZelLoopTest, ReleaseDeletesEachListInOrderOnceAndDropsTheirTasks)
{
    ZelLoop loop;
    auto* screen = new Owned("screen");
    auto* object = new Owned("object");
    auto* extra = new Owned("extra");
    EXPECT_EQ(ZelLoop::registerMenuHandler(screen), screen);
    EXPECT_EQ(ZelLoop::registerObject(object), object);
    // A null is accepted and leaves no trace in the release below.
    ZelLoop::registerObject(nullptr);
    EXPECT_EQ(ZelLoop::registerExtraObject(extra), extra);
    // Gives the scheduler a pointer to the screen, which the release has to take out again before
    // the object is gone.
    scheduler()->addTask(screen, nullptr);
    scheduler()->setTaskPriority(screen, 1);
    journal.clear();
    ZelLoop::releaseObjects();
    // The second call must find empty lists; deleting again would repeat the journal lines at
    // best.
    ZelLoop::releaseObjects();
    const std::vector<std::string> expected = {"object deleted", "extra deleted", "screen deleted"};
    EXPECT_EQ(journal, expected);
    // A pass after the release must not run the deleted screen.
    journal.clear();
    scheduler()->runTasks();
    EXPECT_TRUE(journal.empty());
}

TEST_F(ZelLoopTest, PauseAndContinueRunOnceEach)
{
    TraceServices services;
    ZelLoop::setServices(&services);
    TraceState first("First", 0, &journal);
    ZelLoop loop;
    StatesMachine::changeState(&first, false);
    journal.clear();
    testing::internal::CaptureStderr();
    // The loop is not paused yet, so this call reports itself on stderr and does nothing else.
    ZelLoop::onContinue(true);
    ZelLoop::onPause();
    // Already paused, so no hook runs a second time.
    ZelLoop::onPause();
    ZelLoop::onContinue(true);
    const std::string said = testing::internal::GetCapturedStderr();
    // Pausing goes from the application through advertising to the state. Continuing starts with
    // the state and ends with the services.
    const std::vector<std::string> expected = {
        "app1 onPause",    "pauseAdvertising", "First onPause",       "First onContinue",
        "app1 onActivate", "app1 onContinue",  "continueAdvertising", "continueSync",
    };
    EXPECT_EQ(journal, expected);
    // Both calls are announced, but only the one that ended a real pause says finished.
    EXPECT_EQ(looptest::countOf(said, "onContinue called"), 2) << said;
    EXPECT_EQ(looptest::countOf(said, "onPause started"), 1) << said;
    EXPECT_EQ(looptest::countOf(said, "onContinue finished"), 1) << said;
    EXPECT_FALSE(ZelLoop::isPaused());
}

TEST_F(ZelLoopTest, RunForOperationsDriveUpdatesOnly)
{
    ZelLoop loop;
    // Even a time of zero runs one update, which lowers the counter from 5 to 4.
    EXPECT_FALSE(loop.runFor(0.0f));
    EXPECT_EQ(ZelLoop::getBlankFrames(), 4);
    EXPECT_FALSE(loop.step());
    EXPECT_EQ(ZelLoop::getBlankFrames(), 3);

    // The clock does not move, so only the quit ends these.
    firstStateName = "Missing";
    // The three blank frames left run out, then starting the state Missing fails and asks to quit.
    // With a clock that stands still, nothing else could end this call.
    EXPECT_FALSE(loop.runForWhole(1.0f));
    EXPECT_TRUE(ZelLoop::shouldQuit());
    EXPECT_TRUE(loop.runUntilDone(0.0f));
}

// Of the three calls to runOneFrame only the last may run a frame, so the counter stays at 5
// through the first two and ends at 4.
TEST_F(ZelLoopTest, OneFrameIsHeldBackWhilePausedOrByAdvertising)
{
    TraceServices services;
    ZelLoop::setServices(&services);
    ZelLoop loop;
    services.heldBack = true;
    EXPECT_FALSE(loop.runOneFrame());
    EXPECT_EQ(ZelLoop::getBlankFrames(), 5);
    services.heldBack = false;
    ZelLoop::onPause();
    EXPECT_FALSE(loop.runOneFrame());
    ZelLoop::onContinue(false);
    EXPECT_TRUE(loop.runOneFrame());
    EXPECT_EQ(ZelLoop::getBlankFrames(), 4);
}

} // namespace
