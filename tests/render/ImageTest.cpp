/*
 * Checks how an image turns a bitmap rectangle, colours, handles, transforms and flags into
 * vertices, texture coordinates and OpenGL calls. One group of tests uses fake bitmaps and reads
 * the arrays after updateArrays, or the recorded calls after render. The other draws under Xvfb
 * and compares pixels on the screen. The recording, the states cache and the current raster are
 * shared, so tests clear or reset them where an earlier draw would show through.
 */
#include "render/Image.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/ImageCollisionInfo.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Bitmap.h"
#include "render/Canvas.h"
#include "render/CollisionInfo.h"
#include "render/DrawTestSupport.h"
#include "render/ImageTestSupport.h"
#include "render/Raster.h"
#include "render/ReaderTestSupport.h"
#include "render/Rect.h"
#include "render/StatesCache.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace {

using drawtest::fakeBitmaps;
using drawtest::recording;
using Calls = std::vector<std::string>;

// Bitmaps from files.make have a size but no ready texture. That is enough for tests on frames and
// arrays; a test that renders takes its bitmap from textured.
class ImageTest : public testing::Test {
protected:
    drawtest::Fakes fakes;
    imagetest::BitmapFiles files;

    // A bitmap whose texture is ready under the given name.
    zel::Bitmap* textured(int width, int height, unsigned int texture = 7)
    {
        zel::Bitmap* bitmap = files.make(width, height);
        // Both names must be equal and not 0, or render skips the image without a single call.
        fakeBitmaps[bitmap].texture = texture;
        fakeBitmaps[bitmap].uploaded = texture;
        return bitmap;
    }
};

// The table fills these fields by position, so a new field needs a matching value in each row.
struct ConstructionCase {
    const char* name;
    // The rectangle as given to the constructor. A negative size asks for mirroring, with x or y
    // naming the far edge.
    int x, y, width, height;
    // The rectangle as stored: x and y name the near edge and the size is not negative.
    int frameX, frameY, frameWidth, frameHeight;
    bool mirrorX, mirrorY;
    bool hasBitmap;
    // Texture rectangle after the first frame is applied: left, right, top, bottom.
    int left, right, top, bottom;
    // The distance between the inset edges, so two less than the frame: 63 - 1 = 62 for a width of
    // 64.
    int reportedWidth, reportedHeight;
};

TEST_F(ImageTest, ConstructionAppliesTheFirstFrameOneTexelInside)
{
    // In "mirrored x", x 40 and width -30 become frame x 10 and width 30. The inset edges 11 and
    // 39 are then exchanged, so left is 39, right is 11 and the reported width is 28. With zero
    // width the edges are 1 and -1, which still reports 2, and the image counts as having no
    // bitmap.
    const std::vector<ConstructionCase> cases = {
        {"plain", 0, 0, 64, 32, 0, 0, 64, 32, false, false, true, 1, 63, 1, 31, 62, 30},
        {"mirrored x", 40, 20, -30, 40, 10, 20, 30, 40, true, false, true, 39, 11, 21, 59, 28, 38},
        {"mirrored y", 10, 50, 20, -10, 10, 40, 20, 10, false, true, true, 11, 29, 49, 41, 18, 8},
        {"zero width", 0, 0, 0, 16, 0, 0, 0, 16, false, false, false, 1, -1, 1, 15, 2, 14},
    };
    zel::Bitmap* bitmap = files.make(128, 64);
    for (const ConstructionCase& c : cases) {
        SCOPED_TRACE(c.name);
        zel::Image image(bitmap, c.x, c.y, c.width, c.height);
        ASSERT_EQ(image.getFrameCount(), 1);
        const zel::Image::Frame* frame = image.getFrameRecord(0);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->x, c.frameX);
        EXPECT_EQ(frame->y, c.frameY);
        EXPECT_EQ(frame->width, c.frameWidth);
        EXPECT_EQ(frame->height, c.frameHeight);
        EXPECT_EQ(frame->mirrorX, c.mirrorX);
        EXPECT_EQ(frame->mirrorY, c.mirrorY);
        EXPECT_EQ(image.hasBitmap(), c.hasBitmap);
        EXPECT_EQ(image.getFrame(), 0);
        EXPECT_EQ(image.getTextureLeft(), c.left);
        EXPECT_EQ(image.getTextureRight(), c.right);
        EXPECT_EQ(image.getTextureTop(), c.top);
        EXPECT_EQ(image.getTextureBottom(), c.bottom);
        EXPECT_EQ(image.getWidth(), c.reportedWidth);
        EXPECT_EQ(image.getHeight(), c.reportedHeight);
        // The vertex array is current only after updateArrays. The quad keeps the full frame size;
        // the one-texel inset touches only the texture rectangle. The vertices run upper left,
        // upper right, lower left, lower right.
        image.updateArrays();
        const float* v = image.getVertices();
        const float quadWidth = static_cast<float>(c.frameWidth);
        const float quadHeight = static_cast<float>(c.frameHeight);
        EXPECT_EQ(std::vector<float>(v, v + 8),
                  (std::vector<float>{0, 0, quadWidth, 0, 0, quadHeight, quadWidth, quadHeight}));
    }
}

TEST_F(ImageTest, ImagesWithoutBitmapKeepTheirFullSize)
{
    zel::Image none(nullptr);
    EXPECT_EQ(none.getFrameCount(), 0);
    // Without a bitmap no frame is made, so the current frame is -1, and getPixel answers 0.
    EXPECT_EQ(none.getFrame(), -1);
    EXPECT_FALSE(none.hasBitmap());
    EXPECT_EQ(none.getPixel(0, 0), 0u);

    zel::Image sized(nullptr, 5, 5, 40, 20);
    EXPECT_EQ(sized.getFrameCount(), 0);
    // No texture means no inset: the size is 40 x 20 and not 38 x 18.
    EXPECT_EQ(sized.getWidth(), 40);
    EXPECT_EQ(sized.getHeight(), 20);
}

