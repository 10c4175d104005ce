#pragma once

// For the window tests of the level kit only: it needs GL and SDL.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "level/LevelRaster.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Canvas.h"
#include "render/ImageHandler.h"
#include "support/Screenshot.h"
#include "render/StatesCache.h"
#include "LevelTestSupport.h"

namespace leveltest {

// A real 480 x 360 window under Xvfb with the placeholder tiles registered;
// level pixels and window pixels agree when the view is centred on the
// window. Screenshots go to the build folder.
class LevelWindowTest : public platformtest::XvfbTest {
protected:
    static constexpr int screenWidth = 480;
    static constexpr int screenHeight = 360;

    void SetUp() override
    {
        XvfbTest::SetUp();
        zel::Canvas::install();
        zel::StatesCache::resetAll();
        window.reset(new zel::Window(screenWidth, screenHeight, 32, false));
        ASSERT_TRUE(window->hasVideoMode());
        ASSERT_NE(zel::ImageHandler::getInstance()->loadBitmap(zel::String(tileAtlas()), 1, 0, 1.0f), nullptr);
    }
    void TearDown() override
    {
        zel::ImageHandler::getInstance()->unloadAll();
        window.reset();
        zel::StatesCache::resetAll();
        zel::Platform::destroy();
    }

    static void centreView(zel::LevelRaster& raster)
    {
        raster.setViewCenter(screenWidth / 2.0f, screenHeight / 2.0f);
    }

    // One frame of the raster: update, then render into a cleared window.
    void drawFrame(zel::LevelRaster& raster)
    {
        raster.update();
        zel::Canvas* canvas = window->getCanvas();
        canvas->set2DMode(true);
        glClearColor(0, 0, 0, 1);
        canvas->clear();
        raster.render();
    }

    std::unique_ptr<zel::Window> window;
};

} // namespace leveltest
