/*
 * Runs the main loop against a real window on a virtual display and checks what ends up on the
 * screen and how the run ends. The first test steps the loop by hand with a fake clock and reads
 * pixels between drawing and the next swap. The others hand an application factory to runMainLoop
 * and look at its exit code, its messages on stderr and the window left behind. That window
 * travels through the global startUpWindow: the application's initialize sets it and the test
 * deletes it afterwards. States are built before the loop runs, so that the name from
 * getFirstState can be found.
 */
#include "application/ZelLoop.h"

// First: it asks GL for the framebuffer entry points.
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "application/LoopApplication.h"
#include "loop/HighLevelScheduler.h"
#include "loop/LoopTestSupport.h"
#include "loop/State.h"
#include "loop/StatesMachine.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Canvas.h"
#include "render/Draw2DObject.h"

namespace {

using Pixel = testsupport::ScreenReader::Pixel;
using zel::StatesMachine;

// The whole simulated screen in one colour at the state's fade alpha.
class ColourState : public zel::State {
public:
    // The quad receives this while the state is still being built, which works because its
    // constructor stores the pointer and asks nothing of it.
    ColourState(const char* name, float red, float green, float blue)
        : zel::State(name, 1), quad(this, red, green, blue)
    {
        // Zero scroll times leave the fade as the one timed part of a transition, so the picture
        // depends on alpha alone.
        setScrollOutTime(0.0f);
        setScrollInTime(0.0f);
        setFadeTime(1.0f);
    }

    void render() override { zel::Window::getCurrent()->getCanvas()->drawObject(&quad); }
    void update() override {}
    void reset() override {}
    void onFirstEnter() override {}
    void onEnter() override {}
    void onEntered() override {}
    void onLeaving() override {}
    void onLeave() override {}
    void onPause() override {}
    void onContinue() override {}
    void onEvent(zel::Widget*, int) override {}

private:
    class Quad : public zel::Draw2DObject {
    public:
        Quad(zel::State* state, float red, float green, float blue) : state(state), rgb{red, green, blue} {}
        void render() override
        {
            // With texturing on, a bound texture would change the colour, and with blending off
            // the alpha would have no effect on the pixels.
            glDisable(GL_TEXTURE_2D);
            glEnable(GL_BLEND);
            glColor4f(rgb[0], rgb[1], rgb[2], state->getAlpha());
            glBegin(GL_QUADS);
            glVertex2f(0, 0);
            glVertex2f(1024, 0);
            glVertex2f(1024, 768);
            glVertex2f(0, 768);
            glEnd();
        }