TEST_F(ImageTest, ResolutionScaleShrinksTheReportedSizeButNotTheQuad)
{
    zel::Image image(files.make(64, 32), 0, 0, 64, 32);
    // The reported size is divided by the scale. A scale of 0 ends at the largest int.
    image.setResolutionScale(0.0f, 0.0f);
    EXPECT_EQ(image.getWidth(), 2147483647);
    image.setResolutionScale(2.0f, 2.0f);
    // The inset comes first: (64 - 2) / 2 = 31 and (32 - 2) / 2 = 15.
    EXPECT_EQ(image.getWidth(), 31);
    EXPECT_EQ(image.getHeight(), 15);
    image.updateArrays();
    EXPECT_EQ(image.getVertices()[6], 64.0f);
    EXPECT_EQ(image.getVertices()[7], 32.0f);
    image.centerHandle(zel::Image::HANDLE_ROTATION);
    // Centering halves the reported size in whole numbers, 31 / 2 = 15 and 15 / 2 = 7, and not the
    // 64 x 32 quad.
    EXPECT_EQ(image.getHandleX(zel::Image::HANDLE_ROTATION), 15.0f);
    EXPECT_EQ(image.getHandleY(zel::Image::HANDLE_ROTATION), 7.0f);
}

struct SelectorCase {
    int selector;
    // c0, c1, c2, c3 after setColorARGB(0x11223344, selector) on white corners.
    bool c0, c1, c2, c3;
    std::uint32_t answered;
};

// Selector 0 means all corners; 1, 3, 6 and 8 name c0, c1, c2 and c3 alone; 2 and 7 are the lower
// and upper edges, 4 and 5 the left and right ones. An unknown selector changes no corner and
// reads back as white.
TEST_F(ImageTest, SelectorsNameCornersAndEdges)
{
    const std::uint32_t w = 0xFFFFFFFFu;
    const std::uint32_t k = 0x11223344u;
    const std::vector<SelectorCase> cases = {
        {0, true, true, true, true, k},     {1, true, false, false, false, k}, {2, true, true, false, false, k},
        {3, false, true, false, false, k},  {4, true, false, true, false, k},  {5, false, true, false, true, k},
        {6, false, false, true, false, k},  {7, false, false, true, true, k},  {8, false, false, false, true, k},
        {9, false, false, false, false, w}, {-1, false, false, false, false, w},
    };
    for (const SelectorCase& c : cases) {
        SCOPED_TRACE(c.selector);
        zel::Image image(files.make(4, 4));
        // Brings the arrays up to date first, so the second updateArrays picks up the new colour
        // only if setColorARGB marked them as changed.
        image.updateArrays();
        image.setColorARGB(k, c.selector);
        EXPECT_EQ(image.getColor(c.selector), c.answered);
        // The colour array goes c2, c3, c0, c1, each as red, green, blue, alpha.
        image.updateArrays();
        const std::uint8_t* bytes = image.getColors();
        // c0 and c1 are the lower corners, while the vertices start with the upper ones.
        const bool chosen[4] = {c.c2, c.c3, c.c0, c.c1};
        for (int vertex = 0; vertex < 4; ++vertex) {
            // 0x11223344 holds alpha 0x11 in its top byte, which moves to the end of the four
            // bytes.
            const std::vector<int> expected = chosen[vertex] ? std::vector<int>{0x22, 0x33, 0x44, 0x11}
                                                             : std::vector<int>{255, 255, 255, 255};
            EXPECT_EQ(std::vector<int>(bytes + 4 * vertex, bytes + 4 * vertex + 4), expected) << "vertex " << vertex;
        }
    }
}

TEST_F(ImageTest, ColourAndAlphaSettersKeepTheOtherBytes)
{
    zel::Image image(files.make(4, 4));
    image.setColorARGB(0x80102030u, 0);
    // The top byte 0xAA is dropped: c1 keeps its alpha 0x80 and takes only BBCCDD.
    image.setColorRGB(0xAABBCCDDu, 1);
    EXPECT_EQ(image.getColor(1), 0x80BBCCDDu);
    EXPECT_EQ(image.getColor(8), 0x80102030u);
    // A float is a fraction of 255, and 127.5 is cut to 127, which is 0x7F.
    image.setAlpha(0.5f, 0);
    EXPECT_EQ(image.getColor(8), 0x7F102030u);
    // An int is taken as an alpha byte. 0x1FF must end as 0xFF without spilling into the other
    // colour bytes. Selector 7 covers c2 and c3, so c1 keeps 0x7F.
    image.setAlpha(0x1FF, 7);
    EXPECT_EQ(image.getColor(7), 0xFF102030u);
    EXPECT_EQ(image.getColor(1), 0x7FBBCCDDu);
}

TEST_F(ImageTest, HandlesAreFoundInKindOrder)
{
    zel::Image image(files.make(8, 8));
    image.setHandle(1, 1, 10);
    image.setHandle(2, 2, 20);
    image.setHandle(4, 4, 40);
    image.setHandle(8, 8, 80);
    image.setHandle(16, 16, 160);
    // A mask with several bits answers the first kind in the order 1, 4, 2, 8, 16, which is not
    // numeric: mask 6 holds 2 and 4 and gives 4. A mask with no known kind gives 0.
    const std::vector<std::pair<int, float>> cases = {{1, 1}, {2, 2}, {4, 4}, {6, 4}, {7, 1},
                                                       {10, 2}, {24, 8}, {16, 16}, {32, 0}, {0, 0}};
    for (const auto& [mask, x] : cases) {
        EXPECT_EQ(image.getHandleX(mask), x) << "mask " << mask;
        // Each y was set to ten times its x, so a mix-up of the two coordinates cannot pass.
        EXPECT_EQ(image.getHandleY(mask), x * 10) << "mask " << mask;
    }
    // Setting differs from reading: each kind in the mask is written. 5 is 1 and 4, so kind 2
    // keeps its value.
    image.setHandle(5, -1, -2);
    EXPECT_EQ(image.getHandleX(1), -1.0f);
    EXPECT_EQ(image.getHandleX(4), -1.0f);
    EXPECT_EQ(image.getHandleX(2), 2.0f);
}

