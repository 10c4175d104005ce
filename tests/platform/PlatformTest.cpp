/*
 * Follows input from SDL's event queue into the held, clicked, pressed and last-key state that
 * Mouse, Keyboard and Window answer from; one test checks SDL's own log lines instead. The
 * PlatformTest cases push made-up events, while the PlatformRealInputTest cases have xdotool work
 * the pointer and keys of an X server and wait for the outcome. Many tests push an event and ask
 * at once, because the queries take in what is queued. Clicks, presses and the last key are used
 * up by the query that reports them, so the order of the questions matters.
 */
#include "platform/Platform.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "platform/FakeCanvas.h"
#include "platform/FedEvents.h"
#include "platform/Keyboard.h"
#include "platform/Mouse.h"
#include "platform/Window.h"

namespace {

using platformtest::pushButton;
using platformtest::pushKey;
using platformtest::pushMotion;
using platformtest::pushQuit;

class PlatformTest : public platformtest::PlatformTestBase {};

struct ButtonEvent {
    bool down;
    int sdlButton;
};

// Events carry SDL's button numbers, but held and clicked list engine slots. The two differ for
// the right button (SDL 3, slot 2) and the middle one (SDL 2, slot 3).
struct ButtonCase {
    const char* name;
    std::vector<ButtonEvent> events;
    // Engine slots expected held and clicked afterwards; every other slot is clear.
    std::vector<int> held;
    std::vector<int> clicked;
};

// SDL's own lines (SDL2's, under the SDL 1.2 layer, as SDL_EVENT_LOGGING
// writes a dropped file's name or a typed text) show as the log's diagnostic
// lines do: nothing one carries can break the line or drive the terminal.
TEST_F(PlatformTest, SdlsOwnLinesAreEscaped)
{
    // RTLD_NOLOAD gives a handle only when SDL2 is already in the process, so the test logs
    // through the copy the platform is using and not through a fresh one without its log handling.
    void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    using LogLine = void (*)(const char*, ...);
    const auto sdlLog = reinterpret_cast<LogLine>(::dlsym(library, "SDL_Log"));
    ASSERT_NE(sdlLog, nullptr);
    struct Case {
        const char* text;
        const char* shown;
    };
    // Bytes that could act on a terminal are expected as \x and two capital hex digits. In the
    // second text the line feed becomes \x0A, so what follows it stays on the same log line; the
    // only real line feed is the one that ends the line.
    const Case cases[] = {
        {"SDL EVENT: SDL_QUIT", "INFO: SDL EVENT: SDL_QUIT\n"},
        {"file=/tmp/\x1B]0;title\x07\n!! 1 [SyncHandler] forged",
         "INFO: file=/tmp/\\x1B]0;title\\x07\\x0A!! 1 [SyncHandler] forged\n"},
        {"text='\xC2\x9B' \xE2\x80\xAE", "INFO: text='\\xC2\\x9B' \\xE2\\x80\\xAE\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        // The text goes in as an argument, not as the format, so a percent sign in a case would
        // not be read as a conversion.
        sdlLog("%s", c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown);
    }
    ::dlclose(library);
}

TEST_F(PlatformTest, MouseButtonEventsFillTheHeldAndClickedSlots)
{
    // Numbers are cut to their low four bits before the slot is chosen: 17 is 16 + 1 and acts as
    // the left button, 24 is 16 + 8 and has no slot. With three bits, 9 would turn into 1, and its
    // release would end the held left button in the last case.
    const std::vector<ButtonCase> cases = {
        {"left press", {{true, 1}}, {1}, {}},
        {"left click", {{true, 1}, {false, 1}}, {}, {1}},
        {"release without a seen press", {{false, 1}}, {}, {}},
        {"right button is slot 2", {{true, 3}}, {2}, {}},
        {"right click", {{true, 3}, {false, 3}}, {}, {2}},
        {"middle button is slot 3", {{true, 2}, {false, 2}}, {}, {3}},
        {"wheel up step", {{true, 4}, {false, 4}}, {}, {4}},
        {"wheel down step", {{true, 5}, {false, 5}}, {}, {5}},
        {"buttons 6 and 7 have slots", {{true, 6}, {true, 7}, {false, 7}}, {6}, {7}},
        {"button 8 has no slot", {{true, 8}, {false, 8}}, {}, {}},
        {"button 9 has no slot", {{true, 9}, {false, 9}}, {}, {}},
        {"button 24 masks to 8", {{true, 24}, {false, 24}}, {}, {}},
        {"button 17 masks to 1", {{true, 17}}, {1}, {}},
        {"high buttons leave a held left alone", {{true, 1}, {true, 8}, {false, 9}, {true, 15}}, {1}, {}},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one platform, and one such as "left press" ends with its button still
        // held; without the reset that would show up in the next case.
        zel::Mouse::resetButtons();
        for (const ButtonEvent& e : c.events)
            pushButton(e.down, e.sdlButton);
        platform->handleEvents(false);
        for (int slot = 0; slot < zel::Platform::ButtonCount; ++slot) {
            const bool held = std::find(c.held.begin(), c.held.end(), slot) != c.held.end();
            const bool clicked = std::find(c.clicked.begin(), c.clicked.end(), slot) != c.clicked.end();
            // Every slot is checked, not just those listed, so an event that lands in a wrong slot
            // fails too.
            EXPECT_EQ(zel::Mouse::isButtonDown(slot), held) << "slot " << slot;
            EXPECT_EQ(zel::Mouse::wasButtonClicked(slot), clicked) << "slot " << slot;
        }
    }
}

TEST_F(PlatformTest, ClickIsReportedOnceWhileHeldStaysTrue)
{
    pushButton(true, 1);
    EXPECT_TRUE(zel::Mouse::isButtonDown(1));
    EXPECT_TRUE(zel::Mouse::isButtonDown(1));
    EXPECT_EQ(zel::Mouse::isPressed(), 1);
    pushButton(false, 1);
    EXPECT_FALSE(zel::Mouse::isButtonDown(1));
    // The release turns the held press into a click, and the first query takes it, so the second
    // finds nothing.
    EXPECT_TRUE(zel::Mouse::wasButtonClicked(1));
    EXPECT_FALSE(zel::Mouse::wasButtonClicked(1));
    EXPECT_EQ(zel::Mouse::isPressed(), 0);

    // A wheel step arrives as a press and release of button 4 or 5 and is kept as a click in that
    // slot, so wheelUp uses it up in the same way.
    pushButton(true, 4);
    pushButton(false, 4);
    EXPECT_TRUE(zel::Mouse::wheelUp());
    EXPECT_FALSE(zel::Mouse::wheelUp());
    EXPECT_FALSE(zel::Mouse::wheelDown());
}

TEST_F(PlatformTest, ResetButtonsDropsQueuedReleasesAndTheNextRelease)
{
    pushButton(true, 1);
    EXPECT_TRUE(zel::Mouse::isButtonDown(1));
    pushButton(false, 3); // right released without its press seen
    pushButton(true, 3);
    pushButton(false, 3); // queued click, taken by the reset's pump and dropped
    // The reset has to take in the queued events before it clears the slots. If it only cleared
    // them, the press and release of button 3 would be handled by the next query and give a click
    // in slot 2.
    zel::Mouse::resetButtons();
    EXPECT_FALSE(zel::Mouse::isButtonDown(1));
    EXPECT_FALSE(zel::Mouse::wasButtonClicked(2));
    // The reset has forgotten the held press, and a release without a held press makes no click.
    pushButton(false, 1);
    EXPECT_FALSE(zel::Mouse::wasButtonClicked(1));
}

TEST_F(PlatformTest, ButtonQueriesOutsideTheEightSlotsAreFalse)
{
    pushButton(true, 1);
    // Slots run from 0 to 7, so -1 and 8 are the nearest numbers outside on either side. The check
    // after the loop shows that these queries left the held button alone.
    for (int button : {-1, 8, 9, 255, -100000}) {
        EXPECT_FALSE(zel::Mouse::isButtonDown(button)) << button;
        EXPECT_FALSE(zel::Mouse::wasButtonClicked(button)) << button;
    }
    EXPECT_TRUE(zel::Mouse::isButtonDown(1));
}

TEST_F(PlatformTest, TouchFollowsTheLeftButton)
{
    pushMotion(300, 200);
    // The pointer has moved, but without the left button held there is no touch, which reads as
    // -1.
    EXPECT_EQ(zel::Mouse::getTouchX(0), -1);
    EXPECT_EQ(zel::Mouse::getTouchY(0), -1);
    pushButton(true, 1);
    // No window: the pointer is not mapped.
    EXPECT_EQ(zel::Mouse::getTouchX(0), 300);
    EXPECT_EQ(zel::Mouse::getTouchY(0), 200);
    // Only index 0 stands for the pointer; 1 and -1 give -1 even while the button is held.
    EXPECT_EQ(zel::Mouse::getTouchX(1), -1);
    EXPECT_EQ(zel::Mouse::getTouchY(-1), -1);
    pushMotion(5, 6);
    EXPECT_EQ(zel::Mouse::getX(), 5);
    EXPECT_EQ(zel::Mouse::getY(), 6);
}

TEST_F(PlatformTest, QuitCountStopsAt127)
{
    zel::Window window(24, false); // no video mode, but it answers the quit test
    EXPECT_FALSE(window.isCloseRequested());
    pushQuit();
    EXPECT_TRUE(window.isCloseRequested());
    EXPECT_EQ(platform->getQuitCount(), 1);
    // SDL's queue holds fewer events than this at once, so push in batches.
    for (int batch = 0; batch < 10; ++batch) {
        for (int i = 0; i < 20; ++i)
            pushQuit();
        platform->handleEvents(false);
    }
    // One quit and ten batches of twenty make 201, more than the maximum, so the count must have
    // stopped there instead of running on. Asking twice afterwards shows that a close request is
    // not used up, unlike a click.
    EXPECT_EQ(platform->getQuitCount(), zel::Platform::MaxQuitCount);
    EXPECT_TRUE(window.isCloseRequested());
    EXPECT_TRUE(window.isCloseRequested());
}

struct KeyEventStep {
    bool down;
    int key;
    int unicode;
};

// A lastKey of 0 means that no key is left to report. The pressed list can only hold codes that
// have a flag, so 400 never stands in it.
struct KeyCase {
    const char* name;
    std::vector<KeyEventStep> events;
    int lastKey;
    int lastUnicode;
    std::vector<int> pressed; // keys whose press is still unreported
};

TEST_F(PlatformTest, KeyEventsSetFlagsAndTheLastKey)
{
    // A release clears the flag of its own key code, but forgets the last key when the characters
    // match. Press 97 with character 97, then release 65 with character 97: the last key is gone,
    // yet flag 97 stays. Releasing 273 after pressing 304 does the same, since both carry
    // character 0.
    const std::vector<KeyCase> cases = {
        {"press of A", {{true, 97, 97}}, 97, 97, {97}},
        {"press and release of A", {{true, 97, 97}, {false, 97, 97}}, 0, 0, {}},
        {"several presses: the last one counts", {{true, 97, 97}, {true, 98, 98}, {true, 13, 13}}, 13, 13,
         {13, 97, 98}},
        {"release of an earlier key keeps the last key", {{true, 97, 97}, {true, 98, 98}, {false, 97, 97}}, 98,
         98, {98}},
        {"shift, then another key without character released",
         {{true, 304, 0}, {false, 273, 0}},
         0,
         0,
         {304}},
        {"same character on release clears", {{true, 97, 97}, {false, 65, 97}}, 0, 0, {97}},
        {"key above 322 only moves the last key", {{true, 400, 0x41}}, 400, 0x41, {}},
        {"release above 322 clears a matching last key", {{true, 400, 0}, {false, 400, 0}}, 0, 0, {}},
        {"highest key code has a flag", {{true, 322, 0}}, 322, 0, {322}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        zel::Keyboard::reset();
        for (const KeyEventStep& e : c.events)
            pushKey(e.down, e.key, e.unicode);
        platform->handleEvents(false);
        // Reading the flags does not use up the last key, which is asked for after the loop and
        // still has to be there.
        for (int key = 0; key < zel::Platform::KeyCount; ++key) {
            const bool pressed = std::find(c.pressed.begin(), c.pressed.end(), key) != c.pressed.end();
            EXPECT_EQ(zel::Keyboard::wasKeyPressed(key), pressed) << "key " << key;
        }
        const zel::Keyboard::KeyEvent last = zel::Keyboard::getLastKey();
        EXPECT_EQ(last.key, c.lastKey);
        EXPECT_EQ(last.unicode, c.lastUnicode);
    }
}

TEST_F(PlatformTest, PressesAreReportedOnceAndResetClearsThem)
{
    pushKey(true, 32, 32);
    EXPECT_TRUE(zel::Keyboard::wasKeyPressed(32));
    EXPECT_FALSE(zel::Keyboard::wasKeyPressed(32));
    pushKey(true, 27, 27);
    // Handled before the reset, so that the reset is tested on a press already recorded and not on
    // one still in the queue.
    platform->handleEvents(false);
    zel::Keyboard::reset();
    EXPECT_FALSE(zel::Keyboard::wasKeyPressed(27));
    EXPECT_EQ(zel::Keyboard::getLastKey().key, 0);
}

// What getLastKey should make of one press: character is the low byte of unicode, and printable
// tells whether the whole value is a character that fits in that byte.
struct LastKeyCase {
    int key;
    int unicode;
    std::uint8_t character;
    bool printable;
};

TEST_F(PlatformTest, LastKeyIsHandedOutOnce)
{
    // The pairs sit around the limits: 31 is not printable and 32 is, 0xFF is and 0x100 is not.
    // 0x20AC leaves 0xAC as its low byte, which alone would look like a character, so printable
    // has to be judged from the full value.
    const LastKeyCase cases[] = {
        {97, 97, 97, true},       {32, 32, 32, true},      {8, 8, 8, false},
        {233, 0xE9, 0xE9, true},  {0, 0xFF, 0xFF, true},   {101, 0x20AC, 0xAC, false},
        {304, 0, 0, false},       {31, 31, 31, false},     {256, 0x100, 0x00, false},
    };
    for (const LastKeyCase& c : cases) {
        SCOPED_TRACE(c.unicode);
        pushKey(true, c.key, c.unicode);
        const zel::Keyboard::KeyEvent first = zel::Keyboard::getLastKey();
        EXPECT_EQ(first.key, c.key);
        EXPECT_EQ(first.unicode, c.unicode);
        EXPECT_EQ(first.character, c.character);
        EXPECT_EQ(first.printable, c.printable);
        const zel::Keyboard::KeyEvent second = zel::Keyboard::getLastKey();
        EXPECT_EQ(second.key, 0);
        EXPECT_EQ(second.unicode, 0);
        EXPECT_FALSE(second.printable);
        // Lets the key go before the next case, so that its press does not carry over.
        pushKey(false, c.key, c.unicode);
        platform->handleEvents(false);
    }
}

TEST_F(PlatformTest, KeyQueriesOutsideTheKeyCodesAreFalse)
{
    // 323 is the first code past the highest one with a flag. The smallest int is written as a
    // subtraction because 2147483648 does not fit an int before the minus is applied.
    for (int key : {323, -1, 400, -2147483647 - 1}) {
        EXPECT_FALSE(zel::Keyboard::isKeyDown(key)) << key;
        EXPECT_FALSE(zel::Keyboard::wasKeyPressed(key)) << key;
    }
}

TEST_F(PlatformTest, DestroyShutsSdlDownAndTheNextUseStartsAgain)
{
    pushButton(true, 1);
    EXPECT_TRUE(zel::Mouse::isButtonDown(1));
    testing::internal::CaptureStderr();
    zel::Platform::destroy();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("SDL_Quit!\n"), std::string::npos);
    // Asked before any Mouse or Keyboard query, since the next one starts the platform again.
    EXPECT_FALSE(zel::Platform::exists());
    // A new start has a clean input state.
    EXPECT_FALSE(zel::Mouse::isButtonDown(1));
    EXPECT_TRUE(zel::Platform::exists());
    // The pointer fetched before destroy belongs to the platform that is gone, so it is fetched
    // anew before use.
    platform = zel::Platform::get();
    pushQuit();
    platform->handleEvents(false);
    EXPECT_EQ(platform->getQuitCount(), 1);
}

} // namespace

namespace {

using platformtest::xdo;

// A spot in window pixels and where the simulated screen should see it: x / 1.25 and (y - 32) /
// 1.25, with the fraction dropped.
struct PointerStep {
    int x;
    int y;
    int simulatedX;
    int simulatedY;
};

// Real X input: xdotool drives the server's pointer and keyboard against a
// letterboxing window (1280 x 1024 showing a simulated 1024 x 768: scale 1.25,
// 32 pixel bars at the top and the bottom).
class PlatformRealInputTest : public platformtest::XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        platformtest::Xvfb::holdInput();
        // Set before the window is made, so that the window gets the fake canvas.
        zel::WindowCanvas::setFactory(&platformtest::makeFakeCanvas);
        window = std::make_unique<zel::Window>(1280, 1024, 32, false);
        ASSERT_TRUE(window->hasVideoMode());
        window->setSimulatedResolution(true, 1024, 768, true);
        // The process id keeps the caption apart from that of another test process, as the window
        // is looked up by this name.
        const std::string caption = "VornInput" + std::to_string(::getpid());
        window->setCaption(caption.c_str());
        window->swapBuffers();
        windowId = platformtest::windowNamed(caption);
        ASSERT_FALSE(windowId.empty());
        ASSERT_EQ(xdo("windowfocus --sync " + windowId), 0);
        // Settle: take whatever the mapping and focus sent.
        ASSERT_TRUE(eventually([this] {
            window->swapBuffers();
            return zel::Window::hasInputFocus();
        }));
        // Only after the drain has everything sent earlier arrived; a reset before it could be
        // followed by late events that spoil the test.
        ASSERT_TRUE(drain());
        zel::Mouse::resetButtons();
        zel::Keyboard::reset();
    }
    void TearDown() override
    {
        // The window goes first, while SDL is still running; left to the fixture's destructor, it
        // would outlive the platform destroyed here.
        window.reset();
        zel::WindowCanvas::setFactory(nullptr);
        zel::Platform::destroy();
    }

