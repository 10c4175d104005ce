// A small level of placeholder tiles on several layers, a level text and a
// simple figure, drawn by the raster in a real window; pixels read back.
#include "level/LevelRaster.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "figures/GameFigureSimple.h"
#include "level/LevelObject.h"
#include "level/LevelText.h"
#include "level/LevelTile.h"
#include "level/Sprite.h"
#include "render/Image.h"
#include "render/ImageHandler.h"
#include "support/Screenshot.h"
#include "LevelWindowFixture.h"
#include "widgets/Font.h"

namespace {

using Pixel = testsupport::ScreenReader::Pixel;
using leveltest::LevelWindowTest;

// Can be placed on many fields; the layer flag alone decides what it is drawn over.
class Tile : public zel::LevelTile {
public:
    Tile(zel::LevelRaster* raster, const char* name, unsigned layerFlag)
        : LevelTile(raster, zel::String(name), 0, true, layerFlag, 0.0f, 0.0f)
    {
    }
};

// Draws one registered image at the sprite's position.
class ImageSprite : public zel::Sprite {
public:
    // The image handed out by the handler belongs to the sprite, which frees it through its
    // unique_ptr.
    explicit ImageSprite(const char* name) : image(zel::ImageHandler::getInstance()->getImage(zel::String(name)))
    {
        image->setFlags(0x22);
        image->centerHandle(0x1F);
    }
    // The sprite has no outline, so its figure is only drawn here and takes part in no collision
    // by shape.
    zel::CollisionInfo* getCollisionInfo() override { return nullptr; }
    void render() override
    {
        // Set again at every render, because the sprite's position changes when its figure moves.
        image->setPosition(positionX, positionY);
        image->render();
    }
    void loadTextures() override { image->loadTexture(); }

