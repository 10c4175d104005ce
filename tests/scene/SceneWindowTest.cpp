// The 3-D scene drawn by real OpenGL (Mesa's software renderer) under Xvfb:
// matrices read back, a shadow cast on a terrain under a sky, a real 3D
// Studio model. Screenshots are kept in the build folder.
#include "scene/World.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/Vector4.h"
#include "platform/Platform.h"
#include "platform/TestSupport.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Camera.h"
#include "render/Canvas.h"
#include "render/ImageHandler.h"
#include "render/StatesCache.h"
#include "scene/Cube.h"
#include "scene/HeightMap.h"
#include "scene/Light.h"
#include "scene/Mesh.h"
#include "scene/SimpleTerrain.h"
#include "scene/Sky.h"
#include "support/BmpWriter.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "widgets/InputTestSupport.h"

namespace {

const int width = 640;
const int height = 480;

// A world seen by a camera standing at (x, y, z), lit by a light looking
// straight down.
struct Stage {
    Stage(zel::Window* window, float x, float y, float z) : camera(window)
    {
        camera.setPosition(x, y, z);
        light.setRotation(-90, 0, 0);
        world.setCamera(&camera);
        world.setLight(&light);
    }
    zel::Camera camera;
    zel::Light light;
    zel::World world;
};

class SceneWindowTest : public platformtest::XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        zel::Canvas::install();
        zel::ImageHandler::getInstance()->unloadAll();
        zel::StatesCache::resetAll();
        ::mkdir((folder / "Resources").c_str(), 0755);
        ::mkdir((folder / "Resources/Bitmaps").c_str(), 0755);
        testsupport::writeBmp24(folder / "Resources/Bitmaps/Rasen2.bmp", 8, 8,
                                [](int, int) { return testsupport::Bgr{0, 200, 0}; });
        testsupport::writeBmp24(folder / "sky.bmp", 8, 8, [](int, int) { return testsupport::Bgr{230, 40, 40}; });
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

    // Where a point of the world lands in the window, from the top left.
    static std::pair<int, int> onScreen(const zel::World& world, float x, float y, float z)
    {
        const zel::Vector4 clip =
            world.getCameraProjection() * (world.getCameraView() * zel::Vector4(x, y, z, 1.0f));
        const float nx = clip.x / clip.w;
        const float ny = clip.y / clip.w;
        return {static_cast<int>((nx + 1.0f) * 0.5f * width), static_cast<int>((1.0f - (ny + 1.0f) * 0.5f) * height)};
    }

    static void keep(const testsupport::ScreenReader& screen, const std::string& name)
    {
        EXPECT_TRUE(screen.writePng(testsupport::screenshotPath(name)));
    }

    static int brightness(const testsupport::ScreenReader::Pixel& p) { return p.r + p.g + p.b; }

    testsupport::ScratchFolder folder;
    testsupport::ScopedWorkingFolder here{folder.path};
    std::unique_ptr<zel::Window> window;
};

TEST_F(SceneWindowTest, ProjectionsAndViewsReadBackFromOpenGL)
{
    Stage stage(window.get(), 1, 2, 10);
    stage.light.setPosition(0, 20, 0);
    zel::World& world = stage.world;
    world.updateMatrices();

    // The light's box: (-50, 50) and (50, -50) are its opposite corners.
    struct Corner {
        float x, y, ndcX, ndcY;
    };
    for (const Corner& c : {Corner{-50, 50, -1, -1}, Corner{50, -50, 1, 1}, Corner{0, 0, 0, 0}}) {
        const zel::Vector4 ndc = world.getLightProjection() * zel::Vector4(c.x, c.y, 0, 1);
        EXPECT_NEAR(ndc.x, c.ndcX, 1e-6) << c.x;
        EXPECT_NEAR(ndc.y, c.ndcY, 1e-6) << c.x;
        EXPECT_NEAR(ndc.z, 0.0f, 1e-6) << c.x;
    }
    // The light looks down: a point below it is straight ahead, 20 units away.
    const zel::Vector4 below = world.getLightView() * zel::Vector4(0, 0, 0, 1);
    EXPECT_NEAR(below.x, 0.0f, 1e-5);
    EXPECT_NEAR(below.y, 0.0f, 1e-5);
    EXPECT_NEAR(below.z, -20.0f, 1e-5);
    // The camera's frustum is mirrored: +x lands on the left half.
    EXPECT_NEAR(world.getCameraProjection().getElement(0), -1.0f / (0.52056706f * 640.0f / 480.0f), 1e-5);
    EXPECT_NEAR(world.getCameraView().getElement(12), -1.0f, 1e-6);
    EXPECT_NEAR(world.getCameraView().getElement(14), -10.0f, 1e-6);
    const auto right = onScreen(world, 2, 2, 0);
    EXPECT_LT(right.first, width / 2);

    // A window that reports no height gives a camera of aspect 1, and a world
    // that draws into it without dividing by zero.
    window->setSimulatedResolution(true, width, 0, false);
    zel::Camera flat(window.get());
    EXPECT_EQ(flat.getAspect(), 1.0f);
    world.setCamera(&flat);
    world.render();
    EXPECT_TRUE(std::isfinite(world.getCameraProjection().getElement(0)));
    window->setSimulatedResolution(false, width, height, false);
}

