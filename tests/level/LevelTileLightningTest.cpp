/*
 * Checks a tile that is on for the first part of each clock cycle and off for the rest, hurts only
 * while on, and shows a random frame at each query. The clock is set to 0 before the tile is made,
 * so the readings in the tests are also the tile's age.
 */
#include "level/LevelTileLightning.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "render/Image.h"
#include "LevelTestSupport.h"

namespace {

using leveltest::PuppetFigure;
using leveltest::SetClock;

class LightningTest : public testing::Test {
protected:
    LightningTest()
    {
        SetClock::at(0);
        bolt.reset(new zel::LevelTileLightning(&raster, "Bolt", 0, false, 0));
    }

    leveltest::RegisteredTiles tiles;
    SetClock clock;
    zel::LevelRaster raster;
    PuppetFigure figure{&raster};
    std::unique_ptr<zel::LevelTileLightning> bolt;
};

// The two lists hold clock readings at which the tile must be on and off.
struct TimingCase {
    const char* name;
    int onMs, offMs;
    std::vector<std::uint32_t> on, off;
};

TEST_F(LightningTest, OnForTheStartOfEveryCycle)
{
    // On means that the age modulo (on + off) is below the on time: with a cycle of 2000, 2399
    // gives 399 and is on, 2400 gives 400 and is off. A sum of 0 allows no modulo; then the tile
    // is on whenever its on time is above 0, as with 5 and -5.
    const std::vector<TimingCase> cases = {
        {"the defaults", 400, 1600, {0, 399, 2000, 2399}, {400, 1999, 2400}},
        {"always on", 100, 0, {0, 99, 100, 12345}, {}},
        {"never on", 0, 500, {}, {0, 250, 499, 500}},
        {"a cycle of no length", 0, 0, {}, {0, 7}},
        {"no length, but on", 5, -5, {0, 7}, {}},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        bolt->setTiming(c.onMs, c.offMs);
        for (std::uint32_t ms : c.on) {
            SetClock::at(ms);
            EXPECT_TRUE(bolt->isOn()) << ms;
            // The top byte is the alpha. While off, the tile still hands out an image, but one
            // with alpha 0.
            EXPECT_EQ(bolt->getLevelObject()->getImage()->getColor(0) >> 24, 255u) << ms;
        }
        for (std::uint32_t ms : c.off) {
            SetClock::at(ms);
            EXPECT_FALSE(bolt->isOn()) << ms;
            EXPECT_EQ(bolt->getImage()->getColor(0) >> 24, 0u) << ms;
        }
    }
}

TEST_F(LightningTest, ItHurtsWhileOnAndNotTheDefeated)
{
    SetClock::at(100);
    for (int touch = 0; touch < 3; ++touch)
        bolt->onCollisionWithFigure(&figure, false);
    // Each touch costs 5, with no pause between hits: 100 - 3 x 5 = 85. Thirty more would cost
    // 150, so health has to stop at 0.
    EXPECT_EQ(figure.getHealth(), 85.0f);
    EXPECT_EQ(figure.state, 48);
    for (int touch = 0; touch < 30; ++touch)
        bolt->onCollisionWithFigure(&figure, false);
    EXPECT_EQ(figure.getHealth(), 0.0f);

    PuppetFigure other(&raster);
    // Past the 400 ms of the default on time.
    SetClock::at(500);
    bolt->onCollisionWithFigure(&other, false);
    EXPECT_EQ(other.getHealth(), 100.0f);
    SetClock::at(100);
    for (int state : {49, 51}) {
        other.state = state;
        bolt->onCollisionWithFigure(&other, false);
        EXPECT_EQ(other.getHealth(), 100.0f) << state;
    }
}

TEST_F(LightningTest, EachQueryShowsARandomFrame)
{
    std::vector<int> seen(2, 0);
    // With two equally likely frames, 40 draws would miss one of them only about once in 2^39
    // runs.
    for (int i = 0; i < 40; ++i)
        ++seen[static_cast<std::size_t>((bolt->getImage(), bolt->getImage()->getFrame()))];
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    bolt->setBlendMode(1);
    EXPECT_EQ(bolt->getImage()->getBlendMode(), 1);
    EXPECT_NE(bolt->getImage()->getFlags() & zel::Image::FLAG_BLEND, 0u);
}

} // namespace
