// A runner and a platform character on a built level, steered by
// scripted controllers for a fixed number of frames and drawn by the raster
// in a real window; pixels read back.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "figures/GameFigureHorizontalRunner.h"
#include "figures/GameFigurePlatformChar.h"
#include "figures/SpriteCharacter.h"
#include "level/LevelBuilder.h"
#include "level/LevelBuilderTestSupport.h"
#include "level/LevelObject.h"
#include "level/LevelWindowFixture.h"
#include "render/ImageHandler.h"
#include "FigureTestSupport.h"
#include "support/Screenshot.h"

namespace {

using figuretest::CharacterPictures;
using figuretest::ScriptedController;
using figuretest::ScriptStep;
using Pixel = testsupport::ScreenReader::Pixel;

// The tops of built bricks.
const Pixel grass{64, 153, 51};
const Pixel black{0, 0, 0};

class FiguresWindowTest : public leveltest::LevelWindowTest {
protected:
    void SetUp() override
    {
        LevelWindowTest::SetUp();
        // The program's image flags: scaling among them, so mirrors show.
        zel::ImageHandler::setDefaultImageFlags(0xAF);
        raster.setFieldSize(48, 48);
        centreView(raster);
        ASSERT_NE(zel::ImageHandler::getInstance()->loadBitmap(zel::String(leveltest::builderAtlas()), 1, 0, 1.0f),
                  nullptr);
        // Solid, so figures stand on them.
        tiles = std::make_unique<leveltest::BuilderTiles>(&raster, 0x1);
    }
    void TearDown() override
    {
        tiles.reset();
        zel::ImageHandler::setDefaultImageFlags(0);
        LevelWindowTest::TearDown();
    }

    // The figure's user sets it up: picture, controller, place, outline.
    static void setUp(zel::GameFigure& figure, zel::Sprite& sprite, zel::Controller& controller, float x, float y)
    {
        figure.setSprite(&sprite);
        figure.loadTextures();
        figure.controller = &controller;
        figure.getLevelObject()->setCollisionRadius(1);
        figure.getLevelObject()->setPosition(x, y);
        EXPECT_TRUE(figure.updateCollisionInfo(true));
    }

    // Builds a level of rows of cells, each cell 2 x 2 fields, from the
    // origin: "+" a brick, " " nothing.
    static void build(std::initializer_list<std::string> rows)
    {
        std::string text = "LEVELDATA";
        for (const std::string& row : rows) {
            for (const char c : row)
                text += "," + std::to_string(static_cast<int>(c));
            text += ",LINEEND";
        }
        text += ",CHECKSUM,0";
        zel::LevelBuilder builder(0, 1);
        ASSERT_TRUE(builder.buildFromLevelText(zel::String(text)));
    }

    static std::string shot(const std::string& name)
    {
        const std::string folder = std::string(ZEL_SCREENSHOTS) + "/scene";
        std::filesystem::create_directories(folder);
        return folder + "/" + name + ".png";
    }

