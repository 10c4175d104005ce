/*
 * Checks that a tile's horizontal scale is the sine of its age, counted from its own construction,
 * with one degree per millisecond.
 */
#include "level/LevelTileRotating.h"

#include <gtest/gtest.h>

#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "render/Image.h"
#include "LevelTestSupport.h"

namespace {

using leveltest::SetClock;

TEST(LevelTileRotatingTest, ItsWidthFollowsTheSineOfItsAge)
{
    leveltest::RegisteredTiles tiles;
    SetClock clock;
    SetClock::at(1000);
    zel::LevelRaster raster;
    zel::LevelTileRotating wheel(&raster, "Wheel", 0, false);
    // At 1030 the wheel is 30 ms old, and sin(30) = 0.5; past 180 ms the scale is negative, which
    // mirrors the picture.
    const struct {
        std::uint32_t ms;
        float scaleX;
    } steps[] = {{1000, 0}, {1030, 0.5f}, {1090, 1}, {1180, 0}, {1210, -0.5f}, {1270, -1}, {1360, 0}};
    for (const auto& step : steps) {
        SetClock::at(step.ms);
        zel::Image* image = wheel.getLevelObject()->getImage();
        EXPECT_NEAR(image->getScaleX(), step.scaleX, 1e-5) << step.ms;
        EXPECT_EQ(image->getScaleY(), 1.0f);
    }
    // A wheel made later turns out of step with the first.
    SetClock::at(1030);
    // Its age is 0 while the first wheel's is 30, so the scales are 0 and 0.5.
    zel::LevelTileRotating late(&raster, "Wheel", 0, false);
    EXPECT_NEAR(late.getImage()->getScaleX(), 0.0f, 1e-5);
}

} // namespace
