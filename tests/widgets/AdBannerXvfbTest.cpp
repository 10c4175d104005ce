#include "widgets/AdBanner.h"
// First: it asks GL for the framebuffer entry points.
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "application/LoopApplication.h"
#include "application/ZelLoop.h"
#include "foundation/Log.h"
#include "layout/LayoutHandler.h"
#include "loop/HighLevelScheduler.h"
#include "loop/StatesMachine.h"
#include "menu/HandledMenu.h"
#include "online/IPhoneEnvHandler.h"
#include "platform/Mouse.h"
#include "platform/TestSupport.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Canvas.h"
#include "render/Raster.h"
#include "support/Files.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"

namespace {

using Pixel = testsupport::ScreenReader::Pixel;
using zel::StatesMachine;

// One menu whose layout holds a banner-kind widget laid out for a screen
// twice the window's size, coloured by its theme.
const char* const script = ".init:\n"
                           "setlayout BannerLayout\n"
                           "theme.definetheme BannerTheme\n"
                           "theme.definewidgetimagecolorargb ad FFC81E1E active\n"
                           "settheme BannerTheme\n"
                           "addwidget ad\n"
                           "showactivityindicator\n";

class BannerMenuApp : public zel::LoopApplication {
public:
    void loadMenus() override
    {
        zel::LayoutHandler::defineLayout("BannerLayout");
        zel::LayoutHandler::defineRaster(&raster);
        zel::LayoutHandler::defineWidget("ad", 3);
        zel::LayoutHandler::defineWidgetPosition(400, 200);
        zel::LayoutHandler::defineWidgetSize(600, 160);
        zel::LayoutHandler::defineWidgetTransition("Elsewhere");
        zel::HandledMenu::loadMenuList("Menus/init.lst");
    }
    void unloadMenus() override
    {
        zel::HandledMenu::deleteAll();
        LoopApplication::unloadMenus();
    }
    zel::String getFirstState() const override { return "BannerMenu"; }

    zel::Raster raster{2048.0f, 1536.0f, 1024.0f, 768.0f, 0};
};

zel::LoopApplication* makeBannerMenu()
{
    return new BannerMenuApp();
}

class AdBannerXvfbTest : public platformtest::XvfbTest {
protected:
    AdBannerXvfbTest() : here(folder.path) { ::mkdir((folder / "Menus").c_str(), 0755); }

    void SetUp() override
    {
        XvfbTest::SetUp();
        // The test clicks with the real pointer: elsewhere than the input
        // corner, the click could land in another test's window, and moving
        // the pointer over those would feed them motion of its own.
        platformtest::Xvfb::holdInput();
        zel::Canvas::install();
        zel::ZelLoop::resetForTests();
        zel::ZelLoop::setApplicationFactory(&makeBannerMenu);
        testsupport::writeFile(folder / "Menus/init.lst", "BannerMenu\n");
        testsupport::writeFile(folder / "Menus/BannerMenu.ini", script);
    }
    void TearDown() override
    {
        zel::ZelLoop::setApplicationFactory(nullptr);
        zel::ZelLoop::resetForTests();
    }

    static void frame(zel::ZelLoop& loop)
    {
        zel::HighLevelScheduler::getInstance()->renderFrame();
        loop.update();
        ::usleep(2000);
    }

    static bool settle(zel::ZelLoop& loop)
    {
        int frames = 0;
        return platformtest::waitUntil([&] {
            frame(loop);
            zel::State* current = StatesMachine::getCurrentState();
            return ++frames > 10 && current && current->getName() == "BannerMenu" &&
                   StatesMachine::getTransitionPhase() == StatesMachine::PHASE_IDLE &&
                   StatesMachine::getStateCallCount() == 0;
        });
    }

    testsupport::ScratchFolder folder;
    testsupport::ScopedWorkingFolder here;
};

TEST_F(AdBannerXvfbTest, ALayoutBannerCoversItsMappedAreaIgnoresClicksAndVanishesWhenHidden)
{
    zel::Window window(1024, 768, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    window.setSimulatedResolution(true, 1024, 768, true);
    const std::string caption = "VornBanner" + std::to_string(::getpid());
    window.setCaption(caption.c_str());
    zel::ZelLoop loop;
    ASSERT_TRUE(settle(loop));
    EXPECT_TRUE(zel::IPhoneEnvHandler::isActivityIndicatorShown()) << "the script's showactivityindicator";

    zel::Menu* menu = static_cast<zel::Menu*>(StatesMachine::getCurrentState());
    zel::AdBanner* banner = dynamic_cast<zel::AdBanner*>(menu->getWidget("ad"));
    ASSERT_NE(banner, nullptr) << "a banner-kind definition makes a banner";

    // Laid out at 400,200 and 600 x 160 for a screen of 2048 x 1536: on the
    // window that is 200,100 and 300 x 80, size and place alike.
    frame(loop);
    {
        const testsupport::ScreenReader screen(1024, 768);
        const Pixel red{200, 30, 30};
        const Pixel black{0, 0, 0};
        EXPECT_EQ(screen.at(202, 102), red) << "top left corner";
        EXPECT_EQ(screen.at(497, 177), red) << "bottom right corner";
        EXPECT_EQ(screen.at(505, 140), black) << "right of the banner";
        EXPECT_EQ(screen.at(350, 185), black) << "below the banner";
    }

    // A real click on it: no hit, no event, no transition.
    const std::string windowId = platformtest::windowNamed(caption);
    ASSERT_FALSE(windowId.empty());
    zel::Log::setDefaultMaxLevel(4);
    testing::internal::CaptureStderr();
    ASSERT_EQ(platformtest::xdo("mousemove --window " + windowId + " 350 140 click 1"), 0);
    // Frames until the release has come: a hit is made in the frame that takes it.
    EXPECT_TRUE(platformtest::waitUntil([&] {
        frame(loop);
        return zel::Mouse::wasButtonClicked(1);
    })) << "the click never came, or a widget took it";
    const std::string log = testing::internal::GetCapturedStderr();
    zel::Log::setDefaultMaxLevel(3);
    EXPECT_EQ(log.find("was hit"), std::string::npos) << log;
    EXPECT_EQ(StatesMachine::getCurrentState(), menu);

    banner->setVisible(false);
    frame(loop);
    EXPECT_EQ(testsupport::ScreenReader(1024, 768).at(350, 140), (Pixel{0, 0, 0})) << "hidden";
    window.swapBuffers();
}

} // namespace
