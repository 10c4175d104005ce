/*
 * Checks a sprite that loops through an image strip by the clock, may show another strip for
 * certain figure states, and can turn as its figure moves sideways. The fixture loads the pictures
 * and sets the clock to 10000 before a test makes its sprite, so every time below counts from
 * there. All strips share that one start time, and each wraps the step count by its own number of
 * frames. Turning depends on the position seen at the previous drawing and not on the clock.
 */
#include "figures/SpriteFrameLoop.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "render/Image.h"
#include "FigureTestSupport.h"
#include "support/LogCapture.h"

namespace {

using figuretest::CharacterPictures;
using leveltest::PuppetFigure;
using leveltest::SetClock;

class SpriteFrameLoopTest : public testing::Test {
protected:
    SpriteFrameLoopTest()
        : pictures("Ball", {{"Roll", 4}, {"Jump", 3}, {"Hurt", 2}}, {200, 200, 200}, {20, 20, 20})
    {
        // The sprites are made from an image name alone, so the pictures have to be loaded before
        // the first one is built.
        pictures.load();
        SetClock::at(10000);
    }

    SetClock clock;
    CharacterPictures pictures;
};

struct FrameCase {
    std::uint32_t ms;
    int frame;
};

TEST_F(SpriteFrameLoopTest, TheFrameCountsHundredMillisecondStepsSinceTheSpriteWasMade)
{
    zel::SpriteFrameLoop sprite("BallRoll");
    // The frame is the elapsed time divided by 100, cut to a whole number and wrapped at 4: 399
    // gives 3, 400 wraps to 0, and 1050 gives 10, which leaves 2.
    const FrameCase cases[] = {{0, 0}, {99, 0}, {100, 1}, {250, 2}, {399, 3}, {400, 0}, {1050, 2}};
    for (const FrameCase& c : cases) {
        SetClock::at(10000 + c.ms);
        sprite.getCollisionInfo();
        EXPECT_EQ(sprite.getCurrentImage(), sprite.getDefaultImage());
        EXPECT_EQ(sprite.getDefaultImage()->getFrame(), c.frame) << c.ms;
    }
    const std::uint32_t flags = sprite.getDefaultImage()->getFlags();
    // Masking with 41 tests three bits together and ignores whatever other flags are set.
    EXPECT_EQ(flags & 41u, 41u) << "blending, rotation and linear filtering";
}

TEST_F(SpriteFrameLoopTest, TheFirstImageAddedForTheFiguresStateIsShownOnTheSameClock)
{
    zel::SpriteFrameLoop sprite("BallRoll");
    sprite.addStateImage(17, "BallJump");
    // A second image for the same state is accepted but does not replace the first: state 17 goes
    // on showing BallJump.
    sprite.addStateImage(17, "BallHurt");
    sprite.addStateImage(0, "BallHurt");
    zel::Image* jumpImage = nullptr;
    zel::Image* hurtImage = nullptr;

    SetClock::at(10500);
    sprite.getCollisionInfo();
    hurtImage = sprite.getCurrentImage();
    EXPECT_EQ(hurtImage->getName(), zel::String("BallHurt")) << "no figure counts as state 0";
    // 500 milliseconds are 5 steps, and 5 wrapped at the 2 frames of this strip is 1.
    EXPECT_EQ(hurtImage->getFrame(), 1);

    zel::LevelRaster raster;
    PuppetFigure figure(&raster);
    figure.setSprite(&sprite);
    figure.state = 17;
    SetClock::at(10700);
    sprite.render();
    jumpImage = sprite.getCurrentImage();
    EXPECT_EQ(jumpImage->getName(), zel::String("BallJump"));
    EXPECT_EQ(jumpImage->getFrame(), 7 % 3);
    // State 5 has no image of its own, so the default strip returns, at the frame it would have
    // reached had it been shown all along.
    figure.state = 5;
    sprite.render();
    EXPECT_EQ(sprite.getCurrentImage(), sprite.getDefaultImage());
    EXPECT_EQ(sprite.getDefaultImage()->getFrame(), 7 % 4) << "a state change does not restart the loop";
    EXPECT_EQ(sprite.getCollisionInfo(), sprite.getDefaultImage()->getCollisionInfo());
}

struct RollCase {
    float x;
    float rotation;
};

// The turn is a running sum of 1.5 degrees for each pixel moved since the last drawing, so every
// row builds on the one before it.
TEST_F(SpriteFrameLoopTest, ARollingPictureTurnsWithTheHorizontalDistanceMoved)
{
    zel::LevelRaster raster;
    PuppetFigure figure(&raster);
    zel::SpriteFrameLoop sprite("BallRoll");
    figure.setSprite(&sprite);
    sprite.setRotateWithMovement(true, 1.5f);
    // The first drawing measures from x 0.
    const RollCase cases[] = {{200, 300}, {210, 315}, {200, 300}, {200, 300}, {100, 150}};
    for (const RollCase& c : cases) {
        figure.getLevelObject()->setPosition(c.x, 50);
        sprite.render();
        EXPECT_FLOAT_EQ(sprite.getRotation(), c.rotation) << c.x;
        EXPECT_FLOAT_EQ(sprite.getCurrentImage()->getRotation(), c.rotation);
    }
    // Switched off: the turn stays, and moving adds nothing.
    sprite.setRotateWithMovement(false, 1.5f);
    figure.getLevelObject()->setPosition(400, 50);
    sprite.render();
    EXPECT_FLOAT_EQ(sprite.getRotation(), 150.0f);
    EXPECT_FLOAT_EQ(sprite.getCurrentImage()->getRotation(), 150.0f);
    // The position moved meanwhile is remembered: on again, from 400.
    sprite.setRotateWithMovement(true, 1.5f);
    figure.getLevelObject()->setPosition(410, 50);
    sprite.render();
    // Only the 10 pixels from 400 to 410 count, adding 15 to 150. Had the sprite kept 100 as its
    // last position, the jump to 400 would have been added too.
    EXPECT_FLOAT_EQ(sprite.getRotation(), 165.0f);
}

TEST_F(SpriteFrameLoopTest, UnknownImagesAreNamedAndGiveNoOutline)
{
    std::unique_ptr<zel::SpriteFrameLoop> sprite;
    auto lines = testsupport::logged([&] { sprite = std::make_unique<zel::SpriteFrameLoop>("Nothing"); });
    EXPECT_EQ(leveltest::tagged(lines, "SpriteFrameLoop"),
              std::vector<std::string>{" w [SpriteFrameLoop] No images"});
    // Captured separately, so that the constructor's warning is not mixed with the one for the
    // unknown state image.
    lines = testsupport::logged([&] { sprite->addStateImage(17, "Neither"); });
    EXPECT_EQ(leveltest::tagged(lines, "SpriteFrameLoop"),
              std::vector<std::string>{" w [SpriteFrameLoop] addStateImage imageIdentifier does not exist"});
    EXPECT_EQ(sprite->getCollisionInfo(), nullptr);
    // The current image is an object even when nothing was found; frame -1 marks it as empty.
    // Drawing and loading textures must cope with it as well.
    EXPECT_EQ(sprite->getCurrentImage()->getFrame(), -1);
    sprite->render();
    sprite->loadTextures();
}

} // namespace
