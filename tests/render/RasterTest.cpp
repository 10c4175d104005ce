/*
 * Checks how a raster maps layout coordinates to screen coordinates and back. A table fixes the
 * scales and offsets for each combination of flags, then round trips and a few known points test
 * the conversions built on them. The last test covers a scale of zero, where the mapping cannot be
 * inverted.
 */
#include "render/Raster.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using zel::Raster;

struct MappingCase {
    const char* name;
    float layoutWidth, layoutHeight, screenWidth, screenHeight;
    int flags;
    float scaleX, scaleY, offsetX, offsetY;
};

TEST(RasterTest, ScalesAndOffsetsFollowTheFlags)
{
    // Offsets centre the scaled layout: half of screen size minus layout size times scale. Fit
    // takes the smaller ratio, 1.25 of 1.25 and 1.333, so the height becomes 960 and (1024 - 960)
    // / 2 = 32. Cover takes the larger, so the width overflows and its offset is negative. Whole
    // numbers round down: 1.875 becomes 1, and 800 / 1024 becomes 0.
    const MappingCase cases[] = {
        {"fit", 1024, 768, 1280, 1024, 1, 1.25f, 1.25f, 0, 32},
        {"cover", 1024, 768, 1280, 1024, 5, 4.0f / 3.0f, 4.0f / 3.0f, -42.666668f, 0},
        {"whole numbers", 1024, 768, 1920, 1080, 2, 1, 1, 448, 156},
        {"stretch", 1024, 768, 1920, 1080, 0, 1.875f, 1.40625f, 0, 0},
        {"oversize alone changes nothing", 1024, 768, 1920, 1080, 4, 1.875f, 1.40625f, 0, 0},
        {"rounding before the choice", 1024, 768, 2560, 1600, 3, 2, 2, 256, 32},
        {"unknown bits stored only", 1024, 768, 1920, 1080, 0x40, 1.875f, 1.40625f, 0, 0},
        {"whole numbers on a smaller screen", 1024, 768, 800, 600, 2, 0, 0, 400, 300},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Raster raster(c.layoutWidth, c.layoutHeight, c.screenWidth, c.screenHeight, c.flags);
        EXPECT_FLOAT_EQ(raster.getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(raster.getScaleY(), c.scaleY);
        // An absolute tolerance, because subtracting nearly equal sizes magnifies float rounding
        // relative to the small result.
        EXPECT_NEAR(raster.getOffsetX(), c.offsetX, 1e-4);
        EXPECT_NEAR(raster.getOffsetY(), c.offsetY, 1e-4);
        EXPECT_EQ(raster.getFlags(), c.flags);
    }
}

TEST(RasterTest, ConversionsGoBothWays)
{
    const Raster rasters[] = {
        Raster(), Raster(1024, 768, 1280, 1024, 1), Raster(1024, 768, 1280, 1024, 5), Raster(1024, 768, 1920, 1080, 2),
        Raster(1024, 768, 1920, 1080, 0),
    };
    const float values[] = {0.0f, 1.0f, -17.5f, 512.0f, 1023.25f};
    for (const Raster& raster : rasters) {
        for (float v : values) {
            // A round trip needs a nonzero scale, which all the rasters above have.
            EXPECT_NEAR(raster.fromScreenX(raster.toScreenX(v)), v, 1e-3) << v;
            EXPECT_NEAR(raster.fromScreenY(raster.toScreenY(v)), v, 1e-3) << v;
            EXPECT_NEAR(raster.fromScreenWidth(raster.toScreenWidth(v)), v, 1e-3) << v;
            EXPECT_NEAR(raster.fromScreenHeight(raster.toScreenHeight(v)), v, 1e-3) << v;
        }
    }
    // The identity maps every value to itself.
    EXPECT_FLOAT_EQ(Raster().toScreenX(123.5f), 123.5f);
    EXPECT_FLOAT_EQ(Raster().fromScreenY(-7.0f), -7.0f);
    // Screen positions of the fitted layout: its corners sit on the bars.
    const Raster fitted(1024, 768, 1280, 1024, 1);
    // With scale 1.25 and vertical offset 32, 768 * 1.25 + 32 = 992; the horizontal offset is 0,
    // so 640 / 1.25 = 512.
    EXPECT_FLOAT_EQ(fitted.toScreenY(0), 32);
    EXPECT_FLOAT_EQ(fitted.toScreenY(768), 992);
    EXPECT_FLOAT_EQ(fitted.fromScreenX(640), 512);
}

TEST(RasterTest, AZeroScaleMapsEveryScreenValueToTheLayoutOrigin)
{
    const Raster raster(1024, 768, 800, 600, Raster::RASTER_SCALE_IN_INTEGERS);
    // Stops the test here if the scale is not exactly zero, since the checks below rest on it.
    ASSERT_EQ(raster.getScaleX(), 0.0f);
    EXPECT_FLOAT_EQ(raster.toScreenX(500), 400);
    EXPECT_FLOAT_EQ(raster.toScreenWidth(500), 0);
    // 400 is the horizontal offset itself, where a plain division would be 0 / 0 and give NaN; the
    // other values would give infinities.
    for (float v : {0.0f, 400.0f, 799.0f}) {
        EXPECT_EQ(raster.fromScreenX(v), 0.0f) << v;
        EXPECT_EQ(raster.fromScreenY(v), 0.0f) << v;
        EXPECT_EQ(raster.fromScreenWidth(v), 0.0f) << v;
        EXPECT_EQ(raster.fromScreenHeight(v), 0.0f) << v;
    }
}

} // namespace