    private:
        zel::State* state;
        float rgb[3];
    };
    Quad quad;
};

class RedFirst : public zel::LoopApplication {
public:
    zel::String getFirstState() const override { return "Red"; }
};

zel::LoopApplication* makeRedFirst()
{
    return new RedFirst();
}

// Set by WindowOnly::initialize inside runMainLoop. The run does not delete the window, so each
// test that uses it does so and sets this back to null.
zel::Window* startUpWindow = nullptr;

// The program's start-up without screens: a letterboxed window, no states.
class WindowOnly : public zel::LoopApplication {
public:
    void initialize() override
    {
        startUpWindow = new zel::Window(1024, 768, 32, false);
        startUpWindow->setSimulatedResolution(true, 1024, 768, true);
    }
};

zel::LoopApplication* makeWindowOnly()
{
    return new WindowOnly();
}

// Numbers the applications from 1. The restart test sets it to 0 first, because the number decides
// which application asks for the restart.
int applicationsMade = 0;

// The program's start-up, once per application: the first one's menus ask
// for a restart, and the window of the first start serves the next.
class RestartsOnce : public WindowOnly {
public:
    RestartsOnce() : number(++applicationsMade) {}
    void initialize() override
    {
        // The second application must keep the first one's window: making another would overwrite
        // startUpWindow and lose the pointer the test deletes.
        if (!zel::Window::hasMainWindow())
            WindowOnly::initialize();
    }
    void loadMenus() override
    {
        // Without this check every new application would ask again and runMainLoop would go on
        // restarting.
        if (number == 1)
            zel::ZelLoop::requestRestart();
    }

private:
    int number;
};

zel::LoopApplication* makeRestartsOnce()
{
    return new RestartsOnce();
}

class WindowAndRed : public WindowOnly {
public:
    zel::String getFirstState() const override { return "Red"; }
};

zel::LoopApplication* makeWindowAndRed()
{
    return new WindowAndRed();
}

// A first state that lets the window go once it stands: the window made
// again in a mode no window can have.
class LosesTheWindow : public ColourState {
public:
    // The name has to match WindowAndRed::getFirstState, or the loop would not find this state.
    LosesTheWindow() : ColourState("Red", 1, 0, 0) {}
    void onEntered() override
    {
        ++entries;
        startUpWindow->recreate(1024, 768, 8, false);
    }
    void render() override
    {
        // After the failed recreate the canvas can be null, and ColourState::render would call
        // drawObject through it.
        if (startUpWindow->getCanvas() != nullptr)
            ColourState::render();
    }
    int entries = 0;
};

class ZelLoopScreenTest : public platformtest::XvfbTest {
protected:
    // The scheduler, the state machine, the speeds and the loop's counters outlive a single test,
    // so each one is put back to a known value before a loop is made.
    void SetUp() override
    {
        XvfbTest::SetUp();
        delete zel::HighLevelScheduler::getInstance();
        StatesMachine::getInstance()->reset();
        zel::State::setFadeSpeed(1.0f);
        zel::State::setScrollSpeed(1.0f);
        zel::ZelLoop::resetForTests();
        zel::ZelLoop::setApplicationFactory(&makeRedFirst);
    }
    // The fake clock goes last, so the resets above still run with the time source the test used.
    void TearDown() override
    {
        StatesMachine::getInstance()->reset();
        zel::ZelLoop::setApplicationFactory(nullptr);
        zel::ZelLoop::resetForTests();
        zel::TickSource::set(nullptr);
    }

    // One frame as the loop runs it; the picture it drew stays readable until
    // the next frame's swap.
    static void frame(zel::ZelLoop& loop, std::uint32_t milliseconds)
    {
        // Time moves first, then the states are drawn, then the loop updates them. A state's alpha
        // read after this call is therefore the one the next frame will draw with, not the one on
        // the screen now.
        looptest::advance(milliseconds);
        zel::HighLevelScheduler::getInstance()->renderFrame();
        loop.update();
    }