// Outline lines are stored relative to handle 16. Changing that handle has to shift the lines of
// each frame, not just those of the frame on display.
TEST_F(ImageTest, MovingTheCollisionHandleMovesEveryFrameOutline)
{
    zel::Bitmap* bitmap = files.make(16, 16);
    // Solid pixels everywhere give the outline something to enclose in both frames.
    fakeBitmaps[bitmap].pixelFunction = [](int, int) -> std::uint32_t { return 0xFF000000u; };
    zel::Image image(bitmap, 0, 0, 4, 4);
    image.addFrame(bitmap, 4, 0, 4, 4);
    image.setName("handle-no-cache-dir");
    image.setHandle(16, 2, 2);
    // Called once, yet both frames must hold an outline afterwards, as the loop below requires.
    ASSERT_NE(zel::createCollisionInfo(image, 0, 128, false, 0, 0), nullptr);
    image.setHandle(16, 5, 5);
    for (int frame = 0; frame < 2; ++frame) {
        const zel::CollisionInfo* info = image.getFrameRecord(frame)->collisionInfo;
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->getLineCount(), 1u);
        // Built at handle (2, 2): (0, 0, 2, 2) - 2; then moved by (2 - 5).
        EXPECT_EQ(info->getLine(0).x1, -5.0f);
        EXPECT_EQ(info->getLine(0).y2, -3.0f);
    }
}

TEST_F(ImageTest, SetFrameIgnoresTheCurrentAndMissingIndices)
{
    zel::Bitmap* first = files.make(64, 64);
    zel::Bitmap* second = files.make(32, 32);
    zel::Image image(first, 0, 0, 16, 16);
    // Width -10 from x 20 is stored as x 10, width 10, mirrored.
    image.addFrame(second, 20, 4, -10, 8);
    EXPECT_EQ(image.getFrame(), 0);
    // The current index, one past the end, a negative one and one far outside: each leaves frame
    // and bitmap as they were.
    for (int index : {0, 2, -1, 1000}) {
        image.updateArrays();
        image.setFrame(index);
        EXPECT_EQ(image.getFrame(), 0) << index;
        EXPECT_EQ(image.getBitmap(), first) << index;
    }
    image.setFrame(1);
    EXPECT_EQ(image.getFrame(), 1);
    EXPECT_EQ(image.getBitmap(), second);
    // Frame x 10, width 10, mirrored: the edges are exchanged after the inset.
    EXPECT_EQ(image.getTextureLeft(), 19);
    EXPECT_EQ(image.getTextureRight(), 11);
    EXPECT_EQ(image.getTextureTop(), 5);
    EXPECT_EQ(image.getTextureBottom(), 11);
    image.updateArrays();
    // The quad takes the size of the new frame, 10 x 8, in place of 16 x 16.
    EXPECT_EQ(image.getVertices()[6], 10.0f);
    EXPECT_EQ(image.getVertices()[7], 8.0f);
}

TEST_F(ImageTest, SetFrameRectDropsTheOutlineAndReappliesTheCurrentFrame)
{
    zel::Bitmap* bitmap = files.make(32, 32);
    fakeBitmaps[bitmap].pixelFunction = [](int, int) -> std::uint32_t { return 0xFF000000u; };
    zel::Image image(bitmap, 0, 0, 8, 8);
    image.addFrame(bitmap, 8, 0, 8, 8);
    image.setName("rect-no-cache-dir");
    ASSERT_NE(zel::createCollisionInfo(image, 0, 1, false, 0, 0), nullptr);

    // Fractions are cut, not rounded: 2.9 becomes 2 and 6.9 becomes 6. Frame 1 is not on display,
    // so only its own outline goes, while the current outline and texture edges stay.
    image.setFrameRect(1, 2.9f, 3.9f, 5.9f, 6.9f);
    const zel::Image::Frame* other = image.getFrameRecord(1);
    EXPECT_EQ(other->x, 2);
    EXPECT_EQ(other->y, 3);
    EXPECT_EQ(other->width, 5);
    EXPECT_EQ(other->height, 6);
    EXPECT_EQ(other->collisionInfo, nullptr);
    EXPECT_NE(image.getCollisionInfo(), nullptr);
    EXPECT_EQ(image.getTextureLeft(), 1);

    // Changing the frame on display takes effect at once: right becomes 12 - 1 = 11 and bottom 10
    // - 1 = 9. A call to setFrame(0) could not do this, since it ignores the current index.
    image.setFrameRect(0, 0, 0, 12, 10);
    EXPECT_EQ(image.getCollisionInfo(), nullptr);
    EXPECT_EQ(image.getTextureRight(), 11);
    EXPECT_EQ(image.getTextureBottom(), 9);
    // A missing index is ignored and adds no frame.
    image.setFrameRect(2, 0, 0, 1, 1);
    EXPECT_EQ(image.getFrameCount(), 2);
}

TEST_F(ImageTest, TransformsHoldMatrixAndInverse)
{
    // The arguments are the translation followed by the four values of the 2 x 2 part.
    const zel::Image::FrameTransform t = zel::Image::FrameTransform::make(5, 7, 2, 0, 0, 4);
    EXPECT_TRUE(t.enabled);
    // Column by column, as OpenGL expects, so the translation sits at indices 12 and 13.
    const float matrix[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, 5, 7, 0, 1};
    // The inverse undoes the scale on the translation too: -5 / 2 = -2.5 and -7 / 4 = -1.75.
    const float inverse[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, -2.5f, -1.75f, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(t.matrix[i], matrix[i]) << i;
        EXPECT_EQ(t.inverse[i], inverse[i]) << i;
    }
    // a d = b c: no inverse exists; the stored one stays finite.
    const zel::Image::FrameTransform singular = zel::Image::FrameTransform::make(3, 4, 1, 2, 2, 4);
    // With 1 x 4 - 2 x 2 = 0 the identity stands in for the inverse, its translation included,
    // while the matrix itself keeps the 3 it was given.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(singular.inverse[i], identity[i]) << i;
    EXPECT_EQ(singular.matrix[12], 3.0f);
}

