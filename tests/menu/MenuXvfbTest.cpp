#include "menu/Menu.h"
// First: it asks GL for the framebuffer entry points.
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "application/LoopApplication.h"
#include "application/ZelLoop.h"
#include "foundation/Log.h"
#include "loop/HighLevelScheduler.h"
#include "loop/StatesMachine.h"
#include "menu/HandledMenu.h"
#include "platform/Mouse.h"
#include "platform/TestSupport.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Canvas.h"
#include "render/ImageHandler.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"
#include "widgets/Widget.h"

namespace {

using Pixel = testsupport::ScreenReader::Pixel;
using zel::StatesMachine;

// Two script-driven menus from a list: the first shows a 2:1 picture
// letterboxed into the 4:3 window and a button that leads to the second,
// whose picture is stretched over the whole window.
const char* const initList = "# two menus\nDemoFirst\nDemoSecond\n";
const char* const firstScript = ".init:\n"
                                "layout.definelayout DemoFirst\n"
                                "layout.definewidget toSecond\n"
                                "layout.definewidgetposition 448 300\n"
                                "layout.definewidgetsize 128 64\n"
                                "layout.definewidgetimage button.png active\n"
                                "layout.definewidgettransition DemoSecond\n"
                                "setlayout DemoFirst\n"
                                "setmenuoverlay wide.png background\n"
                                "addwidget toSecond\n";
const char* const secondScript = ".init:\n"
                                 "setmenuoverlay tall.png background ignoreaspectratio\n";

class TwoMenus : public zel::LoopApplication {
public:
    void loadMenus() override { zel::HandledMenu::loadMenuList("Menus/init.lst"); }
    void unloadMenus() override
    {
        zel::HandledMenu::deleteAll();
        LoopApplication::unloadMenus();
    }
    zel::String getFirstState() const override { return "DemoFirst"; }
};

zel::LoopApplication* makeTwoMenus()
{
    return new TwoMenus();
}

class MenuXvfbTest : public platformtest::XvfbTest {
protected:
    MenuXvfbTest() : here(folder.path) { ::mkdir((folder / "Menus").c_str(), 0755); }

    void SetUp() override
    {
        XvfbTest::SetUp();
        platformtest::Xvfb::holdInput();
        zel::Canvas::install();
        zel::ZelLoop::resetForTests();
        zel::ZelLoop::setApplicationFactory(&makeTwoMenus);
        testsupport::writeFile(folder / "Menus/init.lst", initList);
        testsupport::writeFile(folder / "Menus/DemoFirst.ini", firstScript);
        testsupport::writeFile(folder / "Menus/DemoSecond.ini", secondScript);
        // Images keep a one-texel margin: a picture is written two larger.
        picture("wide.png", 512, 256, 0, 200, 0);
        picture("tall.png", 300, 400, 0, 0, 200);
        picture("button.png", 128, 64, 220, 30, 30);
    }
    void TearDown() override
    {
        zel::ZelLoop::setApplicationFactory(nullptr);
        zel::ZelLoop::resetForTests();
        zel::ImageHandler::getInstance()->unloadAll();
        zel::ImageHandler::setDefaultImageFlags(0);
    }

    void picture(const char* name, int width, int height, unsigned char r, unsigned char g, unsigned char b)
    {
        const int w = width + 2;
        const int h = height + 2;
        rendertest::Bytes pixels;
        for (int i = 0; i < w * h; ++i)
            pixels.insert(pixels.end(), {r, g, b});
        testsupport::writeFile(folder / name, rendertest::pngFile(w, h, 3, pixels));
    }

    // One frame as the loop runs it; the picture stays readable until the
    // next frame's swap.
    static void frame(zel::ZelLoop& loop)
    {
        zel::HighLevelScheduler::getInstance()->renderFrame();
        loop.update();
        ::usleep(2000);
    }

    // Frames until the condition holds after one; false after the time limit.
    static bool framesUntil(zel::ZelLoop& loop, const std::function<bool()>& condition)
    {
        return platformtest::waitUntil([&] {
            frame(loop);
            return condition();
        });
    }

