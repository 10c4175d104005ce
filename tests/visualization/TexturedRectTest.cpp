/*
 * Checks the geometry of a textured rectangle: vertices proportioned after the image, and texture
 * coordinates cut from the current frame. A rectangle can be made from an image name, a lent image
 * or a bare bitmap, and the tests compare what these routes give for size, frame, alpha and
 * texture name. Further tests cover mirroring, copying and clearing. Where there is no image with
 * a bitmap, the rectangle falls back to the unit square and the whole texture, and changing the
 * frame has no effect.
 */
#include "visualization/TexturedRect.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/DrawTestSupport.h"
#include "render/Image.h"
#include "render/ImageHandler.h"
#include "support/LogCapture.h"
#include "visualization/VisualizationTestSupport.h"

namespace {

using Floats = std::vector<float>;

// Strip order: the two corners with the smaller y first, left before right, then the two with the
// larger y. Texture coordinates follow the same order, so value i of one list belongs to value i
// of the other.
const Floats unitSquare = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
const Floats wholeTexture = {0, 0, 1, 0, 0, 1, 1, 1};

// The four corners' coordinates in strip order from the frame's edges.
Floats corners(float left, float top, float right, float bottom)
{
    return {left, top, right, top, left, bottom, right, bottom};
}

class TexturedRectTest : public testing::Test {
protected:
    // The image handed out belongs to the caller, so it is wrapped at once. It has to outlive a
    // rectangle made from its raw pointer, which only borrows it.
    std::unique_ptr<zel::Image> image(const char* name)
    {
        return std::unique_ptr<zel::Image>(zel::ImageHandler::getInstance()->getImage(zel::String(name)));
    }

