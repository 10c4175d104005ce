/*
 * Checks what the raster draws, in which order and where. Sprites, texts and particles are
 * replaced by recorders that append a line to one shared list when the raster calls them, so the
 * list shows the order across layers and kinds; images are checked by the position and rotation
 * they are left with. The rendering tests place objects made by the fixture, render the visible
 * area and compare. Log output is checked too, for the layer report of the first render and for
 * the dumps.
 */
#include "level/LevelRaster.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelMovable.h"
#include "level/LevelObject.h"
#include "level/LevelParticles.h"
#include "level/LevelSubRaster.h"
#include "level/Sprite.h"
#include "render/Image.h"
#include "support/LogCapture.h"
#include "LevelTestSupport.h"
#include "widgets/Text.h"

namespace {

using testsupport::logged;

using Drawn = std::vector<std::string>;

// Streaming writes 30.0f as 30, which is why the expected lines carry no decimals.
std::string at(const std::string& name, float x, float y)
{
    std::ostringstream out;
    out << name << "@" << x << "," << y;
    return out.str();
}

class RecordingSprite : public zel::Sprite {
public:
    RecordingSprite(std::string name, Drawn& drawn) : name(std::move(name)), drawn(drawn) {}
    zel::CollisionInfo* getCollisionInfo() override { return nullptr; }
    void render() override { drawn.push_back(at(name, positionX, positionY)); }
    void loadTextures() override {}
    std::string name;
    Drawn& drawn;
};

// Notes the position it has when rendered, so one text drawn on three fields leaves three
// different lines.
class RecordingText : public zel::Text {
public:
    RecordingText(std::string name, Drawn& drawn) : Text(nullptr, ""), name(std::move(name)), drawn(drawn) {}
    void render() override { drawn.push_back(at(name, getX(), getY())); }
    std::string name;
    Drawn& drawn;
};

// Records the slot the raster asks for instead of changing a particle, and hands out its own
// image, whose final position the test can read.
class RecordingParticles : public zel::LevelParticles {
public:
    RecordingParticles(zel::LevelRaster* raster, Drawn& drawn) : LevelParticles(raster, "", 1), drawn(drawn) {}
    void selectParticle(int index) override { drawn.push_back("select " + std::to_string(index)); }
    void prepareParticle(int index) override { drawn.push_back("prepare " + std::to_string(index)); }
    zel::Image* getImage() override { return &image; }
    zel::Image image{nullptr};
    Drawn& drawn;
};


// Fields of 20 pixels and a 200 x 200 view centred on (100, 100), so level
// and screen coordinates agree; GL calls go to the recorder.
class LevelRenderTest : public testing::Test {
protected:
    LevelRenderTest()
    {
        leveltest::smallFields(raster);
        raster.setViewCenter(100, 100);
        area = raster.getVisibleArea(200, 200);
    }

    zel::LevelObject& object(int flags, int layer)
    {
        // Held by pointer so that the returned references stay valid when the vector grows.
        objects.emplace_back(new zel::LevelObject(&raster, flags));
        objects.back()->setZLayer(layer);
        return *objects.back();
    }

