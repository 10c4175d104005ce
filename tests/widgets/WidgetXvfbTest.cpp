/*
 * Checks widgets end to end in a real window on an X server: injected pointer and key input goes
 * in, widget flags, a log line and pixels read from the screen come out. Each test makes a window,
 * then a state that owns its widgets, then the loop, and lets settle() pass the opening fade.
 * After that it alternates one injected action with framesUntil(), because the input arrives some
 * frames later. The state's constructor name must match the one the application factory returns,
 * since the first state is chosen by name.
 */
#include "widgets/Widget.h"
// First: it asks GL for the framebuffer entry points.
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/LoopApplication.h"
#include "application/ZelLoop.h"
#include "foundation/Log.h"
#include "loop/HighLevelScheduler.h"
#include "loop/State.h"
#include "loop/StatesMachine.h"
#include "platform/Keyboard.h"
#include "platform/Mouse.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Canvas.h"
#include "render/ImageHandler.h"
#include "support/BmpWriter.h"
#include "support/ScratchFolder.h"
#include "widgets/FontHandler.h"
#include "widgets/TextInput.h"

namespace {

using Pixel = testsupport::ScreenReader::Pixel;

// A 128 x 32 BMP of one colour (blue 200, green 160, red 120) with its index.
std::string writeButtonBitmap(const std::string& folder)
{
    // The button size, the bitmap size and dims all say 128 x 32, and image= is the name
    // ButtonsState asks for, so these change together.
    const std::string bitmap = folder + "/button.bmp";
    testsupport::writeBmp24(bitmap, 128, 32, [](int, int) { return testsupport::Bgr{200, 160, 120}; });
    std::FILE* out = std::fopen((folder + "/button.idx").c_str(), "wb");
    std::fputs("image=xvfbButton\ndims=0 0 128 32\n", out);
    std::fclose(out);
    return bitmap;
}

// Four labelled buttons, updated and drawn as a menu does; the down look is tinted red.
class ButtonsState : public zel::State {
public:
    // The tops lie at y 200, 300, 400 and 500, and the names run from menuButton1 to menuButton4.
    // The pointer test relies on both.
    ButtonsState() : zel::State("Buttons", 0)
    {
        zel::Font* font = zel::FontHandler::getFont((std::string(ZEL_SOURCE_DIR) + "/data/Fonts/DejaVuSans-18.fnt").c_str());
        for (int i = 0; i < 4; ++i) {
            auto widget = std::make_unique<zel::Widget>(448, 200 + i * 100, 128, 32, font,
                                                        zel::String("Button ") + (i + 1), 0xFF000000u, nullptr);
            widget->setName(zel::String("menuButton") + (i + 1));
            // The tint works per channel: full red keeps the bitmap's 120, while zero green and
            // blue remove 160 and 200. That gives the 120, 0, 0 expected of a pressed button.
            widget->setDownImageColorARGB(0xFFFF0000u);
            // Both looks share one image, so the tint alone tells them apart on screen.
            widget->setActiveImage("xvfbButton", -1, false);
            widget->setDownImage("xvfbButton", -1, false);
            widget->setOwnerState(this);
            widgets.push_back(std::move(widget));
        }
    }
    void render() override
    {
        zel::Window::getCurrent()->getCanvas()->fillOpaque(0);
        for (auto& widget : widgets) {
            // The state's alpha is handed on every frame so the buttons fade with it; exact
            // colours can be compared only once the fade is over.
            widget->setAlpha(getAlpha255());
            widget->render();
        }
    }
    void update() override
    {
        for (auto& widget : widgets)
            widget->update();
    }
    void reset() override {}
    void onFirstEnter() override {}
    void onEnter() override {}
    void onEntered() override {}
    void onLeaving() override {}
    void onLeave() override {}
    void onPause() override {}
    void onContinue() override {}
    void onEvent(zel::Widget*, int) override {}

    std::vector<std::unique_ptr<zel::Widget>> widgets;
};

// One text field on black, as a name entry screen has it.
class FieldState : public zel::State {
public:
    // The field covers x 312..711 and y 300..359. The click at 500, 330 and the pixel scan in the
    // key test depend on this box.
    FieldState() : zel::State("Field", 0)
    {
        zel::Font* font = zel::FontHandler::getFont((std::string(ZEL_SOURCE_DIR) + "/data/Fonts/DejaVuSans-32.fnt").c_str());
        field = std::make_unique<zel::TextInput>(312, 300, 400, 60, font, zel::String(""), 0xFFFFFFFFu, nullptr);
        field->setName("nameField");
        field->setOwnerState(this);
    }
    void render() override
    {
        zel::Window::getCurrent()->getCanvas()->fillOpaque(0);
        field->render();
    }
    void update() override { field->update(); }
    void reset() override {}
    void onFirstEnter() override {}
    void onEnter() override {}
    void onEntered() override {}
    void onLeaving() override {}
    void onLeave() override {}
    void onPause() override {}
    void onContinue() override {}
    void onEvent(zel::Widget*, int) override {}