TEST_F(ImageTest, SelectingTransformsCopiesTheEntryAndIgnoresBadIndices)
{
    zel::Image image(files.make(8, 8));
    image.addTransform(1, 2, 1, 0, 0, 1);
    image.addTransform(3, 4, 2, 0, 0, 2);
    image.addSecondTransform(9, 9, 1, 0, 0, 1);
    EXPECT_EQ(image.getTransformCount(), 2);
    EXPECT_EQ(image.getSecondTransformCount(), 1);
    // Adding fills the list only; nothing is in force until an entry is selected.
    EXPECT_FALSE(image.getFrameTransform().enabled);
    image.selectTransform(1);
    EXPECT_TRUE(image.getFrameTransform().enabled);
    EXPECT_EQ(image.getFrameTransform().matrix[12], 3.0f);
    // One past the end and a negative index both leave the earlier choice in force.
    for (int index : {2, -1})
        image.selectTransform(index);
    EXPECT_EQ(image.getFrameTransform().matrix[0], 2.0f);
    // The second list has its own count. It holds one entry, so index 1 is outside it although the
    // first list has such an entry.
    image.selectSecondTransform(1);
    EXPECT_FALSE(image.getSecondTransform().enabled);
    image.selectSecondTransform(0);
    EXPECT_EQ(image.getSecondTransform().matrix[13], 9.0f);
    image.clearTransform();
    EXPECT_FALSE(image.getFrameTransform().enabled);
}

struct CoordinateCase {
    const char* name;
    int x, width;
    int insetLeft, insetRight;
    float uL, uR;
};

TEST_F(ImageTest, TextureCoordinatesStayOneTexelInside)
{
    const std::vector<CoordinateCase> cases = {
        {"frame at 0", 0, 64, 0, 0, 1.0f / 128, 63.0f / 128},
        {"insets", 0, 64, 2, 2, 3.0f / 128, 61.0f / 128},
        {"mirrored", 64, -64, 0, 0, 63.0f / 128, 1.0f / 128},
    };
    zel::Bitmap* bitmap = files.make(100, 20); // texture 128 x 32
    for (const CoordinateCase& c : cases) {
        SCOPED_TRACE(c.name);
        zel::Image image(bitmap, c.x, 0, c.width, 20);
        // The order is left, top, right, bottom. These insets come on top of the fixed single
        // texel, so an inset of 2 on the left starts at 3 / 128.
        image.setTextureInsets(c.insetLeft, 1, c.insetRight, 2);
        image.updateArrays();
        const float* uv = image.getTextureCoordinates();
        // Rows are stored bottom-up at the end of the buffer: v counts from the top.
        const float vT = 1.0f - 2.0f / 32;
        // The top edge is row 1 + 1 = 2 and the bottom edge row 20 - 1 - 2 = 17. Both are divided
        // by the buffer height 32 and not by the picture height 20.
        const float vB = 1.0f - 17.0f / 32;
        EXPECT_EQ(std::vector<float>(uv, uv + 8), (std::vector<float>{c.uL, vT, c.uR, vT, c.uL, vB, c.uR, vB}));
        // Insets narrow what is sampled but never the quad.
        EXPECT_EQ(image.getVertices()[2], static_cast<float>(std::abs(c.width)));
    }
}

struct PixelCase {
    const char* name;
    int x, y, width, height;
    int askX, askY;
    // The bitmap pixel answered, or none.
    int pixelX, pixelY;
};

TEST_F(ImageTest, GetPixelAnswersThePixelAsDisplayed)
{
    // Plain images add the position to the inset edge: 11 + 6 = 17 is the last one asked for here.
    // Mirrored ones count down from one below the exchanged left edge: x 10 with width -8 spans 2
    // to 10, left is 9, so 0 gives 8 and 5 gives 3. Asking for 6 would give 2, outside the inset
    // edges, and the answer is 0.
    const std::vector<PixelCase> cases = {
        {"plain first", 10, 10, 8, 8, 0, 0, 11, 11},
        {"plain last edge", 10, 10, 8, 8, 6, 6, 17, 17},
        {"plain past", 10, 10, 8, 8, 8, 0, -1, -1},
        {"mirrored x first", 10, 10, -8, 8, 0, 0, 8, 11},
        {"mirrored x last", 10, 10, -8, 8, 5, 0, 3, 11},
        {"mirrored x past", 10, 10, -8, 8, 6, 0, -1, -1},
        {"mirrored x before", 10, 10, -8, 8, -1, 0, -1, -1},
        {"mirrored y first", 0, 10, 8, -8, 0, 0, 1, 8},
        {"mirrored y past", 0, 10, 8, -8, 0, 6, -1, -1},
    };
    zel::Bitmap* bitmap = files.make(32, 32);
    // The pixel value holds its own coordinates, so a wrong answer shows which pixel was read.
    fakeBitmaps[bitmap].pixelFunction = [](int x, int y) -> std::uint32_t {
        return 0xFF000000u | static_cast<std::uint32_t>(x << 8 | y);
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        zel::Image image(bitmap, c.x, c.y, c.width, c.height);
        const std::uint32_t expected =
            c.pixelX < 0 ? 0u : 0xFF000000u | static_cast<std::uint32_t>(c.pixelX << 8 | c.pixelY);
        EXPECT_EQ(image.getPixel(c.askX, c.askY), expected);
    }
}