    drawtest::Fakes gl;
    zel::LevelRaster raster;
    zel::LevelRaster::VisibleArea area{};
    Drawn drawn;
    // Declared after the raster, so the objects are destroyed while it still exists.
    std::vector<std::unique_ptr<zel::LevelObject>> objects;
};

TEST_F(LevelRenderTest, LayersAreDrawnInOrderAndFieldsRowByRow)
{
    RecordingSprite a("A", drawn);
    RecordingText b("B", drawn);
    RecordingSprite c("C", drawn);
    RecordingText d("D", drawn);
    RecordingSprite e("E", drawn);
    object(0, 2).setSprite(&a);
    objects.back()->setPosition(30, 30);
    object(0, 2).setDrawable(&b);
    objects.back()->setPosition(35, 35);
    object(0, 0).setSprite(&c);
    objects.back()->setPosition(10, 70);
    // One object on three fields is drawn on each, at the field plus its offset.
    zel::LevelObject& tiled = object(zel::LevelObject::optionMultiplePlacements, 1);
    tiled.setDrawable(&d);
    // Placed out of order to show that drawing follows the fields, not the calls. On field 2;0 the
    // x is 2 * 20 + 10 + 1 = 51 and the y is 10 + 2 = 12.
    for (float fx : {6.0f, 2.0f, 4.0f})
        tiled.placeAtField(fx, 0, 1, 2);
    // One object listed on two fields is drawn twice, at its own position.
    zel::LevelObject& listedTwice = object(0, 2);
    listedTwice.setSprite(&e);
    listedTwice.setPosition(50, 50);
    raster.getSubRaster(0, 0)->addToField(&listedTwice, 1, 1);

    raster.renderArea(area);
    // Layer 0 comes first although C was set up after A and B. On layer 2, field 1;1 holds A, B
    // and the extra entry of E in the order they were added; the second E comes from its own field
    // 2;2.
    EXPECT_EQ(drawn, (Drawn{"C@10,70", "D@51,12", "D@91,12", "D@131,12", "A@30,30", "B@35,35", "E@50,50",
                            "E@50,50"}));
    raster.clear();
}

TEST_F(LevelRenderTest, TheFirstRenderNamesTheLayersInUse)
{
    object(0, 2).setPosition(30, 30);
    object(0, 2).setPosition(50, 30);
    zel::Log::setTagMaxLevel("LevelRaster", 5);
    EXPECT_EQ(logged([&] { raster.renderArea(area); }),
              (Drawn{"d  [LevelRaster] Rendering ZLayer 0 disabled", "d  [LevelRaster] Rendering ZLayer 1 disabled",
                     "d  [LevelRaster] Rendering ZLayer 2 enabled", "d  [LevelRaster] Rendering ZLayer 3 disabled",
                     "d  [LevelRaster] Rendering ZLayer 4 disabled"}));
    // The layer report is made once, so a second render logs nothing.
    EXPECT_EQ(logged([&] { raster.renderArea(area); }), Drawn{});
    zel::Log::setTagMaxLevel("LevelRaster", 3);
}

TEST_F(LevelRenderTest, EveryKindOfVisualIsPlaced)
{
    testing::internal::CaptureStderr();
    RecordingParticles particles(&raster, drawn);
    testing::internal::GetCapturedStderr();
    zel::LevelObject& particle = object(0, 1);
    particle.setStateReceiver(&particles);
    // The user value names the slot to draw, and the offset is added to the position, so y becomes
    // 30 + 4 = 34.
    particle.setUserValue(3);
    particle.setOffset(0, 4);
    particle.setPosition(30, 30);
    testing::internal::CaptureStderr();
    leveltest::TestMovable movable(&raster);
    testing::internal::GetCapturedStderr();
    zel::Image movableImage(nullptr);
    movable.shownImage = &movableImage;
    zel::LevelObject& body = object(0, 1);
    body.setAttachment(&movable);
    // For an attached movable the object's user float becomes the rotation of the image.
    body.setUserFloat(45);
    body.setPosition(70, 70);
    zel::Image picture(nullptr);
    zel::LevelObject& brick = object(zel::LevelObject::optionMultiplePlacements, 1);
    brick.setImage(&picture);
    brick.placeAtField(4, 1, -2, 0);
    // Nothing to draw: nothing happens.
    object(0, 1).setPosition(90, 90);

    raster.renderArea(area);
    EXPECT_EQ(drawn, (Drawn{"select 3", "prepare 3"}));
    EXPECT_EQ(particles.image.getX(), 30.0f);
    EXPECT_EQ(particles.image.getY(), 34.0f);
    EXPECT_EQ(movableImage.getRotation(), 45.0f);
    EXPECT_EQ(movableImage.getX(), 70.0f);
    // Centre of field 4;1 plus the offset: 4 * 20 + 10 - 2 = 88 and 1 * 20 + 10 = 30.
    EXPECT_EQ(picture.getX(), 88.0f);
    EXPECT_EQ(picture.getY(), 30.0f);
    raster.clear();
}

TEST_F(LevelRenderTest, DumpsOfTheGridAndOfALocation)
{
    zel::Log::setTagMaxLevel("LevelRaster", 5);
    EXPECT_EQ(logged([&] { raster.dumpOrigin(); }), (Drawn{"d  [LevelRaster] Origin: none"}));
    raster.ensureSubRaster(4, -1);
    // The grid is a rectangle, so these two diagonal blocks bring in 5;-1 and 4;0 as well, and the
    // origin is its upper left block.
    raster.ensureSubRaster(5, 0);
    EXPECT_EQ(logged([&] { raster.dumpOrigin(); }),
              (Drawn{"d  [LevelRaster] 4;-1 5;-1 ", "d  [LevelRaster] 4;0 5;0 ", "d  [LevelRaster] Origin: 4;-1"}));
    // Negative coordinates round down: -201 / 20 gives field -11, which with ten fields to a block
    // is field 9 of block -2, since -2 * 10 + 9 = -11. No block exists there, so its pointer is
    // logged as 0.
    const zel::Location location(&raster, -201, -201, false);
    const Drawn lines = logged([&] { zel::LevelRaster::dumpLocation(location); });
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "d  [LevelRaster] Location.globalPixelPositionX: -201");
    EXPECT_EQ(lines[2], "d  [LevelRaster] Location.globalFieldPositionX: -11");
    EXPECT_EQ(lines[5], "d  [LevelRaster] Location.mainSubRasterX: -2");
    EXPECT_EQ(lines[7], "d  [LevelRaster] Location.subRaster: 0");
    EXPECT_EQ(lines[9], "d  [LevelRaster] Location.subRasterFieldY: 9");
    zel::Log::setTagMaxLevel("LevelRaster", 3);
}

} // namespace
