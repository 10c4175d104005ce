/*
 * Checks a prepare handler that switches a textured rectangle to a random frame of its image. Once
 * attached with setRenderPrepareHandler(), the handler runs through the object's own prepare().
 * One test follows the image's frame and the texture coordinates together, the other shows that
 * objects without a rectangle's image keep their geometry.
 */
#include "visualization/RPHRandomFrames.h"

#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "render/Image.h"
#include "visualization/OutlinePoly.h"
#include "visualization/TexturedPoly.h"
#include "visualization/TexturedRect.h"
#include "visualization/VisualizationTestSupport.h"

namespace {

class RPHRandomFramesTest : public testing::Test {
protected:
    vistest::CleanRegistry registry;
    vistest::Sheet sheet;
    zel::RPHRandomFrames handler;
};

TEST_F(RPHRandomFramesTest, EveryPrepareShowsARandomFrameOfTheRectanglesImage)
{
    zel::TexturedRect rect(zel::String("sheet_tile"), 0);
    rect.setRenderPrepareHandler(&handler);
    std::set<int> seen;
    // Missing one of three frames in 60 fair draws has odds of about 1e-10.
    for (int i = 0; i < 60; ++i) {
        rect.prepare(1.0f, 2.0f);
        const int frame = rect.getImage()->getFrame();
        ASSERT_GE(frame, 0);
        ASSERT_LT(frame, 3);
        // Frames lie 18 pixels apart with a 1 pixel margin on a texture 64 wide, so frame 2 starts
        // at 37 / 64.
        EXPECT_EQ(rect.getTexCoords()[0], static_cast<float>(18 * frame + 1) / 64.0f);
        seen.insert(frame);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

TEST_F(RPHRandomFramesTest, AnythingButARectangleWithAnImageIsLeftAlone)
{
    zel::OutlinePoly outline({0, 0, 1, 0, 1, 1});
    zel::TexturedPoly poly(zel::String("sheet_tile"), {0, 0, 4, 0, 4, 4}, 1);
    zel::TexturedRect bare(sheet.bitmap);
    zel::TexturedRect unknown(zel::String("no_such_image"), 0);
    zel::VisualizationObject* objects[] = {&outline, &poly, &bare, &unknown};
    for (zel::VisualizationObject* object : objects) {
        // Copies, so that a change made by the prepares below would show.
        const std::vector<float> vertices = object->getVertices();
        const std::vector<float> texCoords = object->getTexCoords();
        object->setRenderPrepareHandler(&handler);
        for (int i = 0; i < 10; ++i)
            object->prepare(0.0f, 0.0f);
        EXPECT_EQ(object->getVertices(), vertices);
        EXPECT_EQ(object->getTexCoords(), texCoords);
    }
    // The polygon does have an image with frames, so it is its type that keeps it on frame 1.
    EXPECT_EQ(poly.getImage()->getFrame(), 1);
    handler.prepare(nullptr, 0.0f, 0.0f);
}

} // namespace
