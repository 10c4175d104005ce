/*
 * Checks how a character sprite picks one of its four image strips, a frame and a facing from the
 * state, speed and state time of its figure. The fixture makes the pictures, a test builds the
 * sprite from them and attaches it to a puppet figure whose fields it sets directly. Both asking
 * for the outline and drawing make the choice, and the two must agree. Frame and mirroring are
 * remembered per image, so earlier steps affect later results. The last test leaves strips out and
 * expects warnings but a working sprite.
 */
#include "figures/SpriteCharacter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelRaster.h"
#include "render/CollisionInfo.h"
#include "render/Image.h"
#include "FigureTestSupport.h"
#include "support/BmpWriter.h"
#include "support/LogCapture.h"

namespace {

using figuretest::CharacterPictures;
using leveltest::PuppetFigure;

// The channels are given as blue, green, red, so the large last value makes this one red.
const testsupport::Bgr red{40, 40, 200};
const testsupport::Bgr blue{200, 40, 40};

enum Which { none, walk, jump, turn, hurt };

// One row sets the figure's state, speed and state time, then names the image, frame and
// horizontal scale expected; a facing of -1 means mirrored.
struct ChoiceCase {
    const char* name;
    int state;
    float speed;
    float time;
    Which image;
    int frame;
    float facing;
};

class SpriteCharacterTest : public testing::Test {
protected:
    SpriteCharacterTest()
        : pictures("Hero", {{"Walk", 6}, {"Jump", 5}, {"Turn", 8}, {"Hurt", 2}}, red, blue)
    {
    }

    // Turns a table entry into the sprite's own image, so that a row can be written before the
    // sprite's pointers are known and still be compared by address.
    zel::Image* imageOf(zel::SpriteCharacter& sprite, Which which)
    {
        switch (which) {
        case walk:
            return sprite.getWalkImage();
        case jump:
            return sprite.getJumpImage();
        case turn:
            return sprite.getTurnImage();
        case hurt:
            return sprite.getHurtImage();
        default:
            return nullptr;
        }
    }

