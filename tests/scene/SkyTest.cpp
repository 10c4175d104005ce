/*
 * Checks the sky dome, its clouds and the sky box without a window. Geometry, flags, texture
 * coordinates and cloud values are read straight from the objects, while the drawing tests compare
 * the text of the recorded GL calls, in order, with what a given camera should produce. The
 * recording is shared by everything a test does, so it has to be cleared just before the render
 * being examined.
 */
#include "scene/Sky.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/Bitmap.h"
#include "render/Camera.h"
#include "render/DrawTestSupport.h"
#include "render/ReadyTextures.h"
#include "scene/SkyBox.h"

namespace {

using drawtest::recording;
using Calls = std::vector<std::string>;

class SkyTest : public testing::Test {
protected:
    // A 16 x 16 bitmap whose texture is ready under the given name.
    zel::Bitmap* texture(unsigned int name) { return textures.make(name); }

    drawtest::Fakes fakes;
    drawtest::ReadyTextures textures;
    zel::Camera camera{nullptr};
};

// Whether every triangle is wound counter-clockwise seen from outside the
// mesh (from beyond its centre, the origin): the mirrored camera then shows
// it from inside.
bool seenFromInside(const zel::Mesh& mesh, std::size_t triangle)
{
    // Three indices make a triangle and three floats a vertex, hence the two nested factors of 3.
    const std::vector<float>& v = mesh.getVertices();
    const std::vector<std::uint16_t>& i = mesh.getIndices();
    const float* a = &v[3 * i[3 * triangle]];
    const float* b = &v[3 * i[3 * triangle + 1]];
    const float* c = &v[3 * i[3 * triangle + 2]];
    const float e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float f[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float n[3] = {e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]};
    // The sum of the corners is three times the triangle's centre, which leaves the sign of the
    // dot product unchanged. Corners (1,0,0), (0,1,0), (0,0,1) give the normal (1,1,1) and 3 > 0;
    // swapping the last two gives -3. A degenerate triangle yields 0 and fails.
    return n[0] * (a[0] + b[0] + c[0]) + n[1] * (a[1] + b[1] + c[1]) + n[2] * (a[2] + b[2] + c[2]) > 0.0f;
}

TEST_F(SkyTest, DomeAndBoxAreSeenWholeFromInside)
{
    zel::Sky sky(nullptr, &camera);
    zel::SkyBox box(nullptr, &camera);
    struct Case {
        const char* title;
        const zel::Mesh& mesh;
        int vertices;
        int triangles;
    };
    // The box has five faces of four vertices and two triangles each, which makes 20 and 10.
    for (const Case& c : {Case{"dome", sky.getDome(), 12, 20}, Case{"box", box, 20, 10}}) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.mesh.getVertexFloatCount(), 3 * c.vertices);
        // Has to stop the test on a mismatch, because the loop below uses this count to index the
        // mesh's arrays.
        ASSERT_EQ(c.mesh.getTriangleCount(), c.triangles);
        for (std::size_t t = 0; t < static_cast<std::size_t>(c.triangles); ++t)
            EXPECT_TRUE(seenFromInside(c.mesh, t)) << t;
    }
    // Three floats for each of the dome's 12 vertices; the box carries no normals at all.
    EXPECT_EQ(sky.getDome().getNormals().size(), 36u);
    EXPECT_TRUE(box.getNormals().empty());
}

TEST_F(SkyTest, TheSkyTakesPartInNoShadowOrLighting)
{
    zel::Bitmap* picture = texture(4);
    zel::Sky sky(picture, &camera);
    // Both pointers are cast to the base class because a braced list in a range-for needs a single
    // element type.
    for (const zel::Object3D* object : {static_cast<const zel::Object3D*>(&sky),
                                        static_cast<const zel::Object3D*>(&sky.getDome())}) {
        EXPECT_FALSE(object->getCastsShadow());
        EXPECT_FALSE(object->getReceivesShadow());
        EXPECT_FALSE(object->getUseNormals());
    }
    EXPECT_EQ(sky.getDome().getTexture(), picture);
    EXPECT_EQ(sky.getDome().getTextureScaleU(), 1.0f / 6.0f);
    EXPECT_TRUE(sky.getClouds().empty());
    // The box keeps the mesh's defaults.
    zel::SkyBox box(picture, &camera);
    EXPECT_TRUE(box.getCastsShadow());
    EXPECT_EQ(box.getTexture(), picture);
    EXPECT_EQ(box.getBoxTexture(), picture);
}