    // Until the named menu is current and the machine has nothing left to do.
    static bool settleOn(zel::ZelLoop& loop, const char* name)
    {
        int frames = 0;
        return framesUntil(loop, [&] {
            zel::State* current = StatesMachine::getCurrentState();
            return ++frames > 10 && current && current->getName() == name &&
                   StatesMachine::getTransitionPhase() == StatesMachine::PHASE_IDLE &&
                   StatesMachine::getStateCallCount() == 0 && !current->isNextStateRequested();
        });
    }

    testsupport::ScratchFolder folder;
    testsupport::ScopedWorkingFolder here;
};

TEST_F(MenuXvfbTest, ALetterboxedMenuLeadsByARealClickToTheNext)
{
    zel::Window window(1024, 768, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    window.setSimulatedResolution(true, 1024, 768, true);
    const std::string caption = "VornMenus" + std::to_string(::getpid());
    window.setCaption(caption.c_str());
    // The program's image flags, and the raster flag, so the menu's picture
    // follows the raster the fitting mode made.
    zel::ImageHandler::setDefaultImageFlags(0xAF | 0x100);
    for (const char* name : {"wide.png", "tall.png", "button.png"})
        zel::ImageHandler::getInstance()->loadBitmap(name, 1, 1, 1.0f);

    zel::ZelLoop loop;
    ASSERT_EQ(zel::HandledMenu::getCount(), 2);
    ASSERT_TRUE(settleOn(loop, "DemoFirst"));
    frame(loop);
    {
        // 512 x 256 fitted into 1024 x 768: scale 2, bars of 128 rows above
        // and below. The quad carries the image's one-texel margin past its
        // reported size, so the picture reaches a few rows into the lower bar.
        const testsupport::ScreenReader screen(1024, 768);
        const Pixel green{0, 200, 0};
        const Pixel black{0, 0, 0};
        EXPECT_EQ(screen.at(512, 60), black) << "top bar";
        EXPECT_EQ(screen.at(10, 127), black) << "last row of the top bar";
        EXPECT_EQ(screen.at(10, 128), green) << "first picture row";
        EXPECT_EQ(screen.at(1014, 638), green) << "picture bottom";
        EXPECT_EQ(screen.at(10, 650), black) << "bottom bar";
        EXPECT_EQ(screen.at(512, 740), black) << "bottom bar";
        EXPECT_EQ(screen.at(100, 384), green) << "picture";
        EXPECT_EQ(screen.at(512, 332), (Pixel{220, 30, 30})) << "button";
    }

    const std::string windowId = platformtest::windowNamed(caption);
    ASSERT_FALSE(windowId.empty());
    ASSERT_EQ(platformtest::xdo("mousemove --window " + windowId + " 500 330"), 0);
    ASSERT_TRUE(framesUntil(loop, [] { return zel::Mouse::getX() == 500 && zel::Mouse::getY() == 330; }));
    ASSERT_EQ(platformtest::xdo("mousedown 1"), 0);
    zel::Widget* button = static_cast<zel::Menu*>(StatesMachine::getCurrentState())->getWidget("toSecond");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(framesUntil(loop, [button] { return button->isPressed(); }));
    zel::Log::setTagMaxLevel("Widget", 4);
    testing::internal::CaptureStderr();
    ASSERT_EQ(platformtest::xdo("mouseup 1"), 0);
    const bool arrived = settleOn(loop, "DemoSecond");
    const std::string log = testing::internal::GetCapturedStderr();
    zel::Log::setTagMaxLevel("Widget", 3);
    ASSERT_TRUE(arrived);
    EXPECT_NE(log.find("toSecond was hit"), std::string::npos) << log;
    frame(loop);
    {
        // Stretched: no bars, the whole window is the second picture.
        const testsupport::ScreenReader screen(1024, 768);
        const Pixel blue{0, 0, 200};
        for (const auto& point : {std::make_pair(2, 2), std::make_pair(512, 60), std::make_pair(512, 384),
                                  std::make_pair(1021, 765)})
            EXPECT_EQ(screen.at(point.first, point.second), blue) << point.first << "," << point.second;
    }
    window.swapBuffers();
}

} // namespace