    figuretest::UserPreferences prefs;
    zel::LevelRaster raster;
    std::unique_ptr<leveltest::BuilderTiles> tiles;
};

TEST_F(FiguresWindowTest, ARunnerAndAPlatformCharacterMoveOverTheLevelAsTheirScriptsSay)
{
    // The runner on a ledge (field row 2, top at 96), the character on the
    // ground (field row 6, top at 288), both ten fields wide.
    build({"     ", "+++++", "     ", "+++++"});
    CharacterPictures runnerLook("Runner", {{"Walk", 4}, {"Jump", 2}, {"Turn", 2}, {"Hurt", 1}}, {40, 40, 200},
                                 {200, 40, 40}, false);
    CharacterPictures heroLook("Hero", {{"Walk", 4}, {"Jump", 2}, {"Turn", 2}, {"Hurt", 1}}, {40, 220, 220},
                               {40, 200, 40}, false);
    zel::SpriteCharacter runnerSprite(zel::String(runnerLook.bitmap), "Runner");
    zel::SpriteCharacter heroSprite(zel::String(heroLook.bitmap), "Hero");

    zel::GameFigureHorizontalRunner runner(&raster);
    ScriptedController runnerPilot(&runner, {{20, 0, 0}, {6, 0, -1}, {34, 0, 0}});
    setUp(runner, runnerSprite, runnerPilot, 30, 60);
    zel::GameFigurePlatformChar hero(&raster);
    ScriptedController heroPilot(&hero, {{60, -1, 0}});
    setUp(hero, heroSprite, heroPilot, 430, 250);

    bool runnerJumped = false;
    float heroStartX = hero.getLevelObject()->getX();
    for (int frame = 0; frame < 60; ++frame) {
        figuretest::frame(runnerPilot, runner);
        figuretest::frame(heroPilot, hero);
        runnerJumped = runnerJumped || runner.state == 17;
        drawFrame(raster);
    }
    const testsupport::ScreenReader screen(screenWidth, screenHeight);
    screen.writePng(shot("figures-run"));

    EXPECT_TRUE(runnerJumped);
    EXPECT_EQ(runner.state, 1) << "landed again";
    EXPECT_FLOAT_EQ(runner.getSpeedX(), 5.4f);
    EXPECT_EQ(hero.state, 1);
    EXPECT_FLOAT_EQ(hero.getSpeedX(), -3.6f);
    const float runnerX = runner.getLevelObject()->getX();
    const float runnerY = runner.getLevelObject()->getY();
    const float heroX = hero.getLevelObject()->getX();
    const float heroY = hero.getLevelObject()->getY();
    EXPECT_GT(runnerX, 250.0f);
    EXPECT_LT(heroX, heroStartX - 150.0f);
    // Both stand on their rows: feet, half a picture below the middle, by
    // the top of the row.
    EXPECT_NEAR(runnerY + 20, 96, 3);
    EXPECT_NEAR(heroY + 20, 288, 3);
    // The middle of the field under each, clear of the tiles' dark edges.
    const auto fieldMiddle = [](float x) { return static_cast<float>(static_cast<int>(x) / 48 * 48 + 24); };

    const struct {
        const char* what;
        float x, y;
        Pixel colour;
    } spots[] = {
        {"runner's back, facing right", runnerX - 7, runnerY, {200, 40, 40}},
        {"runner's front", runnerX + 7, runnerY, {40, 40, 200}},
        {"character's front, walking left: mirrored", heroX - 7, heroY, {40, 200, 40}},
        {"character's back", heroX + 7, heroY, {220, 220, 40}},
        {"above the runner", runnerX, runnerY - 30, black},
        {"ledge below the runner", fieldMiddle(runnerX), 120, grass},
        {"ground below the character", fieldMiddle(heroX), 312, grass},
        {"where the character started", 430, 250, black},
    };
    for (const auto& spot : spots)
        EXPECT_EQ(screen.at(static_cast<int>(spot.x), static_cast<int>(spot.y)), spot.colour) << spot.what;
}

// The game screen keeps its pause button in the window's top-right corner:
// pressing there is not a jump, though the input is still read.
TEST_F(FiguresWindowTest, UpWithThePointerInThePauseCornerDoesNotJump)
{
    build({"     ", "     ", "     ", "+++++"});
    CharacterPictures look("Runner", {{"Walk", 1}, {"Jump", 1}, {"Turn", 1}, {"Hurt", 1}}, {40, 40, 200},
                           {200, 40, 40}, false);
    zel::SpriteCharacter sprite(zel::String(look.bitmap), "Runner");
    zel::GameFigureHorizontalRunner runner(&raster);
    const float cornerX = static_cast<float>(window->getWidth() - 79);
    ScriptedController pilot(&runner, {{10, 0, 0}, {3, 0, -1, cornerX, 79}, {1, 0, -1, cornerX, 80}});
    setUp(runner, sprite, pilot, 30, 250);
    for (int frame = 0; frame < 10; ++frame)
        figuretest::frame(pilot, runner);
    ASSERT_EQ(runner.state, 1);
    for (int frame = 0; frame < 3; ++frame) {
        figuretest::frame(pilot, runner);
        EXPECT_EQ(runner.state, 1) << frame;
        EXPECT_EQ(runner.getExtraValue7(), -1.0f);
    }
    figuretest::frame(pilot, runner);
    EXPECT_EQ(runner.state, 17) << "just below the corner: a jump";
}

} // namespace
