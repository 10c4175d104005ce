#include "level/LevelTileSpring.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "render/Image.h"
#include "LevelTestSupport.h"

namespace {

using leveltest::SetClock;

TEST(LevelTileSpringTest, ATouchSquashesItAndItSpringsBack)
{
    leveltest::RegisteredTiles tiles;
    SetClock clock;
    SetClock::at(0);
    zel::LevelRaster raster;
    leveltest::PuppetFigure figure(&raster);
    zel::LevelTileSpring spring(&raster, "Spring", 0x2000, false);
    zel::Image* image = spring.getImage();
    // Squashed towards the bottom edge of the 48 x 48 quad it draws (the
    // image reports the 46 x 46 inside its frame's one-texel edge).
    EXPECT_EQ(image->getHandleY(zel::Image::HANDLE_SCALE), 48.0f);
    EXPECT_EQ(image->getHandleX(zel::Image::HANDLE_SCALE), 23.0f);
    EXPECT_EQ(spring.getPhase(), 0);

    SetClock::at(1000);
    spring.onCollisionWithFigure(&figure, false);
    const struct {
        std::uint32_t ms;
        float scaleY;
        int phase;
    } steps[] = {{1000, 1.0f, 1}, {1030, 0.525f, 1}, {1040, 0.05f, 2}, {1060, 0.2875f, 2},
                 {1080, 0.525f, 2}, {1120, 1.0f, 2}, {1121, 1.0f, 2}, {1122, 1.0f, 0}};
    for (const auto& step : steps) {
        SetClock::at(step.ms);
        if (step.ms == 1060)
            spring.onCollisionWithFigure(&figure, false);
        EXPECT_NEAR(spring.getLevelObject()->getImage()->getScaleY(), step.scaleY, 1e-6) << step.ms;
        EXPECT_EQ(spring.getPhase(), step.phase) << step.ms;
        // Squeezed past half, only the bottom rows of the 46, two to a pixel
        // of the 48-pixel quad, with one row kept above them.
        const int shown = step.scaleY >= 1.0f ? 46 : std::min(45, static_cast<int>(std::ceil(96 * step.scaleY)));
        EXPECT_EQ(image->getInsetTop(), 46 - shown) << step.ms;
    }
    EXPECT_EQ(figure.getHealth(), 100.0f);
}

} // namespace