    // Reads one pixel, (512, 384) at the default size, which the quad covers in full.
    static Pixel middle(int width = 1024, int height = 768)
    {
        return testsupport::ScreenReader(width, height).at(width / 2, height / 2);
    }
};

TEST_F(ZelLoopScreenTest, BlankFramesThenTwoStatesCrossFade)
{
    zel::Window window(1024, 768, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    window.setSimulatedResolution(true, 1024, 768, true);
    // After the window: starting the platform installs SDL's own counter.
    zel::TickSource::set(&looptest::readFakeTicks);
    looptest::fakeTicks() = 10000;
    ColourState red("Red", 1, 0, 0);
    ColourState blue("Blue", 0, 0, 1);
    zel::ZelLoop loop;

    // The buffer starts out white, so a black pixel afterwards must come from the blank frame and
    // not from an untouched buffer.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    frame(loop, 16);
    EXPECT_EQ(middle(), (Pixel{0, 0, 0})) << "a blank frame";

    // Forty frames of 50 ms make 2000 ms of fake time, enough to use up the remaining blank frames
    // and let red finish fading in.
    for (int i = 0; i < 40; ++i)
        frame(loop, 50);
    ASSERT_EQ(StatesMachine::getCurrentState(), &red);
    ASSERT_EQ(StatesMachine::getTransitionPhase(), StatesMachine::PHASE_IDLE);
    frame(loop, 16);
    EXPECT_EQ(middle(), (Pixel{255, 0, 0})) << "before";

    StatesMachine::changeState(&blue, false);
    float alpha = 0.0f;
    // Stops in the middle of the fade. The limit of 40 frames turns a transition that never gets
    // there into a failed assertion instead of an endless loop.
    for (int i = 0; i < 40; ++i) {
        frame(loop, 100);
        alpha = blue.getAlpha();
        if (StatesMachine::getTransitionPhase() == StatesMachine::PHASE_CROSS_FADE && alpha >= 0.45f)
            break;
    }
    ASSERT_EQ(StatesMachine::getTransitionPhase(), StatesMachine::PHASE_CROSS_FADE);
    // Near 0 or 1 the picture would be almost plain red or plain blue and would prove nothing
    // about mixing.
    ASSERT_GT(alpha, 0.3f);
    ASSERT_LT(alpha, 0.7f);
    // The next frame draws red, then blue over it at that alpha.
    zel::HighLevelScheduler::getInstance()->renderFrame();
    const Pixel mixed = middle();
    // Red is opaque and blue lies over it, so red keeps 1 - alpha: at alpha 0.5 both channels
    // would be about 127.5. The tolerance of 2 allows for rounding to 8 bits.
    EXPECT_NEAR(mixed.r, 255.0f * (1.0f - alpha), 2.0f) << mixed;
    EXPECT_EQ(mixed.g, 0);
    EXPECT_NEAR(mixed.b, 255.0f * alpha, 2.0f) << mixed;
    loop.update();

    for (int i = 0; i < 40; ++i)
        frame(loop, 100);
    EXPECT_EQ(StatesMachine::getTransitionPhase(), StatesMachine::PHASE_IDLE);
    EXPECT_EQ(StatesMachine::getPreviousState(), nullptr);
    frame(loop, 16);
    EXPECT_EQ(middle(), (Pixel{0, 0, 255})) << "after";
    window.swapBuffers();
}

// WindowOnly names no first state of its own and none is registered, so once the blank frames are
// used up the start of a state fails and the run ends.
TEST_F(ZelLoopScreenTest, TheEntryPointShowsFiveBlackFramesThenEndsWithZero)
{
    zel::ZelLoop::setApplicationFactory(&makeWindowOnly);
    testing::internal::CaptureStderr();
    const int code = zel::runMainLoop(0, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(startUpWindow, nullptr);
    EXPECT_TRUE(startUpWindow->hasVideoMode());
    // The last frame drawn before the end was a blank one.
    EXPECT_EQ(middle(), (Pixel{0, 0, 0}));
    // Only now, since reading the pixel above needs the window's GL context.
    delete startUpWindow;
    startUpWindow = nullptr;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(zel::ZelLoop::getBlankFrames(), 0);
    const std::string last = "Unknown state and no default state set\n";
    // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(said.size(), last.size());
    EXPECT_EQ(said.substr(said.size() - last.size()), last) << said;
    EXPECT_EQ(looptest::countOf(said, "Requested state blackScreen is unknown"), 1) << said;
}

TEST_F(ZelLoopScreenTest, ARestartRunsANewApplicationInTheSameWindowAndEndsWithZero)
{
    applicationsMade = 0;
    zel::ZelLoop::setApplicationFactory(&makeRestartsOnce);
    testing::internal::CaptureStderr();
    const int code = zel::runMainLoop(0, 0);
    testing::internal::GetCapturedStderr();
    delete startUpWindow;
    startUpWindow = nullptr;
    EXPECT_EQ(code, 0);
    // Exactly two: the first application asked for a restart, the second ran to its normal end
    // without asking again.
    EXPECT_EQ(applicationsMade, 2);
}

// A window that can no longer draw ends the run at the next frame: the loop
// never runs on without it, and the program ends with 1.
TEST_F(ZelLoopScreenTest, AWindowThatStopsDrawingEndsTheRunWithOne)
{
    LosesTheWindow red;
    zel::ZelLoop::setApplicationFactory(&makeWindowAndRed);
    testing::internal::CaptureStderr();
    const int code = zel::runMainLoop(0, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(startUpWindow, nullptr);
    EXPECT_FALSE(startUpWindow->hasVideoMode());
    delete startUpWindow;
    startUpWindow = nullptr;
    EXPECT_EQ(code, 1);
    // One entry shows that the state really started, so the run ended because of the lost window
    // and not before it.
    EXPECT_EQ(red.entries, 1) << said;
    EXPECT_EQ(looptest::countOf(said, "[ZelLoop] There is no window to draw in: the program ends\n"), 1) << said;
}

} // namespace