TEST_F(SkyTest, TheBoxShowsFiveSixthsOfItsStrip)
{
    zel::SkyBox box(nullptr, &camera);
    const std::vector<float>& uv = box.getTexCoords();
    // 5/6 is the float one step above the nearest one.
    std::uint32_t bits = 0;
    // Compares the exact bits, since EXPECT_FLOAT_EQ would also accept the neighbouring float.
    // Index 2 * 4 is the U of vertex 4, the first corner of the second face.
    std::memcpy(&bits, &uv[2 * 4], sizeof bits);
    EXPECT_EQ(bits, 0x3F555556u);
    // Each face shows one sixth; none shows the fourth.
    for (int face = 0; face < 5; ++face) {
        float low = 1, high = 0;
        for (int corner = 0; corner < 4; ++corner) {
            low = std::min(low, uv[2 * (4 * face + corner)]);
            high = std::max(high, uv[2 * (4 * face + corner)]);
        }
        EXPECT_NEAR(high - low, 1.0f / 6.0f, 1e-6) << face;
        // The fourth sixth runs from 3/6 to 4/6, so a face must end at or before 0.5 or begin at
        // about 0.6667; the bound 0.6666 leaves room for rounding.
        EXPECT_TRUE(high <= 0.5f || low >= 0.6666f) << face;
    }
}

TEST_F(SkyTest, CloudsAreDrawnFromOneRangeEach)
{
    zel::Sky sky(nullptr, &camera);
    zel::Bitmap* first = texture(1);
    zel::Bitmap* second = texture(2);
    std::size_t total = 0;
    // Without a cloud texture the clouds are untextured; then from the set.
    for (int call = 0; call < 6; ++call) {
        // Call 0 runs with an empty texture set; from call 1 on, both textures are available and
        // each new cloud must carry one of them.
        if (call == 1) {
            sky.addCloudTexture(first);
            sky.addCloudTexture(second);
        }
        sky.generateClouds();
        // New clouds are expected behind the existing ones, so those from index total onward
        // belong to this call. A list that shrank would wrap this unsigned difference and fail the
        // limit below.
        const std::size_t added = sky.getClouds().size() - total;
        EXPECT_LE(added, 150u);
        int greyLow = 255, greyHigh = 0;
        for (std::size_t k = total; k < sky.getClouds().size(); ++k) {
            const zel::Sky::Cloud& cloud = sky.getClouds()[k];
            const zel::Mesh& mesh = *cloud.mesh;
            EXPECT_TRUE(cloud.visible);
            EXPECT_GE(cloud.positionX, -1500.0f);
            EXPECT_LE(cloud.positionX, 1500.0f);
            EXPECT_GE(cloud.positionY, 100.0f);
            EXPECT_LE(cloud.positionY, 150.0f);
            EXPECT_GE(cloud.speed, 0.1f);
            EXPECT_LE(cloud.speed, 0.3f);
            EXPECT_EQ(cloud.scaleX, cloud.scaleZ);
            EXPECT_GE(cloud.scaleX, 200.0f);
            EXPECT_LE(cloud.scaleX, 1000.0f);
            EXPECT_GE(cloud.rotationY, -180.0f);
            EXPECT_LE(cloud.rotationY, 180.0f);
            EXPECT_EQ(mesh.getScaleX(), cloud.scaleX);
            EXPECT_EQ(mesh.getZ(), cloud.positionZ);
            EXPECT_EQ(mesh.getRotationY(), cloud.rotationY);
            // Alpha sits in the top byte and the three equal colour bytes below it: 0x80A0A0A0
            // reads as alpha 128 and grey 160.
            const std::uint32_t colour = mesh.getColor();
            const int alpha = static_cast<int>(colour >> 24);
            const int grey = static_cast<int>(colour & 0xFF);
            EXPECT_EQ((colour >> 8) & 0xFF, colour & 0xFF);
            EXPECT_EQ((colour >> 16) & 0xFF, colour & 0xFF);
            EXPECT_GE(alpha, 64);
            EXPECT_GE(grey, 128);
            greyLow = std::min(greyLow, grey);
            greyHigh = std::max(greyHigh, grey);
            if (call == 0)
                EXPECT_EQ(mesh.getTexture(), nullptr);
            else
                EXPECT_TRUE(mesh.getTexture() == first || mesh.getTexture() == second);
            EXPECT_EQ(mesh.getTriangleCount(), 2);
            EXPECT_FALSE(mesh.getCastsShadow());
            EXPECT_FALSE(mesh.getUseNormals());
        }
        // The greys of one call may differ by at most 96, though separate calls may lie further
        // apart. A call that adds nothing leaves the starting values 0 and 255, which say nothing
        // about a spread.
        if (added > 0) {
            EXPECT_LE(greyHigh - greyLow, 96);
        }
        total = sky.getClouds().size();
    }

    // The clouds move by their speed at every update, their meshes with them.
    std::vector<float> start;
    for (const zel::Sky::Cloud& cloud : sky.getClouds())
        start.push_back(cloud.positionZ);
    for (int i = 0; i < 100; ++i)
        sky.update();
    for (std::size_t k = 0; k < sky.getClouds().size(); ++k) {
        const zel::Sky::Cloud& cloud = sky.getClouds()[k];
        // Adds the speed step by step, as a hundred updates would, because start + 100 * speed can
        // round differently and the comparison is exact.
        float z = start[k];
        for (int i = 0; i < 100; ++i)
            z += cloud.speed;
        EXPECT_EQ(cloud.positionZ, z);
        EXPECT_EQ(cloud.mesh->getZ(), cloud.positionZ);
    }
}