TEST_F(ImageTest, RectFlagsFollowTheColourAlpha)
{
    zel::Rect opaque(10, 20, 30, 40, 0xFF336699u);
    // An alpha of 0xFF leaves the rectangle with 0x2 alone. Alpha 0x80 below adds 0x1, the flag
    // that turns blending on.
    EXPECT_EQ(opaque.getFlags(), 0x2u);
    EXPECT_EQ(opaque.getX(), 10.0f);
    EXPECT_EQ(opaque.getWidth(), 30);
    EXPECT_EQ(opaque.getColor(8), 0xFF336699u);
    zel::Rect translucent(0, 0, 5, 5, 0x80336699u);
    EXPECT_EQ(translucent.getFlags(), 0x3u);
}

// Recorded drawing.

TEST_F(ImageTest, FlagsZeroDrawsPlainAtPositionMinusHandle)
{
    // Rotation and scale are set but their flags are not, so no rotatef or scalef may appear.
    // Handle 1 needs no flag: its offset (-4, -2) follows the position as a second translatef.
    zel::Image image(textured(64, 32, 9), 0, 0, 64, 32);
    image.setPosition(100, 50);
    image.setHandle(1, 4, 2);
    image.setRotation(30);
    image.setScale(2, 2);
    image.render();
    EXPECT_EQ(recording.calls, (Calls{
                                   "disable BLEND",
                                   "loadIdentity",
                                   "translatef 100 50 0",
                                   "shadeModel FLAT",
                                   "vertexPointer 2 FLOAT 0",
                                   "enableClientState VERTEX_ARRAY",
                                   "disableClientState COLOR_ARRAY",
                                   "enable TEXTURE_2D",
                                   "bindTexture TEXTURE_2D 9",
                                   "texCoordPointer 2 FLOAT 0",
                                   "enableClientState TEXTURE_COORD_ARRAY",
                                   "texParameteri TEXTURE_2D WRAP_S REPEAT",
                                   "texParameteri TEXTURE_2D WRAP_T REPEAT",
                                   "texParameteri TEXTURE_2D MIN_FILTER NEAREST",
                                   "texParameteri TEXTURE_2D MAG_FILTER NEAREST",
                                   "translatef -4 -2 0",
                                   "drawArrays TRIANGLE_STRIP 0 4",
                                   "disable ALPHA_TEST",
                                   "enable BLEND",
                               }));
    // The cache must match what the draw left enabled, because later draws may rely on it to leave
    // out calls.
    zel::StatesCache* cache = zel::StatesCache::getInstance();
    EXPECT_TRUE(cache->texture2D);
    EXPECT_TRUE(cache->vertexArray);
    EXPECT_TRUE(cache->texCoordArray);
    EXPECT_FALSE(cache->colorArray);
}

TEST_F(ImageTest, EveryFlagBuildsTheMatrixInItsOrder)
{
    // 2048 / 1024 and 1536 / 768 both give the 2 seen in "scalef 2 2 1".
    zel::Raster raster(1024, 768, 2048, 1536, 0);
    zel::Canvas::setCurrentRaster(&raster);
    zel::Image image(textured(64, 32, 3), 0, 0, 64, 32);
    image.setFlags(0xFFFu);
    image.setZoom(10, 20, 3);
    image.setPosition(100, 50);
    image.setHandle(1, 1, 2);
    image.setHandle(2, 3, 4);
    image.setHandle(4, 5, 6);
    image.setHandle(8, 7, 8);
    image.setRotation(90);
    image.setScale(2, 0.5f);
    image.setTransform(11, 12, 1, 0, 0, 1);
    image.setSecondTransform(21, 22, 2, 0, 0, 2);
    image.setResolutionScale(2, 4);
    image.render();
    // The current raster is shared state that points at a local object, so it is taken back before
    // this test ends.
    zel::Canvas::setCurrentRaster(nullptr);
    const Calls mapped = recording.calls;
    recording.calls.clear();
    image.render();
    // Without a current raster the mapping is left out and nothing else changes.
    Calls unmapped = mapped;
    // Entries 6 and 7 are "translatef 0 0 0" and "scalef 2 2 1". The rest must match in full, so a
    // second render of an image sends its enables and texture parameters again.
    unmapped.erase(unmapped.begin() + 6, unmapped.begin() + 8);
    EXPECT_EQ(recording.calls, unmapped);
    // OpenGL applies the last matrix call to the vertices first. Read from the end: the resolution
    // scale as 1 / 2 and 1 / 4, the transform and then the second transform about handle 8, the
    // scale about handle 2, the rotation about handle 4, minus handle 1, the position, the raster
    // mapping and the zoom about (10, 20). Swapping two steps moves the picture, so the whole list
    // is compared.
    EXPECT_EQ(mapped, (Calls{
                                   "enable BLEND",
                                   "blendFunc SRC_ALPHA ONE_MINUS_SRC_ALPHA",
                                   "loadIdentity",
                                   "translatef 10 20 0",
                                   "scalef 3 3 1",
                                   "translatef -10 -20 0",
                                   "translatef 0 0 0",
                                   "scalef 2 2 1",
                                   "translatef 100 50 0",
                                   "shadeModel SMOOTH",
                                   "vertexPointer 2 FLOAT 0",
                                   "enableClientState VERTEX_ARRAY",
                                   "colorPointer 4 UNSIGNED_BYTE 0",
                                   "enableClientState COLOR_ARRAY",
                                   "enable TEXTURE_2D",
                                   "bindTexture TEXTURE_2D 3",
                                   "texCoordPointer 2 FLOAT 0",
                                   "enableClientState TEXTURE_COORD_ARRAY",
                                   "texParameteri TEXTURE_2D WRAP_S REPEAT",
                                   "texParameteri TEXTURE_2D WRAP_T REPEAT",
                                   "texParameteri TEXTURE_2D MIN_FILTER LINEAR",
                                   "texParameteri TEXTURE_2D MAG_FILTER LINEAR",
                                   "translatef -1 -2 0",
                                   "translatef 5 6 0",
                                   "rotatef 90 0 0 1",
                                   "translatef -5 -6 0",
                                   "translatef 3 4 0",
                                   "scalef 2 0.5 1",
                                   "translatef -3 -4 0",
                                   "translatef 7 8 0",
                                   "multMatrixf 2 0 0 2 21 22",
                                   "translatef -7 -8 0",
                                   "translatef 7 8 0",
                                   "multMatrixf 1 0 0 1 11 12",
                                   "translatef -7 -8 0",
                                   "scalef 0.5 0.25 1",
                                   "drawArrays TRIANGLE_STRIP 0 4",
                                   "disable ALPHA_TEST",
                                   "enable BLEND",
                               }));
}