    std::unique_ptr<zel::Image> image;
};

TEST_F(LevelWindowTest, TilesTextAndFigureAreDrawnLayerOverLayer)
{
    zel::LevelRaster raster;
    raster.setFieldSize(48, 48);
    // Level pixel (0, 0) at the window's top left.
    centreView(raster);

    // One tile on each layer except the lowest, which has two. The fields below are stacked in
    // pairs from different layers, so the colour in the middle of a field tells which layer was
    // drawn last.
    Tile ground(&raster, "Ground", zel::LevelTile::LAYER_0);
    Tile sky(&raster, "Sky", zel::LevelTile::LAYER_0);
    Tile brick(&raster, "Brick", zel::LevelTile::LAYER_1);
    Tile disc(&raster, "Disc", zel::LevelTile::LAYER_2);
    Tile triangle(&raster, "Triangle", zel::LevelTile::LAYER_3);
    Tile plank(&raster, "Plank", zel::LevelTile::LAYER_4);
    // Tiles draw without blending; shapes on clear ground ask for it, so
    // the tile below shows around them.
    for (zel::LevelTile* shape : {static_cast<zel::LevelTile*>(&disc), static_cast<zel::LevelTile*>(&triangle),
                                  static_cast<zel::LevelTile*>(&plank)})
        shape->getImage()->addFlags(zel::Image::FLAG_BLEND);
    // Ten fields of 48 pixels fill the window's 480, from y = 288 to 335.
    for (int x = 0; x < 10; ++x)
        ground.placeAtField(x, 6);
    // The pairs are ground and disc on (2, 2), brick and disc on (4, 2), brick and triangle on (5,
    // 2), sky and plank on (7, 2).
    ground.placeAtField(2, 2);
    brick.placeAtField(4, 2);
    brick.placeAtField(5, 2);
    disc.placeAtField(2, 2);
    disc.placeAtField(4, 2);
    triangle.placeAtField(5, 2);
    sky.placeAtField(7, 2);
    plank.placeAtField(7, 2);

    zel::Font font(zel::String(ZEL_SOURCE_DIR "/data/Fonts/DejaVuSans-24.fnt"));
    ASSERT_TRUE(font.isValid());
    zel::LevelText* hint = raster.addText(&font, "HINT", 0, 60, 0, 0, 0, 0xFF2020);
    hint->setPositionToField(3, 4, 0, 0);

    zel::GameFigureSimple figure(&raster);
    ImageSprite look("Figure");
    // The sprite is a local variable, so the figure may only borrow it and must not delete it.
    figure.setSprite(&look);
    figure.loadTextures();
    figure.getLevelObject()->setPositionAtField(8, 4, 0, 0);

    // The window is cleared before each frame, so the second replaces the first and is the one
    // read.
    for (int frame = 0; frame < 2; ++frame)
        drawFrame(raster);
    const testsupport::ScreenReader screen(screenWidth, screenHeight);
    screen.writePng(testsupport::screenshotPath("level/level-layers"));

    // Field (2, 2) has its middle at 2 x 48 + 24 = 120. The point (100, 100) is 20 pixels from it
    // both ways, about 28 in all, which is outside a disc of radius 24 but still on the tile
    // below. The figure stands on field (8, 4) around (408, 216), with its head probed 14 pixels
    // above the middle and its body 8 below.
    const struct {
        const char* what;
        int x, y;
        Pixel colour;
    } spots[] = {
        {"ground row", 24, 312, {115, 76, 38}},
        {"ground row, last field", 456, 312, {115, 76, 38}},
        {"disc over ground", 120, 120, {240, 240, 240}},
        {"ground beside the disc", 100, 100, {115, 76, 38}},
        {"disc over brick", 216, 120, {240, 240, 240}},
        {"brick beside the disc", 196, 100, {178, 51, 38}},
        {"triangle over brick", 264, 134, {250, 140, 20}},
        {"brick beside the triangle", 244, 100, {178, 51, 38}},
        {"plank over sky", 360, 102, {180, 140, 60}},
        {"sky below the plank", 360, 130, {153, 204, 242}},
        {"figure's body", 408, 224, {40, 40, 160}},
        {"figure's head", 408, 202, {230, 190, 150}},
        {"nothing", 24, 24, {0, 0, 0}},
    };
    for (const auto& spot : spots)
        EXPECT_EQ(screen.at(spot.x, spot.y), spot.colour) << spot.what;

    // The text stands centred on field (3, 4): red ink around (168, 216).
    int red = 0;
    // The field itself covers x from 144 to 191; the box is wider by 24 pixels on each side, as
    // the word may be broader than a field.
    for (int y = 196; y < 252; ++y)
        for (int x = 120; x < 216; ++x) {
            const Pixel p = screen.at(x, y);
            // Counts only strong red: the ink is (255, 32, 32), and the faint edge pixels of the
            // letters fall below 150.
            red += p.r > 150 && p.g < 90 && p.b < 90 ? 1 : 0;
        }
    // A count instead of single pixels, so the test does not depend on the exact shapes of the
    // letters.
    EXPECT_GT(red, 40);
    EXPECT_EQ(screen.at(100, 216), (Pixel{0, 0, 0}));
    raster.clear();
}

TEST_F(LevelWindowTest, TheViewFollowsAndMovesTheWholeLevel)
{
    zel::LevelRaster raster;
    raster.setFieldSize(48, 48);
    Tile gold(&raster, "Gold", zel::LevelTile::LAYER_0);
    // The middle of this field is at level pixel 984, far outside a window of 480 x 360, so the
    // tile shows only if the view has followed the figure.
    gold.placeAtField(20, 20);
    zel::GameFigureSimple figure(&raster);
    figure.getLevelObject()->setPositionAtField(20, 20, 0, 0);
    raster.setFollowObject(figure.getLevelObject(), 0, 0);
    // A factor of 1 takes the view the whole way in one update, so a single frame is enough.
    raster.setFollowFactor(1.0f);
    drawFrame(raster);
    const testsupport::ScreenReader centred(screenWidth, screenHeight);
    centred.writePng(testsupport::screenshotPath("level/level-follow"));
    // The figure has no sprite and covers nothing, which leaves the tile under it visible.
    EXPECT_EQ(centred.at(screenWidth / 2, screenHeight / 2), (Pixel{230, 191, 51}));

    // The figure steps one field right: the tile slides one field left.
    figure.getLevelObject()->setPositionAtField(21, 20, 0, 0);
    drawFrame(raster);
    const testsupport::ScreenReader moved(screenWidth, screenHeight);
    // The view's centre is now at 984 + 48 = 1032, so the tile appears at 240 - 48 = 192, and the
    // empty field (21, 20) lies in the middle.
    EXPECT_EQ(moved.at(screenWidth / 2 - 48, screenHeight / 2), (Pixel{230, 191, 51}));
    EXPECT_EQ(moved.at(screenWidth / 2, screenHeight / 2), (Pixel{0, 0, 0}));
    raster.clear();
}

} // namespace