    // Pumps (through the condition's own queries) until it holds: the server
    // delivers asynchronously.
    static bool eventually(const std::function<bool()>& condition) { return platformtest::waitUntil(condition); }

    // The server delivers in order: once a pointer move sent after them has
    // arrived, so has everything sent before. The move goes to whichever of
    // two spots the pointer is not on, so its arrival can be seen.
    bool drain()
    {
        // By the window's scale, 1000 / 1.25 is 800 and (800 - 32) / 1.25 is 614.4, taken as 614;
        // the second spot is the middle of the window and of the simulated screen. A move to where
        // the pointer already is would look arrived at once and prove nothing.
        const PointerStep spots[] = {{1000, 800, 800, 614}, {640, 512, 512, 384}};
        const bool onFirst = zel::Mouse::getX() == spots[0].simulatedX && zel::Mouse::getY() == spots[0].simulatedY;
        const PointerStep& to = spots[onFirst ? 1 : 0];
        return xdo("mousemove --window " + windowId + " " + std::to_string(to.x) + " " + std::to_string(to.y)) == 0 &&
               eventually([&] { return zel::Mouse::getX() == to.simulatedX && zel::Mouse::getY() == to.simulatedY; });
    }

    std::unique_ptr<zel::Window> window;
    std::string windowId;
};

