/*
 * Drives a banner with a hand-moved tick count and a simulated pointer to check when it refreshes,
 * which colour it takes and that it ignores clicks. A counting subclass sees the refreshes that
 * update() makes once enough ticks have passed. The clock must be moved before update(), since the
 * banner compares times only there.
 */
#include "widgets/AdBanner.h"

#include <gtest/gtest.h>

#include <string>

#include "widgets/WidgetTestSupport.h"

namespace {

using widgettest::fakeTicks;
using widgettest::journal;

// Counts its refreshes.
class CountingBanner : public zel::AdBanner {
public:
    CountingBanner() : AdBanner(100, 100, 200, 50, 0xFFFFFFFFu, nullptr) {}
    void refresh() override
    {
        ++refreshes;
        AdBanner::refresh();
    }
    int refreshes = 0;
};

class AdBannerTest : public widgettest::WidgetScreenTest {};

TEST_F(AdBannerTest, RefreshComesStrictlyAfterItsInterval)
{
    struct Case {
        int interval;
        std::vector<int> steps;
        int refreshes;
    };
    // In the third row 15001 ticks bring a refresh and restart the count; 15000 more are not
    // enough, but one more is. A negative interval turns refreshing off.
    const Case cases[] = {
        {15000, {15000}, 0},
        {15000, {15001}, 1},
        {15000, {15001, 15000, 1}, 2},
        {0, {0, 1, 1}, 2},
        {-1, {100000, 100000}, 0},
    };
    for (const Case& c : cases) {
        // The clock runs on from row to row, so each row takes a new banner, which counts from its
        // construction.
        CountingBanner banner;
        // Rows with 15000 leave the setter out and so check the default interval.
        if (c.interval != 15000)
            banner.setRefreshInterval(c.interval);
        for (const int step : c.steps) {
            fakeTicks() += static_cast<std::uint32_t>(step);
            banner.update();
        }
        EXPECT_EQ(banner.refreshes, c.refreshes) << c.interval;
    }
}

TEST_F(AdBannerTest, EveryImageColourSetterRecoloursTheBanner)
{
    zel::AdBanner banner(0, 0, 10, 10, 0xFFFFFFFFu, nullptr);
    EXPECT_EQ(banner.getBannerColor(), 0xFFFFFFFFu);
    banner.setActiveImageColorARGB(0x11111111u);
    EXPECT_EQ(banner.getBannerColor(), 0x11111111u);
    banner.setInactiveImageColorARGB(0x22222222u);
    EXPECT_EQ(banner.getBannerColor(), 0x22222222u);
    banner.setDownImageColorARGB(0x33333333u);
    EXPECT_EQ(banner.getBannerColor(), 0x33333333u);
    banner.setOverImageColorARGB(0x80FF0000u);
    EXPECT_EQ(banner.getBannerColor(), 0x80FF0000u);
}

TEST_F(AdBannerTest, AClickOnTheBannerDoesNothing)
{
    zel::AdBanner banner(100, 100, 200, 50, 0xFFFFFFFFu, nullptr);
    banner.setName("ad");
    // Name, transition and owner are set so that a hit would have something to report.
    banner.setTransition("Other");
    banner.setOwnerState(menu.get());
    testing::internal::CaptureStderr();
    press(150, 120);
    banner.update();
    hover(150, 120);
    banner.update();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("was hit"), std::string::npos) << log;
    EXPECT_FALSE(banner.wasHit());
    EXPECT_FALSE(banner.isPressed());
    EXPECT_FALSE(banner.isMouseOver());
    EXPECT_TRUE(journal().empty());
}

} // namespace
