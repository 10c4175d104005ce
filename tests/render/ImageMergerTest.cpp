/*
 * Checks how an image merger gathers quads into batches by texture and flags, and draws each batch
 * with one indexed call. The fixture supplies fake bitmaps and owns the images; a test adds
 * images, calls render and compares the OpenGL calls and arrays held in the shared recording. The
 * recording keeps growing across draws, so a test clears it before it looks at a later one. A
 * false answer from addImage covers two outcomes: the image was drawn at once, or it was not
 * drawn.
 */
#include "render/ImageMerger.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/Bitmap.h"
#include "render/DrawTestSupport.h"
#include "render/Image.h"
#include "render/ReadyTextures.h"
#include "render/Rect.h"

namespace {

using drawtest::fakeBitmaps;
using drawtest::recording;
using Calls = std::vector<std::string>;

class ImageMergerTest : public testing::Test {
protected:
    // A 16 x 16 bitmap whose texture is ready under the given name.
    zel::Bitmap* texture(unsigned int name) { return textures.make(name); }
    // Cuts the top left 8 x 8 pixels out of the bitmap. The fixture keeps ownership, and the
    // returned pointer stays valid while the vector grows because only the unique_ptr moves.
    zel::Image* image(zel::Bitmap* bitmap, std::uint32_t flags, float x = 0, float y = 0)
    {
        images.emplace_back(new zel::Image(bitmap, 0, 0, 8, 8));
        images.back()->setFlags(flags);
        images.back()->setPosition(x, y);
        return images.back().get();
    }
    // The textures bound and the kind of each draw, in call order.
    static Calls drawOrder()
    {
        Calls order;
        // rfind with position 0 matches a prefix only. "draw" takes in both drawArrays and
        // drawElements, so a batch and a single image can be told apart.
        for (const std::string& call : recording.calls)
            if (call.rfind("bindTexture", 0) == 0 || call.rfind("draw", 0) == 0)
                order.push_back(call);
        return order;
    }

    // Destruction runs in reverse: the images go first, then the textures their bitmaps came from,
    // then the fakes. Keep this order.
    drawtest::Fakes fakes;
    drawtest::ReadyTextures textures;
    std::vector<std::unique_ptr<zel::Image>> images;
};

TEST_F(ImageMergerTest, OneTextureAndFlagsMakeOneBatch)
{
    zel::Bitmap* t = texture(4);
    zel::ImageMerger merger;
    zel::Image* a = image(t, 0x2, 10, 20);
    zel::Image* b = image(t, 0x2, 30, 40);
    zel::Image* c = image(t, 0x2, 50, 60);
    // Handle kind 1 is subtracted from the position: (30, 40) - (2, 3) puts the upper left corner
    // of b at (28, 37).
    b->setHandle(1, 2, 3);
    c->setRotation(45);
    for (zel::Image* i : {a, b, c})
        EXPECT_TRUE(merger.addImage(i));
    // Adding only stores the quad; nothing reaches OpenGL before render.
    EXPECT_TRUE(recording.calls.empty());
    merger.render();
    // No translatef appears, because positions are already worked into the vertices. Without flag
    // 0x1 blending is off during the draw and is switched on again at the end.
    EXPECT_EQ(recording.calls, (Calls{
                                   "disable BLEND",
                                   "loadIdentity",
                                   "shadeModel FLAT",
                                   "vertexPointer 2 FLOAT 0",
                                   "enableClientState VERTEX_ARRAY",
                                   "colorPointer 4 UNSIGNED_BYTE 0",
                                   "enableClientState COLOR_ARRAY",
                                   "enable TEXTURE_2D",
                                   "bindTexture TEXTURE_2D 4",
                                   "texCoordPointer 2 FLOAT 0",
                                   "enableClientState TEXTURE_COORD_ARRAY",
                                   "texParameteri TEXTURE_2D WRAP_S REPEAT",
                                   "texParameteri TEXTURE_2D WRAP_T REPEAT",
                                   "texParameteri TEXTURE_2D MIN_FILTER NEAREST",
                                   "texParameteri TEXTURE_2D MAG_FILTER NEAREST",
                                   "drawElements TRIANGLES 18 UNSIGNED_SHORT",
                                   "disable ALPHA_TEST",
                                   "enable BLEND",
                               }));
    ASSERT_EQ(recording.draws.size(), 1u);
    const drawtest::Recording::Draw& draw = recording.draws[0];
    // Each quad has four vertices and two triangles, 0 1 2 and 1 2 3. Quad n adds 4n, so the third
    // starts at 8, and three quads give 18 indices.
    EXPECT_EQ(draw.indices, (std::vector<int>{0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7, 8, 9, 10, 9, 10, 11}));
    // Position minus handle 1; the rotation of the third image is not applied.
    EXPECT_EQ(draw.vertices, (std::vector<float>{10, 20, 18, 20, 10, 28, 18, 28, 28, 37, 36, 37, 28, 45, 36, 45,
                                                 50, 60, 58, 60, 50, 68, 58, 68}));
    const float* uv = a->getTextureCoordinates();
    EXPECT_EQ(std::vector<float>(draw.texCoords.begin(), draw.texCoords.begin() + 8), std::vector<float>(uv, uv + 8));
    // Three images x four vertices x four colour bytes.
    EXPECT_EQ(draw.colors.size(), 48u);

    // The cache already holds the enables: a second draw skips them.
    recording.calls.clear();
    merger.render();
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "enableClientState VERTEX_ARRAY"), 0);
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "enable TEXTURE_2D"), 0);
}