TEST_F(PlatformRealInputTest, PointerArrivesInSimulatedCoordinates)
{
    // The corners of the picture come first, then points on the bars, which are not clamped: y 10
    // gives -22 / 1.25 = -17.6, cut towards zero to -17, and y 1020 gives 790, past the last row
    // 767.
    const PointerStep steps[] = {
        {640, 512, 512, 384}, {0, 32, 0, 0}, {1279, 991, 1023, 767}, {100, 10, 80, -17}, {1000, 1020, 800, 790},
    };
    for (const PointerStep& s : steps) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        ASSERT_EQ(xdo("mousemove --window " + windowId + " " + std::to_string(s.x) + " " + std::to_string(s.y)),
                  0);
        EXPECT_TRUE(eventually([&] { return zel::Mouse::getX() == s.simulatedX && zel::Mouse::getY() == s.simulatedY; }))
            << zel::Mouse::getX() << "," << zel::Mouse::getY();
    }
}

TEST_F(PlatformRealInputTest, ClicksPressesWheelAndExchangedButtons)
{
    ASSERT_EQ(xdo("mousemove --window " + windowId + " 640 512"), 0);

    // A press is held, not clicked; the release makes the click, reported once.
    ASSERT_EQ(xdo("mousedown 1"), 0);
    // xdotool can return before the event reaches SDL, so the first check after each action waits;
    // the ones after it read state that has already arrived.
    EXPECT_TRUE(eventually([] { return zel::Mouse::isButtonDown(1); }));
    EXPECT_EQ(zel::Mouse::isPressed(), 1);
    EXPECT_EQ(zel::Mouse::getTouchX(0), 512);
    EXPECT_FALSE(zel::Mouse::wasButtonClicked(1));
    ASSERT_EQ(xdo("mouseup 1"), 0);
    EXPECT_TRUE(eventually([] { return zel::Mouse::wasButtonClicked(1); }));
    EXPECT_FALSE(zel::Mouse::wasButtonClicked(1));
    EXPECT_FALSE(zel::Mouse::isButtonDown(1));
    EXPECT_EQ(zel::Mouse::getTouchX(0), -1);

    struct Click {
        int xButton;
        int slot;
    };
    // X's button 3 is the right one (slot 2), its 2 the middle one (slot 3).
    for (const Click& c : {Click{3, 2}, Click{2, 3}, Click{1, 1}}) {
        SCOPED_TRACE(c.xButton);
        ASSERT_EQ(xdo("click " + std::to_string(c.xButton)), 0);
        EXPECT_TRUE(eventually([&] { return zel::Mouse::wasButtonClicked(c.slot); }));
        // The wait has used up the expected click, so by now every slot, that one included, has to
        // be empty.
        for (int slot = 0; slot < zel::Platform::ButtonCount; ++slot)
            EXPECT_FALSE(zel::Mouse::wasButtonClicked(slot)) << "slot " << slot;
    }

    ASSERT_EQ(xdo("click 4"), 0);
    EXPECT_TRUE(eventually([] { return zel::Mouse::wheelUp(); }));
    EXPECT_FALSE(zel::Mouse::wheelDown());
    ASSERT_EQ(xdo("click --repeat 2 --delay 20 5"), 0);
    EXPECT_TRUE(eventually([] { return zel::Mouse::wheelDown(); }));

    // A press whose release the reset swallows gives no click.
    ASSERT_EQ(xdo("mousedown 1"), 0);
    // The press must have arrived before the reset. Otherwise press and release could both come
    // after it and make a real click.
    EXPECT_TRUE(eventually([] { return zel::Mouse::isButtonDown(1); }));
    zel::Mouse::resetButtons();
    ASSERT_EQ(xdo("mouseup 1"), 0);
    // Waits until the release is certainly in, so that the missing click is not just a late one.
    ASSERT_TRUE(drain());
    EXPECT_FALSE(zel::Mouse::wasButtonClicked(1));
}