    // Declared before the sheet, so it is constructed first and destroyed last.
    vistest::CleanRegistry registry;
    vistest::Sheet sheet;
};

TEST_F(TexturedRectTest, TheLongerSideIsOneUnitCentredOnTheOrigin)
{
    struct Case {
        const char* image;
        Floats vertices;
    };
    // The longer side runs from -0.5 to 0.5 and the other shrinks in proportion. The wide image is
    // half as high as it is wide, which gives -0.25 to 0.25.
    const Case cases[] = {
        {"sheet_tile", unitSquare},
        {"sheet_wide", {-0.5f, -0.25f, 0.5f, -0.25f, -0.5f, 0.25f, 0.5f, 0.25f}},
        {"sheet_tall", {-0.25f, -0.5f, 0.25f, -0.5f, -0.25f, 0.5f, 0.25f, 0.5f}},
    };
    for (const Case& c : cases) {
        zel::TexturedRect named(zel::String(c.image), 0);
        EXPECT_EQ(named.getVertices(), c.vertices) << c.image;
        const auto shared = image(c.image);
        zel::TexturedRect fromImage(shared.get(), 0);
        EXPECT_EQ(fromImage.getVertices(), c.vertices) << c.image;
    }
}

TEST_F(TexturedRectTest, TextureCoordinatesCutTheFrameLessItsMarginsFromTheBottomUpTexture)
{
    // Frame k of "sheet_tile" covers pixels 18k + 1 to 18k + 17 across and
    // 1 to 17 down, on a 64 x 64 texture.
    struct Case {
        const char* name;
        int frame;
        int insets[4];
        Floats texCoords;
    };
    // The vertical coordinate is 1 minus the pixel row over 64, as the texture runs bottom up.
    // With margins, frame 1 covers 19 to 35 across: left 19 + 2 = 21, right 35 - 4 = 31. Down, top
    // 1 + 3 = 4 and bottom 17 - 5 = 12.
    const Case cases[] = {
        {"first frame", 0, {0, 0, 0, 0}, corners(1 / 64.0f, 1 - 1 / 64.0f, 17 / 64.0f, 1 - 17 / 64.0f)},
        {"third frame", 2, {0, 0, 0, 0}, corners(37 / 64.0f, 1 - 1 / 64.0f, 53 / 64.0f, 1 - 17 / 64.0f)},
        {"margins left 2, top 3, right 4, bottom 5", 1, {2, 3, 4, 5},
         corners(21 / 64.0f, 1 - 4 / 64.0f, 31 / 64.0f, 1 - 12 / 64.0f)},
    };
    for (const Case& c : cases) {
        const auto tile = image("sheet_tile");
        tile->setTextureInsets(c.insets[0], c.insets[1], c.insets[2], c.insets[3]);
        zel::TexturedRect made(tile.get(), c.frame);
        EXPECT_EQ(made.getTexCoords(), c.texCoords) << c.name;
        // Starts on a different frame, so that setFrame() has to recompute the coordinates instead
        // of finding them right already.
        zel::TexturedRect switched(tile.get(), c.frame == 0 ? 1 : 0);
        switched.setFrame(c.frame);
        EXPECT_EQ(switched.getTexCoords(), c.texCoords) << c.name;
    }

    // A frame mirrored in x exchanges left and right.
    zel::Image mirrored(sheet.bitmap, 0, 0, 18, 18);
    // Starting at 36 with width -18 the frame covers pixels 36 down to 18. The 1 pixel margin
    // moves both edges inwards, which leaves 35 as left and 19 as right.
    mirrored.addFrame(sheet.bitmap, 36, 0, -18, 18);
    zel::TexturedRect rect(&mirrored, 1);
    EXPECT_EQ(rect.getTexCoords(), corners(35 / 64.0f, 1 - 1 / 64.0f, 19 / 64.0f, 1 - 17 / 64.0f));
}

TEST_F(TexturedRectTest, AnImageLentIsLeftOnItsFrameAndAnImageOwnedKeepsTheOneAskedFor)
{
    const auto tile = image("sheet_tile");
    zel::TexturedRect lent(tile.get(), 2);
    // The rectangle cuts frame 2 for itself without switching the lender's image, which others may
    // be using.
    EXPECT_EQ(tile->getFrame(), 0);
    EXPECT_EQ(lent.getTexCoords()[0], 37 / 64.0f);
    EXPECT_EQ(lent.getImage(), tile.get());

    zel::TexturedRect owned(zel::String("sheet_tile"), 2);
    ASSERT_NE(owned.getImage(), nullptr);
    EXPECT_EQ(owned.getImage()->getFrame(), 2);
}

TEST_F(TexturedRectTest, WithoutAnImageWithABitmapTheTextureCoordinatesStayAsTheyAre)
{
    testing::internal::CaptureStderr();
    zel::TexturedRect unknown(zel::String("no_such_image"), 1);
    const std::vector<std::string> said = testsupport::logLines(testing::internal::GetCapturedStderr());
    // Searched for rather than compared with the whole log, so other lines do not matter.
    EXPECT_NE(std::find(said.begin(), said.end(), " w [ImageHandler] Did not find image no_such_image"), said.end());

    zel::Image empty(nullptr);
    zel::TexturedRect fromBitmap(sheet.bitmap);
    // The cast picks the image constructor; a plain nullptr would fit the bitmap one as well.
    zel::TexturedRect fromNull(static_cast<zel::Image*>(nullptr), 1);
    zel::TexturedRect fromEmpty(&empty, 0);
    struct Case {
        const char* name;
        zel::TexturedRect* rect;
    };
    for (const Case& c : {Case{"unknown name", &unknown}, Case{"bitmap", &fromBitmap}, Case{"null image", &fromNull},
                          Case{"image without frames", &fromEmpty}}) {
        EXPECT_EQ(c.rect->getVertices(), unitSquare) << c.name;
        EXPECT_EQ(c.rect->getTexCoords(), wholeTexture) << c.name;
        // Both calls would normally recompute the coordinates. Here they have no frame to read
        // from and must leave them alone.
        c.rect->setFrame(1);
        c.rect->updateTexCoords();
        EXPECT_EQ(c.rect->getTexCoords(), wholeTexture) << c.name;
    }

    // Fewer than four pairs are never written past.
    zel::TexturedRect fewPairs(zel::String("sheet_tile"), 0);
    // Three values where a rectangle needs eight: the frame change may neither write to the list
    // nor lengthen it.
    fewPairs.setTexCoords({0.5f, 0.5f, 0.25f});
    fewPairs.setFrame(1);
    EXPECT_EQ(fewPairs.getTexCoords(), (Floats{0.5f, 0.5f, 0.25f}));
}

TEST_F(TexturedRectTest, MirroringTwiceRestoresAndMirroringOneAxisLeavesTheOther)
{
    zel::TexturedRect rect(zel::String("sheet_wide"), 0);
    const Floats vertices = rect.getVertices();
    const Floats texCoords = rect.getTexCoords();

    // Mirroring a texture coordinate replaces it by 1 minus itself, so 0.25 becomes 0.75.
    rect.mirrorTexCoords(true, true);
    for (std::size_t i = 0; i < texCoords.size(); ++i)
        EXPECT_EQ(rect.getTexCoords()[i], 1.0f - texCoords[i]) << i;
    rect.mirrorTexCoords(true, true);
    // Compared with a tolerance, since taking a value from 1 twice may round.
    for (std::size_t i = 0; i < texCoords.size(); ++i)
        EXPECT_FLOAT_EQ(rect.getTexCoords()[i], texCoords[i]) << i;

    // The first flag is for the horizontal values, at even indices, the second for the vertical
    // ones, at odd indices.
    rect.mirrorTexCoords(false, true);
    for (std::size_t i = 0; i < texCoords.size(); i += 2) {
        EXPECT_EQ(rect.getTexCoords()[i], texCoords[i]) << i;
        EXPECT_EQ(rect.getTexCoords()[i + 1], 1.0f - texCoords[i + 1]) << i;
    }

    // Vertices are mirrored about the origin by changing the sign, which is exact, so restoring
    // can be checked for equality.
    rect.mirrorVertices(true, false);
    for (std::size_t i = 0; i < vertices.size(); i += 2) {
        EXPECT_EQ(rect.getVertices()[i], -vertices[i]) << i;
        EXPECT_EQ(rect.getVertices()[i + 1], vertices[i + 1]) << i;
    }
    // Together with the call above, x has now changed sign twice; the next call does the same for
    // y.
    rect.mirrorVertices(true, true);
    rect.mirrorVertices(false, true);
    EXPECT_EQ(rect.getVertices(), vertices);

    // A value without its pair is left alone.
    rect.setVertices({1, 2, 3});
    rect.mirrorVertices(true, true);
    EXPECT_EQ(rect.getVertices(), (Floats{-1, -2, 3}));
}

TEST_F(TexturedRectTest, ACopySharesTheImageAndOnlyTheOriginalDeletesIt)
{
    auto original = std::make_unique<zel::TexturedRect>(zel::String("sheet_tile"), 1);
    original->setColor(0x80FF0000u);
    {
        zel::TexturedRect copy(*original);
        EXPECT_EQ(copy.getImage(), original->getImage());
        EXPECT_EQ(copy.getTexCoords(), original->getTexCoords());
        EXPECT_EQ(copy.getColor(), 0x80FF0000u);
    }
    // The copy is gone and the image is still whole.
    EXPECT_EQ(original->getImage()->getFrameCount(), 3);
    // Cutting a new frame reads the image again, which works only if the copy left it alive.
    original->setFrame(2);
    EXPECT_EQ(original->getTexCoords()[0], 37 / 64.0f);
    original.reset();
}

TEST_F(TexturedRectTest, ClearEmptiesTheVerticesOnly)
{
    zel::TexturedRect rect(zel::String("sheet_tile"), 0);
    const Floats texCoords = rect.getTexCoords();
    rect.clear();
    EXPECT_TRUE(rect.getVertices().empty());
    EXPECT_EQ(rect.getTexCoords(), texCoords);
}

TEST_F(TexturedRectTest, AlphaComesFromA32BitBitmap)
{
    vistest::Sheet opaque(24, "opaque");
    EXPECT_TRUE(zel::TexturedRect(zel::String("sheet_tile"), 0).hasAlpha());
    EXPECT_TRUE(zel::TexturedRect(sheet.bitmap).hasAlpha());
    EXPECT_FALSE(zel::TexturedRect(zel::String("opaque_tile"), 0).hasAlpha());
    EXPECT_FALSE(zel::TexturedRect(opaque.bitmap).hasAlpha());
    // The cast selects the bitmap constructor. A null bitmap counts as having no alpha.
    EXPECT_FALSE(zel::TexturedRect(static_cast<zel::Bitmap*>(nullptr)).hasAlpha());
}

TEST_F(TexturedRectTest, TheTextureNameIsThatOfAReadyTexture)
{
    drawtest::Fakes fakes;
    vistest::Sheet other(32, "other");
    struct Case {
        const char* name;
        unsigned int sheetTexture, sheetUploaded, otherTexture, otherUploaded;
        unsigned int fromImage, fromBitmap;
    };
    // A texture name is reported only if the bitmap's texture is the one it was uploaded under.
    // With texture 7 but an upload under 6 the answer is 0, as it is with no texture.
    const Case cases[] = {
        {"both ready", 7, 7, 9, 9, 7, 9},
        {"sheet uploaded under an older name", 7, 6, 9, 9, 0, 9},
        {"no texture yet", 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        drawtest::fakeBitmaps[sheet.bitmap] = {c.sheetTexture, c.sheetUploaded, {}, nullptr};
        drawtest::fakeBitmaps[other.bitmap] = {c.otherTexture, c.otherUploaded, {}, nullptr};
        // This rectangle reaches its bitmap through an image and the next one holds it directly.
        // Different names, 7 and 9, tell the two routes apart.
        EXPECT_EQ(zel::TexturedRect(zel::String("sheet_tile"), 0).getTextureName(), c.fromImage) << c.name;
        EXPECT_EQ(zel::TexturedRect(other.bitmap).getTextureName(), c.fromBitmap) << c.name;
    }
}

TEST_F(TexturedRectTest, LoadingTheTextureLoadsTheBitmap)
{
    drawtest::Fakes fakes;
    zel::TexturedRect rect(zel::String("sheet_tile"), 0);
    // Making the rectangle must not load the bitmap yet; otherwise the check after loadTexture()
    // would prove nothing.
    EXPECT_FALSE(sheet.bitmap->isLoaded(1));
    rect.loadTexture();
    EXPECT_TRUE(sheet.bitmap->isLoaded(1));
}

} // namespace
