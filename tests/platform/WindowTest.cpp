/*
 * Opens SDL windows under an Xvfb display and checks what zel::Window does with size, depth,
 * canvas, pointer and failures. The fixture installs a factory for fake canvases, which note their
 * creation, deletion and calls in one shared record; the tests compare that record, captured
 * stderr and SDL's own state with what they expect. The letterbox arithmetic is also tested by
 * itself, since it needs no window. Every window is destroyed within its test body, before
 * teardown removes the canvas factory and destroys the platform.
 */
#include "platform/Window.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Log.h"
#include "platform/FedEvents.h"
#include "platform/Mouse.h"
#include "platform/TestSupport.h"
#include "platform/FakeCanvas.h"
#include "platform/Keyboard.h"
#include "platform/WindowCanvas.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"
#include "support/LogCapture.h"

namespace {

using platformtest::FakeCanvas;
using platformtest::makeFakeCanvas;
// A reference to the one record that the fake canvases write to, so assigning a fresh CanvasRecord
// in SetUp clears it in place.
platformtest::CanvasRecord& record = platformtest::canvasRecord();

class WindowTest : public platformtest::XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        record = platformtest::CanvasRecord();
        zel::WindowCanvas::setFactory(&makeFakeCanvas);
        zel::Log::setTagMaxLevel("Window", 5);
    }
    void TearDown() override
    {
        zel::WindowCanvas::setFactory(nullptr);
        zel::Window::setReleaseBitmaps(nullptr);
        zel::Platform::destroy();
    }
};

// Expected results for a simulated screen of 1024x768. The scale is the smaller of width / 1024
// and height / 768, and the picture is centred: 1280x1024 gives min(1.25, 1.33) = 1.25, a height
// of 768 * 1.25 = 960 and bars of (1024 - 960) / 2 = 32.
struct LetterboxCase {
    int width;
    int height;
    bool barsAboveAndBelow;
    // False only where the real size has the simulated 4:3 shape, as 800x600 does;
    // barsAboveAndBelow is false there too, so it cannot tell side bars from none.
    bool bordered;
    float scale;
    float left;
    float top;
    // The real size less both bars, so rounding shows here: at 1365 wide the bar of 170.5 becomes
    // 171 and the picture 1365 - 2 * 171 = 1023.
    float pictureWidth;
    float pictureHeight;
};

TEST(WindowLetterbox, FitsTheSimulatedScreenIntoTheRealSize)
{
    const LetterboxCase cases[] = {
        {1024, 768, false, false, 1.0f, 0, 0, 1024, 768},
        {1280, 1024, true, true, 1.25f, 0, 32, 1280, 960},
        {1024, 1024, true, true, 1.0f, 0, 128, 1024, 768},
        {1920, 1080, false, true, 1.40625f, 240, 0, 1440, 1080},
        {800, 600, false, false, 0.78125f, 0, 0, 800, 600},
        // The odd pixel goes to the right bar: the left one is rounded up.
        {1365, 768, false, true, 1.0f, 171, 0, 1023, 768},
        {2048, 1536, false, false, 2.0f, 0, 0, 2048, 1536},
        {512, 768, true, true, 0.5f, 0, 192, 512, 384},
    };
    for (const LetterboxCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const zel::Window::Letterbox box = zel::Window::letterbox(c.width, c.height, 1024, 768);
        EXPECT_EQ(box.barsAboveAndBelow, c.barsAboveAndBelow);
        EXPECT_EQ(box.bordered, c.bordered);
        EXPECT_FLOAT_EQ(box.scale, c.scale);
        EXPECT_FLOAT_EQ(box.left, c.left);
        EXPECT_FLOAT_EQ(box.top, c.top);
        EXPECT_FLOAT_EQ(box.width, c.pictureWidth);
        EXPECT_FLOAT_EQ(box.height, c.pictureHeight);
    }
}

struct LetterboxedWindowCase {
    int width;
    int height;
    std::vector<std::string> log;
    const char* scale;
    const char* offset;
    // The scissor rectangle; whether it is on depends on the clip argument.
    const char* scissorOn;
    const char* scissorOff;
};

