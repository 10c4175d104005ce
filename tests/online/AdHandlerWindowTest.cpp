/*
 * Puts AdHandler through real windows of several sizes and reads back the banner, its place and
 * the device flags of the configuration request, then checks which names are accepted. The static
 * calls write process-wide state, read here through adState(), so what one test leaves there is
 * what the next one finds.
 */
#include "online/AdHandler.h"

#include <gtest/gtest.h>

#include <string>

#include "OnlineTestSupport.h"
#include "online/AdHandlerTestAccess.h"
#include "online/HTTPRequest.h"
#include "platform/TestSupport.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Canvas.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace {

using zel::AdHandler;

class AdHandlerWindowTest : public platformtest::XvfbTest {
protected:
    // The base class goes first because it provides the display the windows need. APPDATA then
    // points into the scratch folder, so that files kept there stay out of the user's own.
    void SetUp() override
    {
        XvfbTest::SetUp();
        zel::Canvas::install();
        appData = std::make_unique<testsupport::ScopedEnv>("APPDATA", user.path.c_str());
        AdHandler::setServer("127.0.0.1", onlinetest::closedPort());
    }
    void TearDown() override
    {
        AdHandler::setServer("", 80);
        appData.reset();
    }

    // Declared before appData, so the folder is destroyed last and the variable never outlives it.
    testsupport::ScratchFolder user;
    std::unique_ptr<testsupport::ScopedEnv> appData;
};

// Real windows of each size: the banner a network gets and where, and the
// device class the configuration request reports.
TEST_F(AdHandlerWindowTest, BannersAndTheDeviceClassFollowTheWindowSize)
{
    AdHandler handler;
    ASSERT_TRUE(AdHandler::setAdvertiser("iad", AdHandler::defaultPosition, AdHandler::defaultPosition));
    EXPECT_EQ(onlinetest::adState().currentBanner, "iad_320x50") << "no window";
    EXPECT_EQ(onlinetest::adState().currentBannerX, -364);
    EXPECT_EQ(onlinetest::adState().currentBannerY, -90);

    struct Case {
        int width;
        int height;
        const char* network;
        const char* banner;
        int x;
        int y;
        const char* deviceClass;
    };
    // Most places come from centring a 728x90 box at the bottom edge, whatever the banner: 800x600
    // gives (800 - 728) / 2 = 36 and 600 - 90 = 510. The two phone sizes use 320x50 instead:
    // 480x320 gives 80 and 270. Halves round down, below zero too: 319 gives -409 / 2 = -205. The
    // rows with 319 and 1025 miss a device size by one pixel and report neither device.
    const Case cases[] = {
        {1024, 768, "admob", "admob_728x90", 148, 678, "iphone=0&ipad=1"},
        {480, 320, "admob", "admob_320x50", 80, 270, "iphone=1&ipad=0"},
        {768, 1024, "tapjoy", "tapjoy_768x90", 20, 934, "iphone=0&ipad=1"},
        {800, 600, "mobfox", "mobfox_320x50", 36, 510, "iphone=0&ipad=0"},
        {600, 400, "iad", "iad_320x50", -64, 310, "iphone=0&ipad=0"},
        {320, 480, "mobclix", "mobclix_320x50", 0, 430, "iphone=1&ipad=0"},
        {319, 480, "mobclix", "mobclix_320x50", -205, 390, "iphone=0&ipad=0"},
        {1025, 768, "admob", "admob_320x50", 148, 678, "iphone=0&ipad=0"},
    };
    zel::Window window(cases[0].width, cases[0].height, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        window.recreate(c.width, c.height, 32, false);
        ASSERT_EQ(zel::Window::getCurrentWidth(), c.width) << size;
        ASSERT_EQ(zel::Window::getCurrentHeight(), c.height) << size;
        EXPECT_TRUE(AdHandler::setAdvertiser(c.network, AdHandler::defaultPosition, AdHandler::defaultPosition)) << size;
        EXPECT_EQ(onlinetest::adState().currentBanner, c.banner) << size;
        EXPECT_EQ(onlinetest::adState().currentAdvertiser, c.network) << size;
        EXPECT_EQ(onlinetest::adState().currentBannerX, c.x) << size;
        EXPECT_EQ(onlinetest::adState().currentBannerY, c.y) << size;

        AdHandler::connect();
        ASSERT_NE(handler.getRequest(), nullptr);
        handler.getRequest()->update();
        // The ampersands on both sides make the match cover whole parameters, so ipad=1 is not
        // found inside a longer value.
        EXPECT_NE(handler.getRequest()->getTarget().getText().find("&" + std::string(c.deviceClass) + "&"),
                  std::string::npos)
            << size << ": " << handler.getRequest()->getTarget().getText();
    }
}

TEST(AdHandlerNames, OnlyNetworksAndTheirBannersAreAcceptedAndAnExplicitPlaceIsKept)
{
    struct Case {
        const char* name;
        int x;
        bool accepted;
        const char* banner;
    };
    // A full banner name is taken as it stands, while a bare network name gets its size from the
    // window. Case matters (AdMob is refused), and so does the size (admob_999x9 is refused).
    const Case cases[] = {
        {"admob_468x60", 10, true, "admob_468x60"}, {"iad_1024x66", -32767, true, "iad_1024x66"},
        {"AdMob", 10, false, ""},                   {"chartboost", 10, false, ""},
        {"", 10, false, ""},                        {"admob_999x9", 10, false, ""},
    };
    for (const Case& c : cases) {
        // Reset for each name, so that a refused one is seen to leave banner and place alone.
        onlinetest::adState().currentBanner = "";
        onlinetest::adState().currentBannerX = 0;
        EXPECT_EQ(AdHandler::setAdvertiser(c.name, c.x, 20), c.accepted) << c.name;
        EXPECT_EQ(onlinetest::adState().currentBanner, c.banner) << c.name;
        EXPECT_EQ(onlinetest::adState().currentBannerX, c.accepted ? c.x : 0) << c.name;
    }
    onlinetest::adState().currentAdvertiser = "";
}

} // namespace
