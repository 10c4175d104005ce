#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/FakeCanvas.h"
#include "platform/FedEvents.h"
#include "platform/Keyboard.h"
#include "platform/Mouse.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Image.h"
#include "widgets/Controller.h"

namespace inputtest {

// Test images by name: "WxH" gives an image of that size, without bitmap
// unless the name is registered in texturedImages. Other names fall through
// to the controller's default (an empty image and a log line).
inline std::map<std::string, zel::Bitmap*> texturedImages;

inline zel::Image* sizedImage(const zel::String& name)
{
    int width = 0;
    int height = 0;
    if (std::sscanf(name.c_str(), "%dx%d", &width, &height) != 2)
        return nullptr;
    const auto found = texturedImages.find(name.c_str());
    return new zel::Image(found == texturedImages.end() ? nullptr : found->second, 0, 0, width, height);
}

// A 1024 x 768 window (no letterbox, so pointer pixels are screen pixels)
// whose canvas is a stand-in that keeps the global offset it is given;
// pointer events are fed to SDL's queue.
class ScreenTest : public platformtest::PlatformTestBase {
protected:
    void SetUp() override
    {
        PlatformTestBase::SetUp();
        zel::WindowCanvas::setFactory(&platformtest::makeFakeCanvas);
        window = std::make_unique<zel::Window>(1024, 768, 32, false);
        ASSERT_TRUE(window->hasVideoMode());
        zel::Controller::setImageSource(&sizedImage);
        platform->handleEvents(false);
        zel::Mouse::resetButtons();
    }
    void TearDown() override
    {
        zel::Controller::setImageSource(nullptr);
        window.reset();
        zel::WindowCanvas::setFactory(nullptr);
        PlatformTestBase::TearDown();
    }

    // The pointer at (x, y) with the left button held.
    static void press(int x, int y)
    {
        platformtest::pushMotion(x, y);
        platformtest::pushButton(true, 1);
    }
    // The pointer at (x, y) with the left button up.
    static void hover(int x, int y)
    {
        platformtest::pushMotion(x, y);
        platformtest::pushButton(false, 1);
    }

    std::unique_ptr<zel::Window> window;
};

// Keys need real X input: SDL's key state array ignores events pushed onto
// its queue, so xdotool types into a focused window.
class KeyTest : public platformtest::XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        platformtest::Xvfb::holdInput();
        zel::WindowCanvas::setFactory(&platformtest::makeFakeCanvas);
        window = std::make_unique<zel::Window>(1024, 768, 32, false);
        ASSERT_TRUE(window->hasVideoMode());
        const std::string caption = "VornKeys" + std::to_string(::getpid());
        window->setCaption(caption.c_str());
        window->swapBuffers();
        windowId = platformtest::windowNamed(caption);
        ASSERT_FALSE(windowId.empty());
        ASSERT_EQ(xdo("windowfocus --sync " + windowId), 0);
        // Whatever the mapping and the focus sent is taken before the test.
        ASSERT_TRUE(platformtest::waitUntil([this] {
            window->swapBuffers();
            return zel::Window::hasInputFocus();
        }));
        zel::Mouse::resetButtons();
        zel::Keyboard::reset();
    }
    void TearDown() override
    {
        xdo("keyup Left Right Up Down y z x c v space Shift_L");
        window.reset();
        zel::WindowCanvas::setFactory(nullptr);
        zel::Platform::destroy();
    }

    // Holds or releases the keys (xdotool key names) and waits until SDL's
    // key state shows the given SDL key symbol so.
    ::testing::AssertionResult keys(bool down, const std::string& names, int witness)
    {
        if (xdo(std::string(down ? "keydown " : "keyup ") + names) != 0)
            return ::testing::AssertionFailure() << "xdotool failed on " << names;
        if (platformtest::waitUntil([&] {
                zel::Platform::get()->handleEvents(false);
                return zel::Keyboard::isKeyDown(witness) == down;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "key " << witness << " never went " << (down ? "down" : "up");
    }

    static int xdo(const std::string& arguments) { return platformtest::xdo(arguments); }

    std::unique_ptr<zel::Window> window;
    std::string windowId;
};

} // namespace inputtest