    std::unique_ptr<zel::TextInput> field;
};

// The factory functions take no argument, so the name is part of the type. A template argument of
// this kind must be a named array with static storage, as the two below are; a string literal
// would not compile.
template <const char* Name> class FirstState : public zel::LoopApplication {
public:
    zel::String getFirstState() const override { return Name; }
};

constexpr char buttonsName[] = "Buttons";
constexpr char fieldName[] = "Field";

zel::LoopApplication* makeButtonsFirst()
{
    return new FirstState<buttonsName>();
}

zel::LoopApplication* makeFieldFirst()
{
    return new FirstState<fieldName>();
}

class WidgetXvfbTest : public platformtest::XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        platformtest::Xvfb::holdInput();
        zel::Canvas::install();
        zel::ZelLoop::resetForTests();
        zel::ZelLoop::setApplicationFactory(&makeButtonsFirst);
        ASSERT_FALSE(folder.empty());
    }
    // Undoes settings that outlive a test. The window, state and loop are locals of the test body,
    // so they are already gone when this runs.
    void TearDown() override
    {
        zel::ZelLoop::setApplicationFactory(nullptr);
        zel::ZelLoop::resetForTests();
        zel::ImageHandler::setDefaultImageFlags(0);
    }

    // Frames until the condition holds after one; false after the time limit.
    static bool framesUntil(zel::ZelLoop& loop, zel::State& state, const std::function<bool()>& condition)
    {
        return platformtest::waitUntil([&] {
            frame(loop, state);
            return condition();
        });
    }

    // Past the blank frames and the first state's fade in, on the real clock.
    static void settle(zel::ZelLoop& loop, zel::State& state)
    {
        // The counter rises before the other conditions are looked at, so the eleventh frame is
        // the earliest that can end the wait. A timeout is not reported here; callers assert on
        // the machine's state afterwards.
        int frames = 0;
        framesUntil(loop, state, [&] {
            return ++frames > 10 && zel::StatesMachine::getTransitionPhase() == zel::StatesMachine::PHASE_IDLE &&
                   zel::StatesMachine::getStateCallCount() == 0;
        });
    }

    // One frame, the state's update included; the picture stays readable
    // until the next frame's swap.
    static void frame(zel::ZelLoop& loop, zel::State& state)
    {
        // Drawing comes before the state's update, so a change noticed after one frame is visible
        // only in the next. Hence the extra frame() calls before pixels are read.
        zel::HighLevelScheduler::getInstance()->renderFrame();
        loop.update();
        // Until the switch to the first state has happened another state, or none, is current, and
        // this one must not react to input yet.
        if (zel::StatesMachine::getCurrentState() == &state)
            state.update();
        ::usleep(2000);
    }

    // Must stay above folder, which is initialised from it; members are initialised in the order
    // of declaration.
    testsupport::ScratchFolder scratch;
    std::string folder = scratch.path;
};