struct TypedKey {
    const char* layout; // the keyboard layout that has the key
    const char* keysym;
    int key;      // -1: any
    int unicode;
    bool printable;
};

TEST_F(PlatformRealInputTest, KeysCarryTheirCodesAndCharacters)
{
    // The accented letters fit in one byte and are printable; 0x436 does not, so it is not. Their
    // key codes are left open with -1.
    const TypedKey keys[] = {
        {"us", "a", 97, 'a', true},        {"us", "shift+b", 98, 'B', true},
        {"us", "space", 32, ' ', true},    {"fr", "eacute", -1, 0xE9, true},
        {"fr", "ugrave", -1, 0xF9, true},  {"ru", "Cyrillic_zhe", -1, 0x436, false},
        {"us", "7", 55, '7', true},
    };
    for (const TypedKey& k : keys) {
        SCOPED_TRACE(k.keysym);
        // The layout is switched first, because the keysym has to be on the active one.
        ASSERT_EQ(std::system((std::string("setxkbmap ") + k.layout + " >/dev/null 2>&1").c_str()), 0);
        ASSERT_EQ(xdo(std::string("keydown ") + k.keysym), 0);
        zel::Keyboard::KeyEvent event;
        EXPECT_TRUE(eventually([&] {
            // getLastKey hands a key out once, so the result is kept outside the condition. For
            // shift+b the shift key comes first with unicode 0, and the wait goes on past it to
            // the B.
            event = zel::Keyboard::getLastKey();
            return event.unicode != 0;
        }));
        if (k.key >= 0) {
            EXPECT_EQ(event.key, k.key);
        }
        EXPECT_EQ(event.unicode, k.unicode);
        EXPECT_EQ(event.character, k.unicode & 0xFF);
        EXPECT_EQ(event.printable, k.printable);
        EXPECT_EQ(zel::Keyboard::getLastKey().key, 0);
        ASSERT_EQ(xdo(std::string("keyup ") + k.keysym), 0);
        ASSERT_TRUE(drain());
    }

    // Held keys: SDL's key state while down, one reported press.
    ASSERT_EQ(xdo("keydown Return"), 0);
    EXPECT_TRUE(eventually([] { return zel::Keyboard::wasKeyPressed(13); }));
    EXPECT_TRUE(zel::Keyboard::isKeyDown(13));
    EXPECT_FALSE(zel::Keyboard::wasKeyPressed(13));
    ASSERT_EQ(xdo("keyup Return"), 0);
    // swapBuffers runs on each try to take in new events, as the key state changes only once the
    // release has been handled.
    EXPECT_TRUE(eventually([this] {
        window->swapBuffers();
        return !zel::Keyboard::isKeyDown(13);
    }));

    // A press and release leave no key behind.
    ASSERT_EQ(xdo("key x"), 0);
    ASSERT_TRUE(drain());
    EXPECT_EQ(zel::Keyboard::getLastKey().key, 0);
    EXPECT_FALSE(zel::Keyboard::wasKeyPressed(120));
}

TEST_F(PlatformRealInputTest, ClosingRequestsQuit)
{
    EXPECT_FALSE(window->isCloseRequested());
    // The simulator's users close with the window's close box; without a
    // window manager the nearest real path is the termination signal, which
    // SDL turns into a quit event.
    ::kill(::getpid(), SIGTERM);
    EXPECT_TRUE(eventually([this] { return window->isCloseRequested(); }));
    // The wait may ask many times, but one signal counts as one quit.
    EXPECT_EQ(zel::Platform::get()->getQuitCount(), 1);
    EXPECT_TRUE(window->isCloseRequested());
}

} // namespace