TEST_F(ImageMergerTest, OpaqueBatchesAreDrawnBeforeBlendedOnes)
{
    zel::Bitmap* t1 = texture(1);
    zel::Bitmap* t2 = texture(2);
    zel::Bitmap* t3 = texture(3);
    zel::ImageMerger merger;
    EXPECT_TRUE(merger.addImage(image(t1, 0x1)));
    EXPECT_TRUE(merger.addImage(image(t3, 0x1)));
    EXPECT_TRUE(merger.addImage(image(t2, 0x0)));
    EXPECT_TRUE(merger.addImage(image(t1, 0x0)));
    merger.render();
    // Texture 1 is bound twice because its two images differ in flag 0x1 and cannot share a batch.
    // Within the opaque and the blended group the order is that of adding, not of texture names: 2
    // before 1, then 1 before 3.
    EXPECT_EQ(drawOrder(), (Calls{"bindTexture TEXTURE_2D 2", "drawElements TRIANGLES 6 UNSIGNED_SHORT",
                                  "bindTexture TEXTURE_2D 1", "drawElements TRIANGLES 6 UNSIGNED_SHORT",
                                  "bindTexture TEXTURE_2D 1", "drawElements TRIANGLES 6 UNSIGNED_SHORT",
                                  "bindTexture TEXTURE_2D 3", "drawElements TRIANGLES 6 UNSIGNED_SHORT"}));
}

TEST_F(ImageMergerTest, ImagesThatCannotJoinABatchAreDrawnAtOnceOrSkipped)
{
    zel::Bitmap* t = texture(5);
    zel::Bitmap* stale = texture(6);
    // The uploaded name no longer equals the texture name 6, so the texture does not count as
    // ready.
    fakeBitmaps[stale].uploaded = 0;
    zel::Bitmap* unnamed = texture(8);
    // Here the two names agree, but 0 is not a usable texture.
    fakeBitmaps[unnamed] = {0, 0, {}, nullptr};
    zel::ImageMerger merger;
    zel::Rect rect(0, 0, 4, 4, 0xFFFFFFFFu);
    EXPECT_FALSE(merger.addImage(nullptr));
    EXPECT_FALSE(merger.addImage(&rect));
    EXPECT_FALSE(merger.addImage(image(stale, 0x2)));
    EXPECT_FALSE(merger.addImage(image(unnamed, 0x2)));
    EXPECT_TRUE(recording.calls.empty());

    EXPECT_TRUE(merger.addImage(image(t, 0x2)));
    zel::Image* single = image(t, 0x2);
    single->setMergeable(false);
    // An image that is not mergeable, or that has flag 0x20, is drawn inside addImage with its own
    // drawArrays. The image already batched stays waiting for render.
    EXPECT_FALSE(merger.addImage(single));
    EXPECT_FALSE(merger.addImage(image(t, 0x2 | 0x20)));
    EXPECT_EQ(drawOrder(), (Calls{"bindTexture TEXTURE_2D 5", "drawArrays TRIANGLE_STRIP 0 4",
                                  "bindTexture TEXTURE_2D 5", "drawArrays TRIANGLE_STRIP 0 4"}));
    recording.calls.clear();
    merger.render();
    EXPECT_EQ(drawOrder(), (Calls{"bindTexture TEXTURE_2D 5", "drawElements TRIANGLES 6 UNSIGNED_SHORT"}));

    merger.clear();
    recording.calls.clear();
    merger.render();
    // With no batch left, render does not even send state calls.
    EXPECT_TRUE(recording.calls.empty());
}