// Walks one button through hover, press and release, checking the look on screen for the first two
// and the hit flag and log line for the last.
TEST_F(WidgetXvfbTest, RealPointerPressesAndHitsAButton)
{
    zel::Window window(1024, 768, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    window.setSimulatedResolution(true, 1024, 768, true);
    // The process id keeps the caption distinct, so the lookup by name finds this run's window and
    // not that of a parallel one.
    const std::string caption = "VornButtons" + std::to_string(::getpid());
    window.setCaption(caption.c_str());
    // The program's own image flags: blending, corner colours, scale, rotation, linear filtering.
    zel::ImageHandler::setDefaultImageFlags(0xAF);
    // Loaded ahead of ButtonsState, whose constructor asks for xvfbButton by name.
    zel::ImageHandler::getInstance()->loadBitmap(writeButtonBitmap(folder).c_str(), 2, 1, 1.0f);
    // Declared before the loop, so it exists when the loop starts its first state and is destroyed
    // after the loop.
    ButtonsState buttons;
    zel::ZelLoop loop;
    settle(loop, buttons);
    ASSERT_EQ(zel::StatesMachine::getCurrentState(), &buttons);
    ASSERT_EQ(zel::StatesMachine::getTransitionPhase(), zel::StatesMachine::PHASE_IDLE);
    const std::string windowId = platformtest::windowNamed(caption);
    ASSERT_FALSE(windowId.empty());

    // Button 1 spans x 448..575, y 200..232; a point near its left end
    // shows the image rather than the label.
    ASSERT_EQ(platformtest::xdo("mousemove --window " + windowId + " 455 205"), 0);
    // The press must wait for the move to arrive, or it could land at the old pointer position.
    ASSERT_TRUE(framesUntil(loop, buttons, [] { return zel::Mouse::getX() == 455 && zel::Mouse::getY() == 205; }));
    frame(loop, buttons);
    EXPECT_EQ(testsupport::ScreenReader(1024, 768).at(455, 205), (Pixel{120, 160, 200})) << "active look";

    ASSERT_EQ(platformtest::xdo("mousedown 1"), 0);
    ASSERT_TRUE(framesUntil(loop, buttons, [&] { return buttons.widgets[0]->isPressed(); }));
    frame(loop, buttons);
    EXPECT_EQ(testsupport::ScreenReader(1024, 768).at(455, 205), (Pixel{120, 0, 0})) << "pressed look";
    // Button 2 starts at y 300, so this is the same spot within the button as 455, 205 is in
    // button 1.
    EXPECT_EQ(testsupport::ScreenReader(1024, 768).at(455, 305), (Pixel{120, 160, 200})) << "button 2 untouched";

    // The hit message needs the higher level. Capturing starts just before the release, so output
    // from the earlier steps cannot satisfy the search.
    zel::Log::setDefaultMaxLevel(4);
    testing::internal::CaptureStderr();
    ASSERT_EQ(platformtest::xdo("mouseup 1"), 0);
    // Not asserted, so that on a timeout the capture still ends and the log level is put back;
    // wasHit() is checked right after.
    framesUntil(loop, buttons, [&] { return buttons.widgets[0]->wasHit(); });
    const std::string log = testing::internal::GetCapturedStderr();
    zel::Log::setDefaultMaxLevel(3);
    EXPECT_TRUE(buttons.widgets[0]->wasHit());
    EXPECT_NE(log.find("menuButton1 was hit"), std::string::npos) << log;
    EXPECT_FALSE(buttons.widgets[1]->wasHit());
    window.swapBuffers();
}

TEST_F(WidgetXvfbTest, RealKeysTypeIntoAFocusedField)
{
    // Replaces the factory from SetUp(), and has to do so before the loop is made.
    zel::ZelLoop::setApplicationFactory(&makeFieldFirst);
    zel::Window window(1024, 768, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    window.setSimulatedResolution(true, 1024, 768, true);
    const std::string caption = "VornField" + std::to_string(::getpid());
    window.setCaption(caption.c_str());
    zel::ImageHandler::setDefaultImageFlags(0xAF);
    FieldState typing;
    zel::ZelLoop loop;
    settle(loop, typing);
    ASSERT_EQ(zel::StatesMachine::getCurrentState(), &typing);
    const std::string windowId = platformtest::windowNamed(caption);
    ASSERT_FALSE(windowId.empty());
    // X delivers key events to the window with the input focus, so without this the typed keys
    // would go elsewhere.
    ASSERT_EQ(platformtest::xdo("windowfocus --sync " + windowId), 0);

    // A click on the field gives it the focus; press and release in frames
    // of their own, as a hand clicks.
    ASSERT_EQ(platformtest::xdo("mousemove --window " + windowId + " 500 330"), 0);
    ASSERT_TRUE(framesUntil(loop, typing, [] { return zel::Mouse::getX() == 500 && zel::Mouse::getY() == 330; }));
    ASSERT_EQ(platformtest::xdo("mousedown 1"), 0);
    ASSERT_TRUE(framesUntil(loop, typing, [&] { return typing.field->isPressed(); }));
    ASSERT_EQ(platformtest::xdo("mouseup 1"), 0);
    ASSERT_TRUE(framesUntil(loop, typing, [&] { return typing.field->hasFocus(); }));

    // Each key held over a few frames, as a hand types: the pump keeps the
    // last key only until its release.
    const std::string expected = "ace 1";
    // Pairs the X key name with the code Keyboard reports, here the character's ASCII value. The
    // sequence has to spell the expected text.
    const std::pair<const char*, int> keys[] = {{"a", 97}, {"c", 99}, {"e", 101}, {"space", 32}, {"1", 49}};
    for (const auto& [key, code] : keys) {
        const std::string before = typing.field->getText().c_str();
        ASSERT_EQ(platformtest::xdo(std::string("keydown ") + key), 0);
        // Holds the key until the text changes instead of for a fixed time. A key that has no
        // effect ends in a timeout and shows up in the final comparison.
        framesUntil(loop, typing, [&] { return std::string(typing.field->getText().c_str()) != before; });
        ASSERT_EQ(platformtest::xdo(std::string("keyup ") + key), 0);
        // A plain copy, because lambdas cannot capture structured bindings before C++20.
        const int released = code;
        ASSERT_TRUE(framesUntil(loop, typing, [released] { return !zel::Keyboard::isKeyDown(released); })) << key;
    }
    EXPECT_EQ(std::string(typing.field->getText().c_str()), expected);

    // The text is drawn in white and the blinking cursor shows in yellow
    // within a blink period.
    bool white = false;
    bool yellow = false;
    // Both flags keep their value across frames, so text and cursor need not be seen in the same
    // picture. No pixel can count as both: white needs blue above 200, yellow below 80.
    framesUntil(loop, typing, [&] {
        testsupport::ScreenReader screen(1024, 768);
        for (int y = 300; y < 360; y += 2) {
            for (int x = 312; x < 712; ++x) {
                const Pixel p = screen.at(x, y);
                white = white || (p.r > 200 && p.g > 200 && p.b > 200);
                yellow = yellow || (p.r > 200 && p.g > 200 && p.b < 80);
            }
        }
        return white && yellow;
    });
    EXPECT_TRUE(white) << "typed text";
    EXPECT_TRUE(yellow) << "cursor";
    window.swapBuffers();
}

} // namespace