// The calls expected at the very start and the very end of one render; those between are not
// compared.
struct BlendCase {
    int mode;
    Calls before;
    Calls after;
};

TEST_F(ImageTest, BlendModesChooseAndRestoreTheFunction)
{
    // Mode 1 puts the usual function back for whatever is drawn next. Mode 2 sends no blendFunc at
    // all, so the function already in force is used.
    const std::vector<BlendCase> cases = {
        {0, {"enable BLEND", "blendFunc SRC_ALPHA ONE_MINUS_SRC_ALPHA"}, {"disable ALPHA_TEST", "enable BLEND"}},
        {1, {"enable BLEND", "blendFunc SRC_ALPHA ONE"},
         {"disable ALPHA_TEST", "enable BLEND", "blendFunc SRC_ALPHA ONE_MINUS_SRC_ALPHA"}},
        {2, {"enable BLEND"}, {"disable ALPHA_TEST", "enable BLEND"}},
    };
    zel::Bitmap* bitmap = textured(16, 16);
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.mode);
        zel::Image image(bitmap);
        image.setFlags(0x1);
        image.setBlendMode(c.mode);
        recording.calls.clear();
        image.render();
        // More calls than both lists together means the two slices below cannot overlap.
        ASSERT_GT(recording.calls.size(), c.before.size() + c.after.size());
        EXPECT_EQ(Calls(recording.calls.begin(), recording.calls.begin() + static_cast<long>(c.before.size())),
                  c.before);
        EXPECT_EQ(Calls(recording.calls.end() - static_cast<long>(c.after.size()), recording.calls.end()), c.after);
    }
}

TEST_F(ImageTest, TexturesThatAreNotReadyAreNotDrawn)
{
    zel::Bitmap* missing = files.make(16, 16);
    zel::Bitmap* stale = files.make(16, 16);
    // The two names differ, 5 against 4, so the upload is out of date.
    fakeBitmaps[stale] = {5, 4, {}, nullptr};
    zel::Bitmap* empty = textured(16, 16);
    // No texture, an outdated one, no bitmap, and a ready texture on a frame of zero width. None
    // may send a call, not even a state change.
    for (zel::Image* image : {new zel::Image(missing), new zel::Image(stale), new zel::Image(nullptr),
                              new zel::Image(empty, 0, 0, 0, 16)}) {
        image->setFlags(0xAF);
        image->render();
        delete image;
    }
    EXPECT_TRUE(recording.calls.empty());
}

TEST_F(ImageTest, RectDrawsWithoutTextureAndRecordsIt)
{
    // Starting from true lets the checks at the end show that the draw itself cleared both
    // entries.
    zel::StatesCache::getInstance()->texture2D = true;
    zel::StatesCache::getInstance()->texCoordArray = true;
    zel::Rect rect(10, 20, 30, 40, 0x80FF0000u);
    rect.render();
    // The handle is 0 and is negated as a float, which prints as "-0".
    EXPECT_EQ(recording.calls, (Calls{
                                   "enable BLEND",
                                   "blendFunc SRC_ALPHA ONE_MINUS_SRC_ALPHA",
                                   "loadIdentity",
                                   "translatef 10 20 0",
                                   "shadeModel FLAT",
                                   "vertexPointer 2 FLOAT 0",
                                   "enableClientState VERTEX_ARRAY",
                                   "colorPointer 4 UNSIGNED_BYTE 0",
                                   "enableClientState COLOR_ARRAY",
                                   "disable TEXTURE_2D",
                                   "disableClientState TEXTURE_COORD_ARRAY",
                                   "translatef -0 -0 0",
                                   "drawArrays TRIANGLE_STRIP 0 4",
                                   "disable ALPHA_TEST",
                                   "enable BLEND",
                               }));
    EXPECT_FALSE(zel::StatesCache::getInstance()->texture2D);
    EXPECT_FALSE(zel::StatesCache::getInstance()->texCoordArray);
    ASSERT_EQ(recording.draws.size(), 1u);
    EXPECT_EQ(recording.draws[0].vertices, (std::vector<float>{0, 0, 30, 0, 0, 40, 30, 40}));
    // The colour 0x80FF0000 is stored as red, green, blue, alpha, so its top byte comes fourth.
    EXPECT_EQ(recording.draws[0].colors[3], 0x80);
    EXPECT_EQ(recording.draws[0].colors[0], 0xFF);
}

TEST_F(ImageTest, ArraysAreRebuiltOnlyAfterAChange)
{
    zel::Image image(textured(16, 16));
    image.setFlags(0x2);
    image.render();
    // Position and rotation go into the matrix, so neither has to touch the arrays; the colour
    // does. Flag 0x2 is what sends the colour array with the draw.
    image.setPosition(5, 5);
    image.setColorARGB(0xFF00FF00u, 1);
    image.render();
    image.setRotation(45);
    image.render();
    ASSERT_EQ(recording.draws.size(), 3u);
    // c0 is the third vertex's colour.
    EXPECT_EQ(recording.draws[0].colors[8], 255);
    EXPECT_EQ(recording.draws[1].colors[8], 0);
    // 0xFF00FF00 on c0 turns bytes 8 and 9, its red and green, into 0 and 255.
    EXPECT_EQ(recording.draws[1].colors[9], 255);
    EXPECT_EQ(recording.draws[2].colors, recording.draws[1].colors);
}

