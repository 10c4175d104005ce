/*
 * Checks a static registry that maps names to rasters: lookup, replacement and clearing. The
 * registry outlives a single test, so the fixture empties it after each one and no test sees names
 * left by another.
 */
#include "render/RasterHandler.h"

#include <gtest/gtest.h>

#include "render/Raster.h"

namespace {

using zel::Raster;
using zel::RasterHandler;

class RasterHandlerTest : public ::testing::Test {
protected:
    void TearDown() override { RasterHandler::unloadAll(); }
};

TEST_F(RasterHandlerTest, EmptyAndUnknownNamesGiveNull)
{
    // The sizes are usable, so the empty name alone must cause the refusal.
    EXPECT_EQ(RasterHandler::addRaster("", 1024, 768, 1280, 1024, 1), nullptr);
    EXPECT_EQ(RasterHandler::getRaster(""), nullptr);
    EXPECT_EQ(RasterHandler::getRaster("menu"), nullptr);
}

TEST_F(RasterHandlerTest, NamesAreExactAndASecondRegistrationReplacesTheFirst)
{
    Raster* first = RasterHandler::addRaster("menu", 1024, 768, 1280, 1024, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(RasterHandler::getRaster("menu"), first);
    EXPECT_EQ(RasterHandler::getRaster("Menu"), nullptr);

    // With flags 0 each axis scales by itself, so 1920 / 1024 gives the 1.875 checked below. From
    // here on, first may dangle and must not be dereferenced.
    Raster* second = RasterHandler::addRaster("menu", 1024, 768, 1920, 1080, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(RasterHandler::getRaster("menu"), second);
    EXPECT_FLOAT_EQ(second->getScaleX(), 1.875f);
    // The first raster is gone: the sanitizer build reports a leak otherwise.
}

TEST_F(RasterHandlerTest, UnloadAllEmptiesTheRegistryWhichStaysUsable)
{
    RasterHandler::addRaster("a", 1, 1, 2, 2, 0);
    RasterHandler::addRaster("b", 1, 1, 3, 3, 0);
    RasterHandler::unloadAll();
    EXPECT_EQ(RasterHandler::getRaster("a"), nullptr);
    EXPECT_EQ(RasterHandler::getRaster("b"), nullptr);
    Raster* again = RasterHandler::addRaster("a", 1, 1, 4, 4, 0);
    EXPECT_EQ(RasterHandler::getRaster("a"), again);
}

} // namespace