// A real window hands its letterbox to its canvas and says which it is.
TEST_F(WindowTest, LetterboxesTheSimulatedScreenIntoTheRealSize)
{
    // The second size logs its arithmetic as well: 240 + 1440 = 1680 is where the picture's right
    // edge lies, though the message calls it what remains.
    const std::vector<LetterboxedWindowCase> cases = {
        {1280, 1024, {"Horizontal black lines, top and bottom black border"}, "scale 1 1.25 1.25", "offset 1 0 32",
         "scissor 1 0 32 1280 960", "scissor 0 0 32 1280 960"},
        {1920, 1080,
         {"Vertical black lines, left and right black border", "height: 1080 ; width: 1920",
          "simulated height: 768 ; simulated width: 1024", "ratioHeight: 1.40625",
          "Offset from left: 240 ; horizontal remains: 1680", "Offset from top: 0 ; vertical remains: 1080"},
         "scale 1 1.40625 1.40625", "offset 1 240 0", "scissor 1 240 0 1440 1080", "scissor 0 240 0 1440 1080"},
    };
    for (const LetterboxedWindowCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        zel::Window window(c.width, c.height, 32, false);
        ASSERT_TRUE(window.hasVideoMode());
        ASSERT_EQ(window.getRealWidth(), c.width);
        ASSERT_EQ(window.getRealHeight(), c.height);
        // The scissor rectangle is handed over in both rounds; only its leading 1 or 0 changes
        // with the argument.
        for (bool clip : {true, false}) {
            SCOPED_TRACE(clip ? "clip" : "no clip");
            record.calls.clear();
            testing::internal::CaptureStderr();
            window.setSimulatedResolution(true, 1024, 768, clip);
            const std::string captured = testing::internal::GetCapturedStderr();
            EXPECT_EQ(testsupport::messagesOf(captured, "Window"), c.log);
            const std::vector<std::string> calls = {c.scale, c.offset, clip ? c.scissorOn : c.scissorOff};
            EXPECT_EQ(record.calls, calls);
            EXPECT_EQ(window.getWidth(), 1024);
            EXPECT_EQ(window.getHeight(), 768);
            EXPECT_EQ(zel::Window::getCurrentWidth(), c.width);
        }
    }
}

struct PointerCase {
    int x;
    int y;
    int simulatedX;
    int simulatedY;
};