// Keys need real X input (see KeyTest).
class SceneKeyTest : public inputtest::KeyTest {
};

TEST_F(SceneKeyTest, HoldingLShowsTheSceneFromTheLight)
{
    Stage stage(window.get(), 0, 3, 30);
    zel::World& world = stage.world;
    world.updateMatrices();
    EXPECT_NE(world.getCameraProjection(), world.getLightProjection());
    ASSERT_TRUE(keys(true, "l", 108));
    world.updateMatrices();
    EXPECT_EQ(world.getCameraProjection(), world.getLightProjection());
    EXPECT_EQ(world.getCameraView(), world.getLightView());
    ASSERT_TRUE(keys(false, "l", 108));
    world.updateMatrices();
    EXPECT_NE(world.getCameraView(), world.getLightView());
}

TEST_F(SceneWindowTest, ACubeCastsAShadowOnTheTerrainUnderTheSky)
{
    zel::Bitmap* skyPicture = zel::ImageHandler::getInstance()->loadBitmap(zel::String(folder / "sky.bmp"), 2, 0, 1.0f);
    Stage stage(window.get(), 0, 15, 35);
    stage.camera.setRotation(-25, 0, 0);
    stage.light.setPosition(0, 20, 0);
    // Looking down and toward the camera: the shadow falls in front of the cube.
    stage.light.setRotation(-120, 0, 0);
    zel::Sky sky(skyPicture, &stage.camera);
    zel::HeightMap ground(42, 42);
    zel::SimpleTerrain terrain(&ground);
    terrain.setPosition(-20, 0, -20);
    zel::Cube cube;
    cube.setPosition(0, 4, 0);
    cube.setScale(3, 3, 3);
    zel::World& world = stage.world;
    world.addObject(&sky);
    world.addObject(&terrain);
    world.addObject(&cube);

    world.render();
    world.render();
    const testsupport::ScreenReader screen(width, height);
    keep(screen, "scene-shadow");

    // The shadow map holds the cube's depth, so the copy reached the depth being drawn.
    std::vector<float> depth(256 * 256, 1.0f);
    glBindTexture(GL_TEXTURE_2D, world.getShadowTexture());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    EXPECT_LT(*std::min_element(depth.begin(), depth.end()), 0.99f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Sky at the top.
    for (int x : {20, width / 2, width - 20}) {
        const testsupport::ScreenReader::Pixel sky = screen.at(x, 4);
        EXPECT_GT(sky.b, 150) << sky;
        EXPECT_LT(sky.r, 90) << sky;
    }
    // Ground in front of the cube, in its shadow, against ground beside it.
    const auto shadowed = onScreen(world, 0, 0, 5);
    const auto lit = onScreen(world, 12, 0, 5);
    const auto cubeTop = onScreen(world, 0, 7, 0);
    ASSERT_TRUE(shadowed.second > 0 && shadowed.second < height) << shadowed.second;
    const testsupport::ScreenReader::Pixel dark = screen.at(shadowed.first, shadowed.second);
    const testsupport::ScreenReader::Pixel bright = screen.at(lit.first, lit.second);
    EXPECT_GT(bright.g, 150) << bright;
    EXPECT_GT(dark.g, 40) << dark;
    EXPECT_LT(brightness(dark) * 10, brightness(bright) * 7) << dark << " against " << bright;
    // The cube's top is lit grey, not ground.
    const testsupport::ScreenReader::Pixel top = screen.at(cubeTop.first, cubeTop.second + 2);
    EXPECT_GT(top.r, 100) << top;

    // The shadow map stays on the second texture unit only while the
    // receivers are drawn: a plain 2-D fill afterwards keeps its colour.
    glActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glActiveTexture(GL_TEXTURE0);
    // Lighting is left on for the 3-D scene; 2-D drawing switches it off itself.
    glDisable(GL_LIGHTING);
    window->getCanvas()->reset();
    window->getCanvas()->fillOpaque(0xFFC03020u);
    const testsupport::ScreenReader filled(width, height);
    EXPECT_EQ(filled.at(width / 2, height / 2), (testsupport::ScreenReader::Pixel{0xC0, 0x30, 0x20}));
}

TEST_F(SceneWindowTest, ARealModelIsDrawnLit)
{
    testing::internal::CaptureStderr();
    zel::Mesh rock(zel::String(ZEL_SOURCE_DIR "/tests/data/external/3ds/fels.3ds"), 0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(rock.getChildren().size(), 1u);
    // Centred in front of the camera, whatever the file's own units.
    const std::vector<float>& v = rock.getChildren()[0].getVertices();
    float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
    for (std::size_t i = 0; i < v.size(); ++i) {
        low[i % 3] = std::min(low[i % 3], v[i]);
        high[i % 3] = std::max(high[i % 3], v[i]);
    }
    const float size = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    const float scale = 10.0f / size;
    rock.setScale(scale, scale, scale);
    rock.setPosition(-scale * (low[0] + high[0]) / 2, -scale * (low[1] + high[1]) / 2,
                     -scale * (low[2] + high[2]) / 2);
    Stage stage(window.get(), 0, 0, 20);
    zel::World& world = stage.world;
    world.addObject(&rock);
    world.render();
    const testsupport::ScreenReader screen(width, height);
    keep(screen, "scene-rock");

    // Lit rock in the middle, the cleared background at the corners.
    EXPECT_GT(brightness(screen.at(width / 2, height / 2)), 150) << screen.at(width / 2, height / 2);
    EXPECT_EQ(screen.at(3, 3), (testsupport::ScreenReader::Pixel{0, 0, 0}));
    int covered = 0;
    for (int y = 0; y < height; y += 8)
        for (int x = 0; x < width; x += 8)
            covered += brightness(screen.at(x, y)) > 0;
    EXPECT_GT(covered, 200);
    EXPECT_LT(covered, (width / 8) * (height / 8));
}

// A square drawn at one place and size at every scale of its object: its
// corners are divided by the scale, and its normal is the one of the divided
// square, so the scaled square faces the light as the plain one does and the
// lighting should come out the same.
TEST_F(SceneWindowTest, AScaledModelIsLitAsItIsAtItsOwnSize)
{
    // Tilted 30 degrees from the camera toward the light above: lit by half.
    const float facing[3] = {0.0f, 0.5f, std::sqrt(3.0f) / 2};
    const float across[3] = {1.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, std::sqrt(3.0f) / 2, -0.5f};
    struct Case {
        const char* what;
        float scale[3];
    };
    const Case cases[] = {
        {"scale 1", {1, 1, 1}}, {"scale 5", {5, 5, 5}}, {"scale 0.0003", {0.0003f, 0.0003f, 0.0003f}},
        {"stretched along y", {1, 4, 1}},
    };
    std::vector<testsupport::ScreenReader::Pixel> seen;
    for (const Case& c : cases) {
        zel::Mesh square;
        for (float v : {-4.0f, 4.0f})
            for (float u : {-4.0f, 4.0f}) {
                float p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = (u * across[k] + v * up[k]) / c.scale[k];
                square.addVertex(p[0], p[1], p[2], 0, 0);
            }
        float n[3];
        for (int k = 0; k < 3; ++k)
            n[k] = facing[k] * c.scale[k];
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int i = 0; i < 4; ++i)
            square.addNormal(n[0] / length, n[1] / length, n[2] / length);
        square.addTriangle(0, 1, 2);
        square.addTriangle(1, 3, 2);
        square.setCullMode(2, true);
        square.setScale(c.scale[0], c.scale[1], c.scale[2]);
        Stage stage(window.get(), 0, 0, 20);
        stage.world.addObject(&square);
        stage.world.render();
        const testsupport::ScreenReader screen(width, height);
        keep(screen, std::string("scene-scaled-") + std::to_string(seen.size()));
        const auto middle = onScreen(stage.world, 0, 0, 0);
        seen.push_back(screen.at(middle.first, middle.second));
    }

    const testsupport::ScreenReader::Pixel plain = seen.front();
    // Lit grey, neither the ambient light alone nor saturated.
    EXPECT_GT(plain.r, 100) << plain;
    EXPECT_LT(plain.r, 230) << plain;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NEAR(seen[i].r, plain.r, 3) << cases[i].what << ": " << seen[i] << " against " << plain;
        EXPECT_EQ(seen[i].g, seen[i].r) << cases[i].what << ": " << seen[i];
        EXPECT_EQ(seen[i].b, seen[i].r) << cases[i].what << ": " << seen[i];
    }
}

} // namespace
