/*
 * Checks the camera's projection and view matrices by loading them into a real OpenGL context and
 * reading them back with glGetFloatv. The fixture installs the canvas before a test makes a
 * window, and the window's canvas then supplies the camera. The last test also drives a bare pivot
 * through its transform and the inverse of it. OpenGL returns matrices column by column, so m[12]
 * to m[14] hold the translation.
 */
#include "render/Camera.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Canvas.h"

namespace {

class Spot : public zel::Pivot {
public:
    void render() override {}
};

class CameraTest : public platformtest::XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        zel::Canvas::install();
    }
    void TearDown() override { zel::Platform::destroy(); }

    static void read(unsigned int which, float* matrix) { glGetFloatv(which, matrix); }
};

// The half height is tan(55 / 2 degrees) = 0.52056706 at near distance 1; times 1024 / 768 it
// gives the extent 0.69408943.
struct FrustumCase {
    int width;
    int height;
    float horizontal; // the frustum's left extent, mirrored
};

TEST_F(CameraTest, TheCanvasCameraLoadsAMirroredPerspectiveOfItsWindow)
{
    const FrustumCase cases[] = {{1024, 768, 0.69408943f}, {1280, 720, 0.92545253f}};
    for (const FrustumCase& c : cases) {
        SCOPED_TRACE(c.width);
        zel::Window window(c.width, c.height, 32, false);
        ASSERT_NE(window.getCanvas(), nullptr);
        zel::Camera* camera = window.getCanvas()->getCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_FLOAT_EQ(camera->getHalfHeight(), 0.52056706f);
        // The second pass catches a projection multiplied onto the previous one instead of
        // replacing it.
        for (int twice = 0; twice < 2; ++twice) {
            camera->render();
            GLint mode = 0;
            glGetIntegerv(GL_MATRIX_MODE, &mode);
            EXPECT_EQ(mode, GL_PROJECTION);
            float m[16];
            read(GL_PROJECTION_MATRIX, m);
            // glFrustum: 2n / (r - l) with l = +extent, r = -extent.
            EXPECT_NEAR(m[0], 1.0f / -c.horizontal, 1e-5);
            EXPECT_NEAR(m[5], 1.0f / 0.52056706f, 1e-5);
            EXPECT_NEAR(m[8], 0.0f, 1e-6);
            EXPECT_NEAR(m[10], -5001.0f / 4999.0f, 1e-5);
            EXPECT_NEAR(m[14], -10000.0f / 4999.0f, 1e-5);
        }
    }
}

TEST_F(CameraTest, FieldOfViewAndClipPlanesSetTheHalfHeight)
{
    // No window is needed, as the half height depends only on angle and near distance: 90 degrees
    // at near 1 gives 1, and near 2 doubles the value for 55 degrees.
    zel::Camera camera(nullptr);
    camera.setFieldOfView(90);
    EXPECT_FLOAT_EQ(camera.getHalfHeight(), 1.0f);
    camera.setFieldOfView(55);
    camera.setClipPlanes(2, 100);
    EXPECT_FLOAT_EQ(camera.getHalfHeight(), 2.0f * 0.52056706f);
}

TEST_F(CameraTest, ViewMatrixIsTheInverseOfThePivot)
{
    zel::Window window(1024, 768, 32, false);
    ASSERT_NE(window.getCanvas(), nullptr);
    zel::Camera camera(&window);
    camera.setPosition(0, 0, 10);
    camera.loadViewMatrix();
    float m[16];
    read(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], 0.0f);
    EXPECT_FLOAT_EQ(m[13], 0.0f);
    EXPECT_FLOAT_EQ(m[14], -10.0f);

    // A full transform followed by its inverse leaves the matrix as it was.
    Spot spot;
    spot.setPosition(1, 2, 3);
    spot.setScale(2, 3, 4);
    spot.setRotation(30, 45, 60);
    glLoadIdentity();
    spot.applyTransform(true, true);
    spot.applyInverseTransform(true, true);
    read(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5) << i;

    // z first, then y, then x: Rz * Ry(90) * Rx(90) turns the x axis onto -z.
    Spot turned;
    turned.setPosition(5, 5, 5);
    turned.setScale(3, 3, 3);
    turned.setRotation(90, 90, 0);
    glLoadIdentity();
    // With both flags false, position and scale stay out: otherwise m[12] would be 5 and m[2]
    // would be -3.
    turned.applyTransform(false, false);
    read(GL_MODELVIEW_MATRIX, m);
    EXPECT_NEAR(m[0], 0.0f, 1e-6);
    EXPECT_NEAR(m[1], 0.0f, 1e-6);
    EXPECT_NEAR(m[2], -1.0f, 1e-6);
    EXPECT_NEAR(m[12], 0.0f, 1e-6);
}

} // namespace