TEST_F(WindowTest, PointerIsMappedIntoTheSimulatedScreen)
{
    zel::Window window(1920, 1080, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    window.setSimulatedResolution(true, 1024, 768, true);
    // Each coordinate loses its bar and is divided by the scale 1.40625, then cut towards zero: x
    // 1679 gives 1439 / 1.40625 = 1023.3, so 1023, and x 0 gives -240 / 1.40625 = -170.7, so -170.
    // Positions over the bars are not clamped to the picture.
    const PointerCase cases[] = {
        {240, 0, 0, 0}, {1679, 1079, 1023, 767}, {0, 0, -170, 0}, {960, 540, 512, 384}, {1919, 0, 1193, 0},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        platformtest::pushMotion(c.x, c.y);
        EXPECT_EQ(zel::Mouse::getX(), c.simulatedX);
        EXPECT_EQ(zel::Mouse::getY(), c.simulatedY);
    }
    // Switched off: pixels again, while the canvas keeps its letterbox.
    record.calls.clear();
    window.setSimulatedResolution(false, 1024, 768, true);
    EXPECT_TRUE(record.calls.empty());
    EXPECT_EQ(window.getWidth(), 1920);
    EXPECT_EQ(window.getHeight(), 1080);
    EXPECT_FLOAT_EQ(window.toSimulatedX(17.5f), 17.5f);
    // The corner that read -170 above is 0 again once the mapping is off.
    platformtest::pushMotion(0, 0);
    EXPECT_EQ(zel::Mouse::getX(), 0);
}

TEST_F(WindowTest, OpensTheRequestedGlWindow)
{
    zel::Window window(1024, 768, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    EXPECT_EQ(zel::Window::getWindow(0), &window);
    EXPECT_EQ(zel::Window::getWindow(1), nullptr);
    EXPECT_EQ(zel::Window::getCurrent(), &window);
    EXPECT_TRUE(zel::Window::hasMainWindow());
    EXPECT_EQ(window.getBitsPerPixel(), 32);
    EXPECT_FALSE(window.isFullscreen());
    EXPECT_EQ(record.created, 1);
    EXPECT_NE(window.getWindowCanvas(), nullptr);

    const std::uint32_t flags = window.getVideoFlags();
    // Comparing the masked value with the whole mask demands all three flags; a plain nonzero test
    // would pass with one.
    EXPECT_EQ(flags & (SDL_OPENGL | SDL_DOUBLEBUF | SDL_ASYNCBLIT), SDL_OPENGL | SDL_DOUBLEBUF | SDL_ASYNCBLIT);
    EXPECT_EQ(flags & SDL_FULLSCREEN, 0u);
    EXPECT_EQ(flags & SDL_RESIZABLE, 0u);

    struct Attribute {
        SDL_GLattr attribute;
        int atLeast;
    };
    const Attribute attributes[] = {
        {SDL_GL_RED_SIZE, 8}, {SDL_GL_GREEN_SIZE, 8}, {SDL_GL_BLUE_SIZE, 8},
        {SDL_GL_ALPHA_SIZE, 8}, {SDL_GL_STENCIL_SIZE, 8}, {SDL_GL_DOUBLEBUFFER, 1},
    };
    for (const Attribute& a : attributes) {
        int value = -1;
        ASSERT_EQ(SDL_GL_GetAttribute(a.attribute, &value), 0);
        EXPECT_GE(value, a.atLeast) << "attribute " << a.attribute;
    }

    window.setCaption("Vorn test");
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "Vorn test");

    // The window is on screen and can be swapped; input pumps on the way.
    platformtest::pushButton(true, 1);
    window.swapBuffers();
    window.swapBuffers(7);
    EXPECT_TRUE(zel::Mouse::isButtonDown(1));
}

TEST_F(WindowTest, OnlyTheFirstWindowWithADepthOf16Or32GetsAVideoMode)
{
    {
        // A depth of 24 is refused without registering anything: the real size reads 0 and there
        // is neither a main nor a current window. The block ends this window's life before the
        // next one opens.
        zel::Window deep(640, 480, 24, false);
        EXPECT_FALSE(deep.hasVideoMode());
        EXPECT_EQ(deep.getRealWidth(), 0);
        EXPECT_EQ(deep.getRealHeight(), 0);
        EXPECT_EQ(deep.getCanvas(), nullptr);
        EXPECT_EQ(zel::Window::getWindow(0), nullptr);
        EXPECT_EQ(zel::Window::getCurrent(), nullptr);
        EXPECT_EQ(zel::Window::getCurrentWidth(), 0);
    }
    zel::Window first(640, 480, 16, false);
    ASSERT_TRUE(first.hasVideoMode());
    EXPECT_EQ(first.getBitsPerPixel(), 16);
    {
        // A second window is refused while the first is open, and the static queries go on
        // answering for the first, at 640 and not 800.
        zel::Window second(800, 600, 32, false);
        EXPECT_FALSE(second.hasVideoMode());
        EXPECT_EQ(second.getWidth(), 0);
        EXPECT_EQ(zel::Window::getWindow(0), &first);
        EXPECT_EQ(zel::Window::getCurrent(), &first);
        EXPECT_EQ(zel::Window::getCurrentWidth(), 640);
        // Its destructor shuts SDL down; the first window's pointers stay.
        zel::Platform::get();
    }
    // Neither refused window made a canvas; the one counted belongs to first.
    EXPECT_EQ(record.created, 1);
    EXPECT_EQ(zel::Window::getWindow(0), &first);
}

TEST_F(WindowTest, WithoutASizeTheWindowTakesTheDesktops)
{
    int screenWidth = 0;
    int screenHeight = 0;
    // Asks a separate program for the screen size, so the expected value does not come from the
    // code under test. If the command cannot be started or prints no numbers, the test fails
    // rather than passing on zeros.
    if (std::FILE* size = ::popen("xdotool getdisplaygeometry", "r")) {
        ASSERT_EQ(std::fscanf(size, "%d %d", &screenWidth, &screenHeight), 2);
        ::pclose(size);
    }
    ASSERT_GT(screenWidth, 0);
    zel::Window window(32, false);
    ASSERT_TRUE(window.hasVideoMode());
    EXPECT_EQ(window.getRealWidth(), screenWidth);
    EXPECT_EQ(window.getRealHeight(), screenHeight);
    window.recreate(16, false);
    EXPECT_EQ(window.getRealWidth(), screenWidth);
    EXPECT_EQ(window.getBitsPerPixel(), 16);
}

TEST_F(WindowTest, DestructorForgetsTheWindowAndShutsSdlDown)
{
    zel::Window* window = new zel::Window(640, 480, 32, false);
    ASSERT_TRUE(window->hasVideoMode());
    testing::internal::CaptureStderr();
    delete window;
    const std::string said = testing::internal::GetCapturedStderr();
    // Zero, not merely found: closing must be announced before anything else is written.
    EXPECT_EQ(said.find("closing window\n"), 0u);
    EXPECT_NE(said.find("SDL_Quit!\n"), std::string::npos);
    EXPECT_EQ(record.deleted, 1);
    EXPECT_FALSE(zel::Window::hasMainWindow());
    EXPECT_EQ(zel::Window::getCurrent(), nullptr);
    EXPECT_FALSE(zel::Platform::exists());

    // Quitting SDL is not final: a later window starts it again and becomes the main window.
    zel::Window again(320, 240, 32, false);
    EXPECT_TRUE(again.hasVideoMode());
    EXPECT_EQ(zel::Window::getWindow(0), &again);
}

// Counts calls of the release hook, which is a plain function and so keeps its count outside the
// test; the test sets it to zero first.
int releases = 0;
void countRelease()
{
    ++releases;
}

TEST_F(WindowTest, RecreateReplacesTheVideoModeAndTheCanvas)
{
    releases = 0;
    zel::Window::setReleaseBitmaps(&countRelease);
    zel::Window window(640, 480, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    window.recreate(800, 600, 16, false);
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(window.hasVideoMode());
    EXPECT_EQ(window.getRealWidth(), 800);
    EXPECT_EQ(window.getRealHeight(), 600);
    EXPECT_EQ(window.getBitsPerPixel(), 16);
    // The old canvas is deleted and a new one made, two created and one deleted, while the Window
    // object stays the registered one.
    EXPECT_EQ(record.created, 2);
    EXPECT_EQ(record.deleted, 1);
    EXPECT_EQ(zel::Window::getWindow(0), &window);
    EXPECT_EQ(zel::Window::getCurrent(), &window);
    // The simulated resolution starts over with the new mode.
    EXPECT_EQ(window.getWidth(), 800);
}

// A window that cannot open says why, with SDL's reason and what to look at,
// and leaves no canvas for start-up to draw with: a driver that does not
// exist (its name shown escaped), one without OpenGL, a GL driver that does
// not load (the display refuses the context: Xlib's own answer ended the
// process from inside SDL), and SDL's fallback when it finds no display, a
// window in memory that nobody would see. Asked for by name, that fallback
// opens.
TEST_F(WindowTest, AWindowThatCannotOpenSaysWhyAndLeavesNoCanvas)
{
    const std::string display = platformtest::Xvfb::display();
    // Empty, so pointing LIBGL_DRIVERS_PATH at it leaves GL no driver to load.
    const testsupport::ScratchFolder noDrivers;
    struct Case {
        const char* name;
        // Null unsets the variable.
        const char* display;
        const char* driver;
        bool opens;
        // Pieces that must each occur somewhere in stderr; their order is not checked.
        std::vector<std::string> said;
        const char* driversPath = nullptr;
    };
    // The made-up driver name holds an escape and a line feed. The message must spell them out as
    // \x1B and \x0A, which keeps the terminal from obeying the name and the name from starting a
    // log line of its own.
    const Case cases[] = {
        {"a GL driver that does not load", display.c_str(), nullptr, false,
         {"[Window] The display refused a request (BadValue", "[Window] No window could be opened: ",
          "Could not create GL context"},
         noDrivers.path.c_str()},
        {"a driver that does not exist", display.c_str(), "none-such\x1B[2J\nFORGED", false,
         {"SDL_Init failed\n", "[Platform] SDL did not start: ",
          "SDL_SetVideoMode failed\n", "[Window] No window could be opened: SDL did not start: ",
          ". Check that the display \"" + display + "\" can be reached and offers OpenGL (GLX), and that "
          "SDL_VIDEODRIVER (\"none-such\\x1B[2J\\x0AFORGED\") names a video driver that works here\n"}},
        {"a driver without OpenGL", display.c_str(), "dummy", false,
         {"[Window] No window could be opened: ", "OpenGL", "SDL_VIDEODRIVER (\"dummy\")"}},
        {"no display", nullptr, nullptr, false,
         {"[Window] No window could be opened: SDL found no display and would draw into memory that nobody "
          "sees. DISPLAY is not set: start the program in a desktop session, on a display that offers OpenGL "
          "(GLX)\n"}},
        {"the fallback asked for", nullptr, "offscreen", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A child process keeps the changed environment, SDL's state and a possible fatal exit
        // away from the other cases. A failed EXPECT there would not reach this process, so the
        // child gathers its complaints in a string, and an empty one means success.
        const std::string result = platformtest::inChild([&c] {
            const testsupport::ScopedEnv displayName("DISPLAY", c.display);
            // Nor a Wayland display, which SDL would find without them.
            const testsupport::ScopedEnv waylandDisplay("WAYLAND_DISPLAY", nullptr);
            const testsupport::ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", nullptr);
            const testsupport::ScopedEnv driver("SDL_VIDEODRIVER", c.driver);
            const testsupport::ScopedEnv driversPath("LIBGL_DRIVERS_PATH", c.driversPath);
            testing::internal::CaptureStderr();
            std::string problems;
            {
                // Destroyed at the end of this block, so the output of its destructor is captured
                // too.
                zel::Window window(1024, 768, 32, false);
                if (window.hasVideoMode() != c.opens)
                    problems += c.opens ? "no video mode; " : "has a video mode; ";
                if ((window.getWindowCanvas() != nullptr) != c.opens || record.created != (c.opens ? 1 : 0))
                    problems += c.opens ? "no canvas; " : "made a canvas; ";
                // Holds in the failing cases too: unlike a window refused for its depth of 24, one
                // that SDL could not open is still registered as the main window.
                if (zel::Window::getWindow(0) != &window)
                    problems += "not the main window; ";
            }
            const std::string said = testing::internal::GetCapturedStderr();
            for (const std::string& text : c.said)
                if (said.find(text) == std::string::npos)
                    problems += "no \"" + text + "\"; ";
            // The fallback case lists no expected text, so its output is checked for the absence
            // of the failure message instead.
            if (c.opens && said.find("No window could be opened") != std::string::npos)
                problems += "said it did not open; ";
            // The escape character itself must be absent; the escaped spelling of the driver name
            // does not contain it.
            if (said.find('\x1B') != std::string::npos)
                problems += "a raw escape; ";
            return problems.empty() ? problems : problems + "in:\n" + said;
        });
        EXPECT_EQ(result, "");
    }
}

// Without a sound device the window opens all the same, and the start says
// once, with SDL's reason, that the program goes on silent.
TEST_F(WindowTest, OpensOnAMachineWithoutSound)
{
    testsupport::ScopedEnv noSound("SDL_AUDIODRIVER", "none-such");
    testing::internal::CaptureStderr();
    zel::Window window(640, 480, 32, false);
    const std::string said = testing::internal::GetCapturedStderr();
    // A failed start of SDL can still be followed by a window: this message appears although a
    // video mode is set below.
    EXPECT_NE(said.find("SDL_Init failed\n"), std::string::npos) << said;
    EXPECT_NE(said.find("[Platform] No sound: SDL's sound did not start: "), std::string::npos) << said;
    EXPECT_NE(said.find("none-such"), std::string::npos) << said;
    const std::string silent = "the program goes on without sound\n";
    EXPECT_NE(said.find(silent), std::string::npos) << said;
    // First and last occurrence coincide only if the text stands there once.
    EXPECT_EQ(said.find(silent), said.rfind(silent)) << said;
    EXPECT_TRUE(window.hasVideoMode()) << said;
    EXPECT_NE(window.getWindowCanvas(), nullptr);
    platformtest::pushKey(true, 97, 97);
    EXPECT_EQ(zel::Keyboard::getLastKey().key, 97);
}

TEST_F(WindowTest, FocusQueriesFollowTheApplicationState)
{
    zel::Window window(320, 240, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    // Swapping also pumps events, which lets SDL learn that the window was mapped before its state
    // is asked.
    window.swapBuffers();
    // A mapped window is not minimised; focus depends on the server.
    EXPECT_TRUE(zel::Window::isActive());
    const Uint8 state = SDL_GetAppState();
    // The state packs several flags into one byte, so each query is compared with its own bit.
    EXPECT_EQ(zel::Window::hasMouseFocus(), (state & SDL_APPMOUSEFOCUS) != 0);
    EXPECT_EQ(zel::Window::hasInputFocus(), (state & SDL_APPINPUTFOCUS) != 0);
}

} // namespace