TEST(StatesCacheTest, ResetAllForgetsEveryEnable)
{
    zel::StatesCache* cache = zel::StatesCache::getInstance();
    EXPECT_EQ(cache, zel::StatesCache::getInstance());
    cache->texture2D = cache->vertexArray = cache->texCoordArray = cache->colorArray = true;
    zel::StatesCache::resetAll();
    EXPECT_FALSE(cache->texture2D || cache->vertexArray || cache->texCoordArray || cache->colorArray);
    // After a reset the filters and wrap modes of a texture are unknown, so each value counts as a
    // change and is sent again. -1 marks an unknown filter.
    EXPECT_TRUE(cache->isMagFilterChange(3, GL_LINEAR));
    EXPECT_TRUE(cache->isWrapTChange(3, GL_REPEAT));
    EXPECT_EQ(cache->getMinFilter(3), -1);
}

// Real draws under Xvfb, through the real OpenGL table: the bitmap reads the
// PNG and uploads its own texture, rows bottom-up at the end of the
// power-of-two buffer.
class ImageScreenTest : public platformtest::XvfbTest {
protected:
    using Pixel = testsupport::ScreenReader::Pixel;

    void SetUp() override
    {
        // The base class comes first because the display has to exist. The cache is reset because
        // entries from an earlier test would describe another OpenGL context.
        XvfbTest::SetUp();
        zel::Canvas::install();
        zel::StatesCache::resetAll();
    }
    void TearDown() override
    {
        // The bitmap is released while the platform still exists. The cache is reset so that a
        // later test does not inherit states from this context.
        bitmap.reset();
        zel::StatesCache::resetAll();
        zel::Platform::destroy();
    }

    // Quadrants of 16 x 16: red, green over blue, white.
    static rendertest::Bytes quadrants()
    {
        rendertest::Bytes pixels;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool right = x >= 16;
                const bool lower = y >= 16;
                // White needs all three channels, so each condition has the quadrant's own colour
                // plus the lower right one.
                const unsigned char r = (!right && !lower) || (right && lower) ? 255 : 0;
                const unsigned char g = (right && !lower) || (right && lower) ? 255 : 0;
                const unsigned char b = (!right && lower) || (right && lower) ? 255 : 0;
                pixels.insert(pixels.end(), {r, g, b, 255});
            }
        return pixels;
    }

    // Writes the PNG and opens it as a bitmap; the first draw uploads it.
    void loadPicture(const rendertest::Bytes& pixels, int width, int height)
    {
        const std::string path = folder / "picture.png";
        testsupport::writeFile(path, rendertest::pngFile(width, height, 4, pixels));
        bitmap.reset(new zel::Bitmap(zel::String(path), 1));
        ASSERT_TRUE(bitmap->setLoaded(1, true, false));
        // The same two conditions an image checks before it draws: a name other than 0, and an
        // upload that matches it.
        ASSERT_NE(bitmap->getTexture(), 0u);
        ASSERT_EQ(bitmap->getTexture(), bitmap->getUploadedTexture());
    }

    void startFrame(zel::Window& window)
    {
        ASSERT_TRUE(window.hasVideoMode());
        zel::Canvas* canvas = window.getCanvas();
        ASSERT_NE(canvas, nullptr);
        canvas->set2DMode(true);
        // Black is the background that the pixel checks expect wherever nothing was drawn.
        glClearColor(0, 0, 0, 1);
        canvas->clear();
    }

    testsupport::ScratchFolder folder;
    std::unique_ptr<zel::Bitmap> bitmap;
};

TEST_F(ImageScreenTest, AxisAlignedQuadsShowEveryTexelInPlace)
{
    zel::Window window(1024, 768, 32, false);
    startFrame(window);
    const rendertest::Bytes pixels = rendertest::patternPixels(32, 16, 4);
    std::vector<unsigned char> opaquePixels(pixels.begin(), pixels.end());
    for (std::size_t i = 3; i < opaquePixels.size(); i += 4)
        opaquePixels[i] = 255;
    loadPicture(rendertest::Bytes(opaquePixels.begin(), opaquePixels.end()), 32, 16);

    // Insets of -1 cancel the one-texel inset, so each texel covers one pixel.
    zel::Image plain(bitmap.get());
    plain.setFlags(0x2);
    plain.setTextureInsets(-1, -1, -1, -1);
    plain.setPosition(100, 100);
    plain.render();
    zel::Image mirrored(bitmap.get(), 32, 0, -32, 16);
    mirrored.setFlags(0x2);
    // The left inset is added and the right one subtracted. Mirroring has exchanged the edges, so
    // the signs differ from the plain image: left 31 + 1 = 32 and right 1 - 1 = 0.
    mirrored.setTextureInsets(1, -1, 1, -1);
    mirrored.setPosition(200, 100);
    mirrored.render();
    zel::Rect rect(300, 100, 10, 5, 0xFF204080u);
    rect.render();

    // Read after the last draw and before swapBuffers, since the contents of the back buffer are
    // undefined after a swap.
    const testsupport::ScreenReader screen(1024, 768);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const Pixel expected{x, y, x + y};
            ASSERT_EQ(screen.at(100 + x, 100 + y), expected) << x << "," << y;
            // Texel 0 lands in the last column, 231, and texel 31 in column 200.
            ASSERT_EQ(screen.at(200 + 31 - x, 100 + y), expected) << "mirrored " << x << "," << y;
        }
    // The picture covers 100 to 131 across and 100 to 115 down, and the rectangle 300 to 309 and
    // 100 to 104. Black just outside shows that no quad is a pixel too large or shifted.
    EXPECT_EQ(screen.at(99, 100), (Pixel{0, 0, 0}));
    EXPECT_EQ(screen.at(132, 115), (Pixel{0, 0, 0}));
    EXPECT_EQ(screen.at(100, 116), (Pixel{0, 0, 0}));
    EXPECT_EQ(screen.at(300, 100), (Pixel{0x20, 0x40, 0x80}));
    EXPECT_EQ(screen.at(309, 104), (Pixel{0x20, 0x40, 0x80}));
    EXPECT_EQ(screen.at(310, 104), (Pixel{0, 0, 0}));
    EXPECT_EQ(screen.at(309, 105), (Pixel{0, 0, 0}));
    window.swapBuffers();
}

