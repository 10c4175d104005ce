// The visualization layer drawn by real OpenGL under Xvfb: batched textured
// rectangles in three colours and an outline around them, read back from
// the screen. The screenshot is kept in the build folder.
#include "visualization/VisualizationLayer.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/TestSupport.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Bitmap.h"
#include "render/Canvas.h"
#include "render/Image.h"
#include "render/ImageHandler.h"
#include "render/StatesCache.h"
#include "support/BmpWriter.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "visualization/OutlinePoly.h"
#include "visualization/TexturedRect.h"

namespace {

const int width = 640;
const int height = 480;

using Pixel = testsupport::ScreenReader::Pixel;

class VisualizationLayerWindowTest : public platformtest::XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        zel::Canvas::install();
        zel::ImageHandler::getInstance()->unloadAll();
        zel::StatesCache::resetAll();
        // 16 x 16: the upper half white, the lower half mid grey.
        testsupport::writeBmp24(folder / "panel.bmp", 16, 16, [](int, int row) {
            const unsigned char level = row >= 8 ? 255 : 128;
            return testsupport::Bgr{level, level, level};
        });
        window = std::make_unique<zel::Window>(width, height, 32, false);
        ASSERT_TRUE(window->hasVideoMode());
    }
    void TearDown() override
    {
        zel::ImageHandler::getInstance()->unloadAll();
        zel::StatesCache::resetAll();
        window.reset();
        zel::Platform::destroy();
    }

    static bool near(const Pixel& p, int r, int g, int b)
    {
        const int tolerance = 12;
        return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
    }

    testsupport::ScratchFolder folder;
    std::unique_ptr<zel::Window> window;
};

TEST_F(VisualizationLayerWindowTest, BatchedRectanglesAndAnOutlineReadBackFromTheScreen)
{
    zel::Bitmap* bitmap =
        zel::ImageHandler::getInstance()->loadBitmap(zel::String(folder / "panel.bmp"), 2, 0, 1.0f);
    zel::Image image(bitmap);
    const std::uint32_t colours[3] = {0xFFFFFFFFu, 0xFFFF0000u, 0xFF0000FFu};
    std::unique_ptr<zel::TexturedRect> rects[3];
    for (int i = 0; i < 3; ++i) {
        rects[i] = std::make_unique<zel::TexturedRect>(&image, 0);
        rects[i]->setColor(colours[i]);
        rects[i]->loadTexture();
    }
    ASSERT_NE(rects[0]->getTextureName(), 0u);
    // Twelve units by six around the origin: 600 x 300 pixels.
    zel::OutlinePoly frame({-6, -3, 6, -3, 6, 3, -6, 3});

    zel::VisualizationLayer layer;
    zel::VisualizationLayer::Key textured;
    textured.texture = rects[0]->getTextureName();
    zel::VisualizationLayer::Key lines;
    lines.lines = true;
    // Two frames through the same records: the second overwrites the first in place.
    for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        layer.reset();
        for (int i = 0; i < 3; ++i) {
            zel::VisualizationLayer::Placement placement;
            placement.positionX = static_cast<float>(4 * i - 4);
            placement.scaleX = 2;
            placement.scaleY = 2;
            ASSERT_TRUE(layer.add(rects[i].get(), placement, textured));
        }
        ASSERT_TRUE(layer.add(&frame, zel::VisualizationLayer::Placement(), lines));
        layer.render();
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const testsupport::ScreenReader screen(width, height);
    EXPECT_TRUE(screen.writePng(testsupport::screenshotPath("visualization-layer")));

    // Rectangles 100 pixels wide centred at x 120, 320 and 520, y 240; the
    // texture's upper half shows at the top, tinted by each colour.
    const int full[3][3] = {{255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
    for (int i = 0; i < 3; ++i) {
        const int x = 120 + 200 * i;
        const Pixel top = screen.at(x, 215);
        const Pixel bottom = screen.at(x, 265);
        EXPECT_TRUE(near(top, full[i][0], full[i][1], full[i][2])) << i << " top " << top;
        EXPECT_TRUE(near(bottom, full[i][0] / 2, full[i][1] / 2, full[i][2] / 2)) << i << " bottom " << bottom;
        EXPECT_TRUE(near(screen.at(x - 60, 240), 0, 0, 0)) << i << " left of it " << screen.at(x - 60, 240);
        EXPECT_TRUE(near(screen.at(x, 180), 0, 0, 0)) << i << " above it " << screen.at(x, 180);
    }

    // The outline: its top and bottom edges at y 90 and 390, its sides at
    // x 20 and 620, grey or white whatever the object's colour (a smoothed
    // line on a pixel border covers half of two rows); nothing inside.
    auto brightest = [&](int x0, int y0, int x1, int y1) {
        int best = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const Pixel p = screen.at(x, y);
                best = std::max(best, std::min({p.r, p.g, p.b}));
            }
        return best;
    };
    EXPECT_GT(brightest(300, 88, 300, 92), 100);
    EXPECT_GT(brightest(300, 388, 300, 392), 100);
    EXPECT_GT(brightest(18, 150, 22, 150), 100);
    EXPECT_GT(brightest(618, 330, 622, 330), 100);
    EXPECT_EQ(brightest(40, 110, 600, 180), 0);
    EXPECT_EQ(brightest(300, 60, 300, 80), 0);
}

} // namespace