TEST_F(SkyTest, TheSkyTurnsWithTheCameraAndLeavesNoDepth)
{
    zel::Sky sky(nullptr, &camera);
    sky.addCloudTexture(texture(9));
    // Repeats until there is a cloud, as the cloud checks below would otherwise compare against a
    // count of zero.
    while (sky.getClouds().empty())
        sky.generateClouds();
    // Moved only after the sky was built, so the expected angles also show that the camera is read
    // when drawing.
    camera.setPosition(100, 0, 0);
    camera.setRotation(0, 30, 0);
    recording.calls.clear();
    sky.render();
    // The view undoes the camera's rotation, so each angle is negated: 30 becomes -30, and a
    // negated float zero prints as -0.
    const Calls turn = {"loadIdentity", "rotatef -0 1 0 0", "rotatef -30 0 1 0", "rotatef -0 0 0 1"};
    const Calls start = {"clear DEPTH", "depthMask 0", "disable LIGHTING"};
    // Guards the fixed positions read below, the last of which is index 7.
    ASSERT_GT(recording.calls.size(), 12u);
    EXPECT_EQ(Calls(recording.calls.begin(), recording.calls.begin() + 3), start);
    EXPECT_EQ(Calls(recording.calls.begin() + 3, recording.calls.begin() + 7), turn);
    // The dome draws where the camera stands; each cloud a tenth of the way back.
    EXPECT_EQ(recording.calls[7], "translatef 0 0 0");
    const long clouds = static_cast<long>(sky.getClouds().size());
    // The camera stands at x = 100, and a tenth of that, negated, is -10.
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "translatef -10 -0 -0"), clouds);
    // The turn is issued once at the start for the dome and once more for each cloud.
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "rotatef -30 0 1 0"), clouds + 1);
    EXPECT_EQ(Calls(recording.calls.end() - 2, recording.calls.end()), (Calls{"clear DEPTH", "depthMask 1"}));
    EXPECT_EQ(recording.draws.size(), static_cast<std::size_t>(clouds) + 1);
    // Rendering switches lighting off and does not switch it back on, so lit drawing that follows
    // must enable it itself.
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "enable LIGHTING"), 0);

    // Without a camera the sky draws unturned.
    zel::Sky still(nullptr, nullptr);
    recording.calls.clear();
    still.render();
    // The matrix reset is followed directly by the dome's translation, with no rotation in
    // between.
    EXPECT_EQ(recording.calls[3], "loadIdentity");
    EXPECT_EQ(recording.calls[4], "translatef 0 0 0");
}

TEST_F(SkyTest, TheBoxTurnsWithTheCameraBetweenTwoDepthClears)
{
    zel::SkyBox box(texture(5), &camera);
    // The position must leave no trace in the calls: the box is still translated by 0 0 0, and
    // only the rotation shows.
    camera.setPosition(7, 8, 9);
    camera.setRotation(10, 20, 30);
    recording.calls.clear();
    box.render();
    const Calls start = {"loadIdentity", "rotatef -10 1 0 0", "rotatef -20 0 1 0", "rotatef -30 0 0 1",
                         "clear DEPTH",  "translatef 0 0 0"};
    ASSERT_GT(recording.calls.size(), start.size());
    EXPECT_EQ(Calls(recording.calls.begin(), recording.calls.begin() + 6), start);
    EXPECT_EQ(recording.calls.back(), "clear DEPTH");
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "bindTexture TEXTURE_2D 5"), 1);
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "depthMask 0"), 0);
    ASSERT_EQ(recording.draws.size(), 1u);
    // All 10 triangles go out in a single draw, 3 indices each, under the one texture binding
    // counted above.
    EXPECT_EQ(recording.draws[0].indices.size(), 30u);
}

} // namespace