TEST_F(ImageScreenTest, CornerColoursShadeFlatOrSmooth)
{
    zel::Window window(1024, 768, 32, false);
    startFrame(window);
    // c0 red (lower left), c1 green (lower right), c2 blue (upper left), c3 white.
    zel::Rect flat(100, 100, 64, 64, 0xFFFF0000u);
    // The constructor made all corners red. Selectors 3, 6 and 8 each recolour one, and c0 stays
    // red.
    flat.setColorARGB(0xFF00FF00u, 3);
    flat.setColorARGB(0xFF0000FFu, 6);
    flat.setColorARGB(0xFFFFFFFFu, 8);
    flat.render();
    zel::Rect smooth(200, 100, 64, 64, 0xFFFF0000u);
    smooth.setColorARGB(0xFF00FF00u, 3);
    smooth.setColorARGB(0xFF0000FFu, 6);
    smooth.setColorARGB(0xFFFFFFFFu, 8);
    // 0x40 is the only difference from the first rectangle and switches to smooth shading.
    smooth.addFlags(0x40);
    smooth.render();

    const testsupport::ScreenReader screen(1024, 768);
    // Flat: each triangle of the strip takes its last vertex, c0 then c1.
    EXPECT_EQ(screen.at(102, 102), (Pixel{255, 0, 0}));
    EXPECT_EQ(screen.at(161, 161), (Pixel{0, 255, 0}));
    // The diagonal runs from upper right to lower left. Offsets 2 + 50 = 52 are below 64, so this
    // point and the next lie in the first triangle and are red. (161, 161) has 61 + 61 = 122 and
    // lies in the second. Blue and white do not show.
    EXPECT_EQ(screen.at(102, 150), (Pixel{255, 0, 0}));
    EXPECT_EQ(screen.at(150, 102), (Pixel{255, 0, 0}));
    // Smooth: near each corner its own colour.
    const std::vector<std::pair<std::pair<int, int>, Pixel>> corners = {
        {{200, 100}, {0, 0, 255}}, {{263, 100}, {255, 255, 255}}, {{200, 163}, {255, 0, 0}}, {{263, 163}, {0, 255, 0}}};
    for (const auto& [at, colour] : corners) {
        const Pixel seen = screen.at(at.first, at.second);
        // A pixel centre is half a pixel inside the corner, so about 255 x 0.5 / 64 = 2 of each
        // neighbouring colour is mixed in. The tolerance of 8 leaves room for that.
        EXPECT_NEAR(seen.r, colour.r, 8) << at.first << "," << at.second;
        EXPECT_NEAR(seen.g, colour.g, 8) << at.first << "," << at.second;
        EXPECT_NEAR(seen.b, colour.b, 8) << at.first << "," << at.second;
    }
    window.swapBuffers();
}

TEST_F(ImageScreenTest, RotatedScaledTintedImageLandsAroundItsHandles)
{
    zel::Window window(1024, 768, 32, false);
    startFrame(window);
    loadPicture(quadrants(), 32, 32);

    zel::Image image(bitmap.get());
    // 0x2 sends the colours, 0x40 makes shading smooth, and 0x4 with 0x8 lets rotation and scale
    // take effect.
    image.setFlags(0x2 | 0x4 | 0x8 | 0x40);
    // One call sets the position, scale and rotation handles to the middle of the 32 x 32 picture,
    // so it turns and grows about the point that lands on the position.
    image.setHandle(1 | 2 | 4, 16, 16);
    image.setPosition(200, 200);
    image.setRotation(90);
    image.setScale(2, 2);
    // The tint multiplies each channel: white becomes (255, 128, 64), green (0, 128, 0) and blue
    // (0, 0, 64).
    image.setColorARGB(0xFFFF8040u, 0);
    image.render();

    // On screen: position + R(90) * 2 * (local - 16), R(90) taking (x, y) to (-y, x).
    struct Sample {
        int localX, localY;
        Pixel colour;
    };
    const std::vector<Sample> samples = {
        {8, 8, {255, 0, 0}}, {24, 8, {0, 128, 0}}, {8, 24, {0, 0, 64}}, {24, 24, {255, 128, 64}},
        {4, 12, {255, 0, 0}}, {28, 20, {255, 128, 64}},
    };
    const testsupport::ScreenReader screen(1024, 768);
    for (const Sample& s : samples) {
        // For the sample (24, 8): x is 200 - 2 x (8 - 16) = 216 and y is 200 + 2 x (24 - 16) =
        // 216. The upper right quadrant thus shows at the lower right.
        const int x = 200 - 2 * (s.localY - 16);
        const int y = 200 + 2 * (s.localX - 16);
        const Pixel seen = screen.at(x, y);
        EXPECT_NEAR(seen.r, s.colour.r, 3) << s.localX << "," << s.localY;
        EXPECT_NEAR(seen.g, s.colour.g, 3) << s.localX << "," << s.localY;
        EXPECT_NEAR(seen.b, s.colour.b, 3) << s.localX << "," << s.localY;
    }
    // The square spans 168..232 on both axes; a little beyond is background.
    for (const auto& [x, y] : {std::pair{165, 200}, std::pair{235, 200}, std::pair{200, 165}, std::pair{200, 235}})
        EXPECT_EQ(screen.at(x, y), (Pixel{0, 0, 0})) << x << "," << y;
    window.swapBuffers();
}

} // namespace