    CharacterPictures pictures;
};

// One sprite through a run of figure states: the choice depends on the
// figure as it is, and on what each image showed before.
TEST_F(SpriteCharacterTest, TheImageAndFrameFollowTheFiguresStateSpeedAndTime)
{
    zel::SpriteCharacter sprite(zel::String(pictures.bitmap), "Hero");
    zel::CollisionInfo* outline = sprite.getCollisionInfo();
    EXPECT_EQ(sprite.getCurrentImage(), sprite.getTurnImage()) << "without a figure: at rest in state 0";
    EXPECT_EQ(sprite.getTurnImage()->getFrame(), 0);
    EXPECT_EQ(outline, sprite.getTurnImage()->getCollisionInfo());
    ASSERT_NE(outline, nullptr);

    zel::LevelRaster raster;
    PuppetFigure figure(&raster);
    figure.setSprite(&sprite);
    // The order of the rows matters. The walk image gets frame 1 and a mirror in "walking left";
    // the rows for states 25 and 73 expect that same frame 1 with the mirror undone by their
    // positive speed. At speed 0 an image keeps the facing it had, so "stopped" is still mirrored
    // from the row before it. Walk frames are the state time times 0.175, cut to a whole number
    // and wrapped: 41 gives 7, and 7 of 6 frames is 1. A jump does not wrap but holds its last
    // frame, 4 of 5.
    const std::vector<ChoiceCase> cases = {
        {"standing", 0, 0, 0, turn, 0, 1},
        {"barely moving: turn frame by speed", 0, 0.05f, 0, turn, 4, 1},
        {"moving: walk", 0, 0.1f, 0, walk, 0, 1},
        {"walk frame 7 of 6 loops to 1", 1, 3, 41, walk, 1, 1},
        {"0.175f is below 0.175: 40 gives 6, frame 0", 1, 3, 40, walk, 0, 1},
        {"jump held at its last frame, mirrored", 17, -2, 100, jump, 4, -1},
        {"speed 0 keeps the mirror", 17, 0, 100, jump, 4, -1},
        {"jump faces right again", 17, 2, 3, jump, 0, 1},
        {"walking left", 1, -2, 41, walk, 1, -1},
        {"slowing to a turn, still mirrored", 1, -0.05f, 41, turn, 4, -1},
        {"stopped", 1, 0, 41, turn, 0, -1},
        {"sprung: walk, frame left alone", 25, 3, 99, walk, 1, 1},
        {"jetpack: walk, frame left alone", 73, 3, 5, walk, 1, 1},
        {"state 32: turn, frame left alone", 32, 3, 5, turn, 0, 1},
        {"hurt", 48, -3, 0, hurt, 0, -1},
        {"defeated", 49, 3, 0, hurt, 0, 1},
        {"any other state: walk", 5, 3, 1000, walk, 1, 1},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        figure.state = c.state;
        figure.speedX = c.speed;
        figure.stateTime = c.time;
        // Asked for before anything is drawn: the outline has to belong to the image chosen for
        // the new state, not to the one shown in the previous row.
        zel::CollisionInfo* given = sprite.getCollisionInfo();
        zel::Image* image = imageOf(sprite, c.image);
        EXPECT_EQ(sprite.getCurrentImage(), image);
        EXPECT_EQ(image->getFrame(), c.frame);
        EXPECT_EQ(image->getScaleX(), c.facing);
        ASSERT_EQ(given, image->getCollisionInfo());
        ASSERT_NE(given, nullptr);
        // Only a moving figure turns the outline of the frame shown.
        if (c.speed != 0.0f) {
            EXPECT_EQ(given->getScaleX(), c.facing);
        }
        // Drawing takes the same choice and draws at the sprite's position.
        sprite.setPosition(33, 44);
        sprite.render();
        EXPECT_EQ(sprite.getCurrentImage(), image);
        EXPECT_EQ(image->getX(), 33.0f);
        EXPECT_EQ(image->getY(), 44.0f);
    }
}

struct MissingCase {
    std::vector<CharacterPictures::Strip> strips;
    std::vector<std::string> warnings;
};

TEST(SpriteCharacterMissingTest, MissingImagesAreNamedAndTheSpriteStillWorks)
{
    // The first set has walk and jump strips but no turn or hurt. The second holds only a strip
    // that the sprite does not look for, so all four are missing. Warnings come in a fixed order:
    // Walk, Jump, Turn, Hurt.
    const std::vector<MissingCase> cases = {
        {{{"Walk", 2}, {"Jump", 2}},
         {" w [SpriteCharacter] No images for Turn", " w [SpriteCharacter] No images for Hurt"}},
        {{{"Other", 1}},
         {" w [SpriteCharacter] No images for Walk", " w [SpriteCharacter] No images for Jump",
          " w [SpriteCharacter] No images for Turn", " w [SpriteCharacter] No images for Hurt"}},
    };
    for (const MissingCase& c : cases) {
        CharacterPictures pictures("Hero", c.strips, red, blue);
        std::unique_ptr<zel::SpriteCharacter> sprite;
        // The sprite is made inside the capture because its constructor writes the warnings; the
        // pointer lives outside so that the sprite can be used afterwards.
        const auto lines = testsupport::logged(
            [&] { sprite = std::make_unique<zel::SpriteCharacter>(zel::String(pictures.bitmap), "Hero"); });
        EXPECT_EQ(leveltest::tagged(lines, "SpriteCharacter"), c.warnings);

        zel::LevelRaster raster;
        PuppetFigure figure(&raster);
        figure.setSprite(sprite.get());
        // These states select turn, jump, turn and hurt in that order, so both missing and present
        // images are met in the first case. The small negative speed keeps state 0 on the turn
        // image and also exercises mirroring.
        for (int state : {0, 17, 32, 48}) {
            figure.state = state;
            figure.speedX = -0.05f;
            figure.stateTime = 30;
            zel::CollisionInfo* given = sprite->getCollisionInfo();
            // A missing strip still yields an image object, so the pointer can be followed. It has
            // no bitmap, no outline, and frame -1.
            if (!sprite->getCurrentImage()->hasBitmap()) {
                EXPECT_EQ(given, nullptr) << state;
                EXPECT_EQ(sprite->getCurrentImage()->getFrame(), -1);
            }
            sprite->render();
        }
        sprite->loadTextures();
    }
}

} // namespace