TEST_F(ImageMergerTest, TheLastImageChoosesTheBlendFunction)
{
    zel::Bitmap* t = texture(7);
    zel::ImageMerger merger;
    zel::Image* normal = image(t, 0x1);
    zel::Image* additive = image(t, 0x1);
    additive->setBlendMode(1);
    EXPECT_TRUE(merger.addImage(normal));
    // Blend mode is not part of what separates batches, so both images share one and the later
    // mode 1 wins.
    EXPECT_TRUE(merger.addImage(additive));
    merger.render();
    ASSERT_GE(recording.calls.size(), 2u);
    EXPECT_EQ(recording.calls[0], "enable BLEND");
    EXPECT_EQ(recording.calls[1], "blendFunc SRC_ALPHA ONE");
    EXPECT_EQ(recording.calls.back(), "enable BLEND");
    // The usual function is not set again after the batch, unlike a single image in mode 1, which
    // restores it.
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "blendFunc SRC_ALPHA ONE_MINUS_SRC_ALPHA"),
              0);
}

TEST_F(ImageMergerTest, FullBatchesContinueInANewBatchInsteadOfWrapping)
{
    zel::Bitmap* t = texture(9);
    zel::ImageMerger merger;
    // Four vertices per quad and a last index of 65535 make 16384 quads, the most that unsigned
    // short indices can address.
    const int perBatch = zel::ImageMerger::maxVertices / 4;
    zel::Image* shared = image(t, 0x0);
    for (int i = 0; i < perBatch; ++i)
        ASSERT_TRUE(merger.addImage(shared));
    // The new position marks the one quad that must open the second batch, whose indices start
    // again at 0.
    shared->setPosition(100, 200);
    ASSERT_TRUE(merger.addImage(shared));
    merger.render();
    ASSERT_EQ(recording.draws.size(), 2u);
    EXPECT_EQ(recording.draws[0].indices.size(), static_cast<std::size_t>(perBatch) * 6);
    EXPECT_EQ(recording.draws[0].indices.back(), 65535);
    EXPECT_EQ(recording.draws[1].indices, (std::vector<int>{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(recording.draws[1].vertices[0], 100.0f);
    EXPECT_EQ(recording.draws[1].vertices[1], 200.0f);
}

TEST_F(ImageMergerTest, ClearAllEmptiesEveryMerger)
{
    zel::Bitmap* t = texture(3);
    auto first = std::make_unique<zel::ImageMerger>();
    zel::ImageMerger second;
    first->addImage(image(t, 0));
    second.addImage(image(t, 0));
    zel::ImageMerger::clearAll();
    first->render();
    second.render();
    EXPECT_TRUE(recording.calls.empty());
    second.addImage(image(t, 0));
    // A destroyed merger must drop out of the set that clearAll walks; otherwise the next call
    // would reach freed memory. The image just added to the second merger shows that the walk
    // still finds it.
    first.reset();
    zel::ImageMerger::clearAll();
    second.render();
    EXPECT_TRUE(recording.calls.empty());
}

} // namespace
