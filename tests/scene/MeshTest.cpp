/*
 * Checks meshes from building and loading through normals and welding to drawing. Vertices and
 * triangles are added by hand or read from 3DS files, and normals are then computed from them. A
 * draw goes to fakes that record each GL call as text, so a test can compare the exact sequence of
 * calls. Clear the recording right before the draw under test, because building a mesh and earlier
 * draws may leave calls in it. Warnings and load echoes are checked by capturing stderr.
 */
#include "scene/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Log.h"
#include "render/Bitmap.h"
#include "render/DrawTestSupport.h"
#include "render/ReadyTextures.h"
#include "render/Format3DSFixture.h"
#include "render/ReaderTestSupport.h"
#include "scene/Cube.h"
#include "scene/NormalsReference.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/Files.h"

namespace {

using drawtest::recording;
using Calls = std::vector<std::string>;

const std::string external3ds = std::string(ZEL_SOURCE_DIR) + "/tests/data/external/3ds/";

struct Normal {
    float x, y, z;
};

// What every draw of a mesh at the origin begins and ends with.
const Calls unmoved = {"translatef 0 0 0", "rotatef 0 0 0 1", "rotatef 0 0 1 0", "rotatef 0 1 0 0", "scalef 1 1 1"};
// This is the same whatever the mesh had set: even after a draw with blending off or in a colour
// of its own, the state left behind is blending on, white and no culling.
const Calls cleanUp = {"disableClientState NORMAL_ARRAY", "disable CULL_FACE", "color4f 1 1 1 1", "enable BLEND",
                       "blendFunc SRC_ALPHA ONE_MINUS_SRC_ALPHA", "matrixMode TEXTURE", "loadIdentity",
                       "matrixMode MODELVIEW"};

// Appends the lists in the order given, so that one comparison covers the order of calls across
// the parts too.
Calls joined(std::initializer_list<Calls> parts)
{
    Calls all;
    for (const Calls& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Normals lie three floats to a vertex, so vertex 2 reads entries 6, 7 and 8. The index is not
// checked; make sure of the size of getNormals() first.
Normal normalOf(const zel::Mesh& mesh, int vertex)
{
    const std::vector<float>& n = mesh.getNormals();
    return {n[3 * vertex], n[3 * vertex + 1], n[3 * vertex + 2]};
}

class MeshTest : public testing::Test {
protected:
    // Level 4 lets the "Normals updated" line through. The level belongs to the log and not to the
    // test, so TearDown() puts 3 back for the tests that follow.
    void SetUp() override { zel::Log::setTagMaxLevel("Mesh", 4); }
    void TearDown() override { zel::Log::setTagMaxLevel("Mesh", 3); }

    // A 16 x 16 bitmap whose texture is ready under the given name.
    zel::Bitmap* texture(unsigned int name) { return textures.make(name); }

    drawtest::Fakes fakes;
    testsupport::ScratchFolder folder;
    drawtest::ReadyTextures textures;
};

TEST_F(MeshTest, DefaultCubeDrawsWhiteBlendedAndCulledAndCleansUp)
{
    testing::internal::CaptureStderr();
    zel::Cube cube;
    // The count is in floats: 8 corners with 3 each make 24. The 36 in the draw call below counts
    // indices, 12 triangles with 3 each.
    EXPECT_EQ(testsupport::taggedLogLines(testing::internal::GetCapturedStderr(), "Mesh"),
              Calls{"   [Mesh] Normals updated: 24"});
    recording.calls.clear();
    cube.render();
    const Calls expected = joined({unmoved,
                                   {"enable BLEND", "enable CULL_FACE", "cullFace BACK", "color4f 1 1 1 1",
                                    "vertexPointer 3 FLOAT 0", "enableClientState VERTEX_ARRAY", "enable LIGHTING",
                                    "normalPointer FLOAT 0", "enableClientState NORMAL_ARRAY",
                                    "drawElements TRIANGLES 36 UNSIGNED_SHORT"},
                                   cleanUp});
    EXPECT_EQ(recording.calls, expected);
    ASSERT_EQ(recording.draws.size(), 1u);
    EXPECT_EQ(recording.draws[0].vertices.size(), 24u);
    EXPECT_EQ(recording.draws[0].normals.size(), 24u);

    // The cache keeps the vertex array switched on across draws.
    recording.calls.clear();
    cube.render();
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "enableClientState VERTEX_ARRAY"), 0);
}

TEST_F(MeshTest, CubeHasEightCornersWithNormalsPointingAwayFromTheCentre)
{
    zel::Cube cube;
    EXPECT_EQ(cube.getVertexFloatCount(), 24);
    EXPECT_EQ(cube.getTriangleCount(), 12);
    ASSERT_EQ(cube.getNormals().size(), 24u);
    // A corner on a face's diagonal takes that face twice, so the normals
    // lean unevenly; every one still points out on all three axes.
    const float diagonal = 1.0f / std::sqrt(3.0f);
    for (int v = 0; v < 8; ++v) {
        const Normal n = normalOf(cube, v);
        const float* corner = &cube.getVertices()[3 * v];
        EXPECT_GT(n.x * corner[0], 0.0f) << v;
        EXPECT_GT(n.y * corner[1], 0.0f) << v;
        EXPECT_GT(n.z * corner[2], 0.0f) << v;
        // For a corner at 1 or -1 on each axis this is the cosine of the angle between the normal
        // and the cube's diagonal. A corner that takes one face twice sums to (2, 1, 1), which
        // gives 4 / (sqrt(6) * sqrt(3)) = 0.943, just above the limit.
        EXPECT_GT((n.x * corner[0] + n.y * corner[1] + n.z * corner[2]) * diagonal, 0.94f) << v;
    }
}

// The culling calls expected for one mode: in a full draw, in a geometry draw that keeps the
// mesh's culling, and in a geometry draw that swaps the culled side.
struct CullCase {
    int mode;
    Calls draw;
    Calls geometryKept;
    Calls geometrySwapped;
};

// The culling calls a draw makes before it draws.
Calls cullingBeforeDraw()
{
    Calls culling;
    for (const std::string& call : recording.calls) {
        // The full draw disables CULL_FACE again while cleaning up, so calls after the draw itself
        // must not be counted.
        if (call.rfind("drawElements", 0) == 0)
            break;
        // The two checks catch different calls: enable and disable name CULL_FACE, while the call
        // that picks the side starts with cullFace.
        if (call.find("CULL_FACE") != std::string::npos || call.rfind("cullFace", 0) == 0)
            culling.push_back(call);
    }
    return culling;
}

TEST_F(MeshTest, CullModesForTheFullAndTheGeometryDraw)
{
    const Calls back = {"enable CULL_FACE", "cullFace BACK"};
    const Calls front = {"enable CULL_FACE", "cullFace FRONT"};
    const Calls none = {"disable CULL_FACE"};
    // Swapping turns back into front and front into back. Mode 2 culls nothing, so there is no
    // side to swap and its three lists are equal.
    const CullCase cases[] = {{0, back, back, front}, {1, front, front, back}, {2, none, none, none}};
    for (const CullCase& c : cases) {
        SCOPED_TRACE(c.mode);
        zel::Cube cube;
        cube.setCullMode(c.mode, false);
        recording.calls.clear();
        cube.draw(false);
        EXPECT_EQ(cullingBeforeDraw(), c.draw);
        recording.calls.clear();
        cube.drawGeometry(false, true);
        EXPECT_EQ(cullingBeforeDraw(), c.geometryKept);
        recording.calls.clear();
        cube.drawGeometry(false, false);
        EXPECT_EQ(cullingBeforeDraw(), c.geometrySwapped);
        // The geometry draw leaves culling, colour, blending and lighting as they were.
        const auto drawn = std::find(recording.calls.begin(), recording.calls.end(),
                                     "drawElements TRIANGLES 36 UNSIGNED_SHORT");
        // This has to stop the test, because the next line steps one past the found call, which
        // would be invalid at the end of the list.
        ASSERT_NE(drawn, recording.calls.end());
        EXPECT_EQ(Calls(drawn + 1, recording.calls.end()), Calls{"disableClientState NORMAL_ARRAY"});
        for (const std::string& call : recording.calls) {
            EXPECT_EQ(call.find("color4f"), std::string::npos);
            EXPECT_EQ(call.find("LIGHTING"), std::string::npos);
        }
    }
}

TEST_F(MeshTest, TexturedDrawScalesTheTextureMatrixAndSwitchesTexturingOnce)
{
    zel::Mesh mesh;
    mesh.addVertex(0, 0, 0, 0, 0);
    mesh.addVertex(1, 0, 0, 6, 0);
    mesh.addVertex(0, 1, 0, 0, 6);
    mesh.addTriangle(0, 1, 2);
    mesh.setTexture(texture(7), false);
    // Texture coordinates are given in units of the texture size. The matrix scales them by 1 / 6
    // = 0.166667, so the 6 passed to addVertex() ends up at 1, the texture's far edge.
    mesh.setTextureSize(6, 6, false);
    // The colour is packed as alpha, red, green, blue. The draw passes red first: 0xFF gives 1,
    // 0x40 gives 64 / 255 = 0.25098, and the alpha 0x80 moves to the end as 128 / 255 = 0.501961.
    mesh.setColor(0x80FF4000u, false);
    mesh.setBlendMode(0, false);
    recording.calls.clear();
    mesh.draw(false);
    // No normals were computed for this mesh, so the draw has no lighting or normalPointer calls.
    // The clean-up still switches the normal array off.
    const Calls expected = joined({unmoved,
                                   {"disable BLEND", "enable CULL_FACE", "cullFace BACK",
                                    "color4f 1 0.25098 0 0.501961", "vertexPointer 3 FLOAT 0",
                                    "enableClientState VERTEX_ARRAY", "matrixMode TEXTURE", "loadIdentity",
                                    "scalef 0.166667 0.166667 1", "matrixMode MODELVIEW", "enable TEXTURE_2D",
                                    "bindTexture TEXTURE_2D 7", "texCoordPointer 2 FLOAT 0",
                                    "enableClientState TEXTURE_COORD_ARRAY", "texParameteri TEXTURE_2D WRAP_S REPEAT",
                                    "texParameteri TEXTURE_2D WRAP_T REPEAT",
                                    // Bitmaps have no mip levels: a mipmapped filter would leave them untextured.
                                    "texParameteri TEXTURE_2D MIN_FILTER LINEAR",
                                    "drawElements TRIANGLES 3 UNSIGNED_SHORT"},
                                   cleanUp});
    EXPECT_EQ(recording.calls, expected);
    ASSERT_EQ(recording.draws.size(), 1u);
    EXPECT_EQ(recording.draws[0].texCoords, (std::vector<float>{0, 0, 6, 0, 0, 6}));

    // Texturing stays on for the next textured draw; an untextured one switches it off.
    recording.calls.clear();
    mesh.draw(false);
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "enable TEXTURE_2D"), 0);
    mesh.setTexture(nullptr, false);
    recording.calls.clear();
    mesh.draw(false);
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "disable TEXTURE_2D"), 1);
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "disableClientState TEXTURE_COORD_ARRAY"),
              1);
    // The cached flag has to agree with the calls made, since a later draw relies on it to decide
    // whether texturing must be switched.
    EXPECT_FALSE(zel::StatesCache::getInstance()->texture2D);
}

TEST_F(MeshTest, BrokenIndexListsAreNeverDrawn)
{
    // One way of building a mesh, with the exact log lines it may cause, whether it is drawn, and
    // whether its normals are used.
    struct Case {
        const char* title;
        std::function<void(zel::Mesh&)> build;
        Calls log;
        bool draws;
        bool normals;
    };
    auto threeVertices = [](zel::Mesh& m) {
        m.addVertex(0, 0, 0, 0, 0);
        m.addVertex(1, 0, 0, 0, 0);
        m.addVertex(0, 1, 0, 0, 0);
    };
    // A single bad triangle keeps the whole mesh from being drawn, the good triangle included,
    // whereas a shortage of normals only costs the normals. A vertex number past 16 bits is turned
    // away on adding: stored as it is, 70000 would wrap to 70000 - 65536 = 4464. The refused
    // triangle takes no number, so the next one is still number 0.
    const Case cases[] = {
        {"a triangle naming a missing vertex",
         [&](zel::Mesh& m) {
             threeVertices(m);
             m.addTriangle(0, 1, 2);
             m.addTriangle(0, 1, 5);
         },
         {" w [Mesh] Mesh not drawn: a triangle names vertex 5 of 3"}, false, false},
        {"a vertex number past 16 bits",
         [&](zel::Mesh& m) {
             threeVertices(m);
             EXPECT_EQ(m.addTriangle(0, 1, 70000), -1);
             EXPECT_EQ(m.addTriangle(0, 1, 2), 0);
         },
         {" w [Mesh] Triangle refused: vertex 70000 cannot be named by a 16-bit index"}, true, false},
        {"fewer normals than vertices",
         [&](zel::Mesh& m) {
             threeVertices(m);
             m.addTriangle(0, 1, 2);
             m.addNormal(0, 0, 1);
         },
         {" w [Mesh] Mesh drawn without normals: 1 normals for 3 vertices"}, true, false},
        {"a normal for every vertex",
         [&](zel::Mesh& m) {
             threeVertices(m);
             m.addTriangle(0, 1, 2);
             m.updateNormals(false);
         },
         {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        zel::Mesh mesh;
        // The fixture raised the level to 4. At 3 the "Normals updated" line of the last case
        // stays out, so its expected log can be empty.
        zel::Log::setTagMaxLevel("Mesh", 3);
        testing::internal::CaptureStderr();
        c.build(mesh);
        recording = drawtest::Recording();
        // Both kinds of draw run on the same mesh. That is why two draws are expected below, and
        // why one warning has to serve for both.
        mesh.draw(false);
        mesh.drawGeometry(false, true);
        const std::string said = testing::internal::GetCapturedStderr();
        // Warned once, however often drawn.
        EXPECT_EQ(testsupport::taggedLogLines(said, "Mesh"), c.log);
        EXPECT_EQ(recording.draws.size(), c.draws ? 2u : 0u);
        EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "normalPointer FLOAT 0"),
                  c.normals ? 2 : 0);
    }
}

TEST_F(MeshTest, AttributeSettersReachSubMeshesOnlyWhenRecursive)
{
    struct Case {
        const char* title;
        std::function<void(zel::Mesh&, bool)> set;
        std::function<bool(const zel::Mesh&)> changed;
    };
    zel::Bitmap* bitmap = texture(3);
    // Each row pairs a setter with a check for the value it sets. The size 4 x 2 is read back as
    // scales 1 / 4 and 1 / 2, the integer alpha 0x1234 keeps its low byte 0x34, and the fraction
    // 0.5 becomes 0x7F.
    const Case cases[] = {
        {"texture", [&](zel::Mesh& m, bool r) { m.setTexture(bitmap, r); },
         [&](const zel::Mesh& m) { return m.getTexture() == bitmap; }},
        {"texture size", [](zel::Mesh& m, bool r) { m.setTextureSize(4, 2, r); },
         [](const zel::Mesh& m) { return m.getTextureScaleU() == 0.25f && m.getTextureScaleV() == 0.5f; }},
        {"blend mode", [](zel::Mesh& m, bool r) { m.setBlendMode(0, r); },
         [](const zel::Mesh& m) { return m.getBlendMode() == 0; }},
        {"colour", [](zel::Mesh& m, bool r) { m.setColor(0x11223344u, r); },
         [](const zel::Mesh& m) { return m.getColor() == 0x11223344u; }},
        {"alpha as a byte", [](zel::Mesh& m, bool r) { m.setAlpha(0x1234, r); },
         [](const zel::Mesh& m) { return m.getColor() == 0x34FFFFFFu; }},
        {"alpha as a fraction, truncated", [](zel::Mesh& m, bool r) { m.setAlpha(0.5f, r); },
         [](const zel::Mesh& m) { return m.getColor() == 0x7FFFFFFFu; }},
        {"cull mode", [](zel::Mesh& m, bool r) { m.setCullMode(1, r); },
         [](const zel::Mesh& m) { return m.getCullMode() == 1; }},
        {"casts shadow", [](zel::Mesh& m, bool r) { m.setCastsShadow(false, r); },
         [](const zel::Mesh& m) { return !m.getCastsShadow(); }},
        {"receives shadow", [](zel::Mesh& m, bool r) { m.setReceivesShadow(true, r); },
         [](const zel::Mesh& m) { return m.getReceivesShadow(); }},
        {"uses normals", [](zel::Mesh& m, bool r) { m.setUseNormals(false, r); },
         [](const zel::Mesh& m) { return !m.getUseNormals(); }},
    };
    testing::internal::CaptureStderr();
    const zel::Mesh model(zel::String(external3ds + "cubes_with_alpha.3DS"), 0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(model.getChildren().size(), 5u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        for (bool recursive : {false, true}) {
            // A fresh copy for each round, so that a value set in an earlier round cannot make a
            // later check pass. In the round that is not recursive the children also show that the
            // checked value is not what a mesh has by default.
            zel::Mesh mesh = model;
            c.set(mesh, recursive);
            EXPECT_TRUE(c.changed(mesh));
            for (const zel::Mesh& child : mesh.getChildren())
                EXPECT_EQ(c.changed(child), recursive);
        }
    }
    zel::Mesh reset = model;
    reset.setTexture(bitmap, true);
    reset.setCullMode(2, true);
    // The reset reaches the mesh itself but not its children: the first child keeps the cull mode
    // 2 set recursively above.
    reset.resetAttributes();
    EXPECT_EQ(reset.getTexture(), nullptr);
    EXPECT_EQ(reset.getCullMode(), 0);
    EXPECT_EQ(reset.getChildren()[0].getCullMode(), 2);
}

TEST_F(MeshTest, BuildingNumbersVerticesAndTriangles)
{
    zel::Mesh mesh;
    EXPECT_EQ(mesh.addVertex(0, 0, 0, 0, 0), 0);
    EXPECT_EQ(mesh.addVertex(1, 0, 0, 0, 0), 1);
    EXPECT_EQ(mesh.getVertexFloatCount(), 6);
    // Adding does not judge the triangle: one that names a vertex twice and one that names the
    // missing vertex 9 both get a number. Whether the indices fit the vertices is settled when the
    // mesh is drawn, as BrokenIndexListsAreNeverDrawn shows.
    EXPECT_EQ(mesh.addTriangle(0, 1, 1), 0);
    EXPECT_EQ(mesh.addTriangle(1, 0, 9), 1);
    EXPECT_EQ(mesh.getTriangleCount(), 2);
    EXPECT_EQ(mesh.addNormal(0, 0, 1), 0);
    EXPECT_EQ(mesh.getTexCoords(), (std::vector<float>{0, 0, 0, 0}));
}

// Vertices and triangles are flat lists read in threes; normals has one entry per vertex.
struct NormalCase {
    const char* title;
    std::vector<float> vertices;
    std::vector<unsigned int> triangles;
    std::vector<Normal> normals;
};

TEST_F(MeshTest, NormalsOfSmallMeshes)
{
    const float s = 1.0f / std::sqrt(2.0f);
    // In the first case p2 - p0 = (1, 0, 0) and p1 - p0 = (0, 1, 0), whose cross product is (0, 0,
    // 1). In the last, the second face gives (1, 0, 0), so the two shared vertices sum to (1, 0,
    // 1) and are scaled to length 1, which is s on x and z. A vertex that no valid triangle names
    // keeps a zero normal.
    const NormalCase cases[] = {
        {"one triangle: (p2 - p0) x (p1 - p0)", {0, 0, 0, 0, 1, 0, 1, 0, 0}, {0, 1, 2}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
        {"a triangle without area gives zero normals, not NaN", {0, 0, 0, 1, 0, 0, 2, 0, 0}, {0, 1, 2},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"a triangle naming a missing vertex adds nothing", {0, 0, 0, 0, 1, 0, 1, 0, 0, 5, 5, 5}, {0, 1, 2, 3, 1, 9},
         {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}}},
        {"two faces at right angles share an edge",
         {0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, -1},
         {0, 1, 2, 0, 1, 3},
         {{s, 0, s}, {s, 0, s}, {0, 0, 1}, {1, 0, 0}}},
    };
    for (const NormalCase& c : cases) {
        SCOPED_TRACE(c.title);
        zel::Mesh mesh;
        for (std::size_t i = 0; i < c.vertices.size(); i += 3)
            mesh.addVertex(c.vertices[i], c.vertices[i + 1], c.vertices[i + 2], 0, 0);
        for (std::size_t i = 0; i < c.triangles.size(); i += 3)
            mesh.addTriangle(c.triangles[i], c.triangles[i + 1], c.triangles[i + 2]);
        mesh.updateNormals(false);
        // Stops the test on a wrong size, since normalOf() below would read past the end.
        ASSERT_EQ(mesh.getNormals().size(), c.vertices.size());
        for (std::size_t v = 0; v < c.normals.size(); ++v) {
            const Normal n = normalOf(mesh, static_cast<int>(v));
            EXPECT_NEAR(n.x, c.normals[v].x, 1e-6) << v;
            EXPECT_NEAR(n.y, c.normals[v].y, 1e-6) << v;
            EXPECT_NEAR(n.z, c.normals[v].z, 1e-6) << v;
        }
    }
}

TEST_F(MeshTest, CopiesAtASeamLeanTowardTheAverageOfBothFaces)
{
    // Two faces at right angles; the second names its own copies of the
    // shared edge's ends, as a texture seam does.
    zel::Mesh mesh;
    for (const Normal& p : {Normal{0, 0, 0}, Normal{0, 1, 0}, Normal{1, 0, 0}, Normal{0, 0, 0}, Normal{0, 1, 0},
                            Normal{0, 0, -1}})
        mesh.addVertex(p.x, p.y, p.z, 0, 0);
    mesh.addTriangle(0, 1, 2);
    mesh.addTriangle(3, 4, 5);
    mesh.updateNormals(false);
    const float s = 1.0f / std::sqrt(2.0f);
    // Vertices 3 and 4 repeat the positions of 0 and 1. The product is the cosine of the angle to
    // the even average (s, 0, s), and 0.998 allows less than 4 degrees.
    for (int v : {0, 1, 3, 4}) {
        const Normal n = normalOf(mesh, v);
        EXPECT_GT(n.x * s + n.z * s, 0.998f) << v;
        EXPECT_NE(n.x, n.z) << v; // each leans more to its own face
    }
    // Vertex 0 belongs to the face that looks along z and vertex 3 to the one that looks along x,
    // so the remaining lean must favour z at vertex 0.
    EXPECT_GT(normalOf(mesh, 0).z, normalOf(mesh, 3).z);
}

TEST_F(MeshTest, NormalsMatchTheVertexByVertexRuleToTheLastBit)
{
    // Positions from a few values, some 5e-6 apart (one position) and some
    // 2e-5 apart (two), with NaN and out-of-range numbers mixed in.
    const float values[] = {0.0f, -0.0f, 1.0f, 1.000005f, 1.00002f, 2.5f, -3.0f, 1000.0f, 1000.00006f, NAN};
    // The fixed seed makes a failing round repeatable. Rounds grow from 5 to 138 vertices, and
    // with so few values to pick from many positions coincide.
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        zel::Mesh mesh;
        const int vertices = 5 + round * 7;
        for (int i = 0; i < vertices; ++i) {
            // NaN is the last of the ten values, so it can be picked only in every fourth round,
            // starting with round 0.
            auto pick = [&] { return values[random() % (round % 4 == 0 ? 10 : 9)]; };
            mesh.addVertex(pick(), pick(), pick(), 0, 0);
        }
        // The first index may equal the number of vertices and so name one that is missing; such a
        // triangle must add nothing here either.
        for (int t = 0; t < vertices * 2; ++t)
            mesh.addTriangle(random() % (vertices + 1), random() % vertices, random() % vertices);
        testing::internal::CaptureStderr();
        mesh.updateNormals(false);
        testing::internal::GetCapturedStderr();
        const std::vector<float> expected = scenetest::referenceNormals(mesh.getVertices(), mesh.getIndices());
        ASSERT_EQ(mesh.getNormals().size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_TRUE(std::isfinite(mesh.getNormals()[k])) << k;
            // Float sums depend on the order of the additions. A change to updateNormals() that
            // adds the same faces in another order can fail here although its result is just as
            // good.
            EXPECT_EQ(mesh.getNormals()[k], expected[k]) << k;
        }
    }
}

TEST_F(MeshTest, WeldingNamesTheFirstOfEqualVertices)
{
    struct Case {
        const char* title;
        std::vector<float> vertices;
        std::vector<unsigned int> triangles;
        std::vector<int> welded;
    };
    // Positions are compared as floats with no tolerance: 0 equals -0, NaN does not even equal
    // itself, and the float next above 1 is a different position. In the first case vertex 3
    // repeats vertex 1, so index 3 becomes 1. This is stricter than for normals, where positions
    // 5e-6 apart count as one.
    const Case cases[] = {
        {"two copies of a corner", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0}, {0, 1, 2, 3, 4, 2}, {0, 1, 2, 1, 4, 2}},
        {"three copies name the first", {5, 5, 5, 5, 5, 5, 5, 5, 5}, {2, 1, 0}, {0, 0, 0}},
        {"0 and -0 are one position", {0, 0, 0, -0.0f, 0, -0.0f}, {1, 0, 1}, {0, 0, 0}},
        {"NaN equals nothing", {NAN, 0, 0, NAN, 0, 0}, {1, 0, 1}, {1, 0, 1}},
        {"almost equal stays apart", {1, 0, 0, 1.0000001f, 0, 0}, {1, 0, 1}, {1, 0, 1}},
        {"a missing vertex stays as named", {1, 0, 0, 1, 0, 0}, {1, 7, 0}, {0, 7, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        zel::Mesh mesh;
        for (std::size_t i = 0; i < c.vertices.size(); i += 3)
            mesh.addVertex(c.vertices[i], c.vertices[i + 1], c.vertices[i + 2], 0, 0);
        for (std::size_t i = 0; i < c.triangles.size(); i += 3)
            mesh.addTriangle(c.triangles[i], c.triangles[i + 1], c.triangles[i + 2]);
        mesh.weldVertices();
        EXPECT_EQ(std::vector<int>(mesh.getIndices().begin(), mesh.getIndices().end()), c.welded);
        // Welding rewrites indices alone. The copies stay in the vertex list, so vertex numbers
        // and texture coordinates keep matching.
        EXPECT_EQ(mesh.getVertexFloatCount(), static_cast<int>(c.vertices.size()));
    }
}

struct ModelCase {
    const char* file;
    std::vector<int> vertices; // per mesh
    std::vector<int> triangles;
    bool textured;
};

TEST_F(MeshTest, RealModelsLoadOneSubMeshPerObject)
{
    const ModelCase cases[] = {
        {"RotatingCube.3DS", {26}, {12}, true},
        {"cube_with_diffuse_texture.3DS", {32}, {12}, true},
        {"cubes_with_alpha.3DS", {26, 26, 26, 26, 26}, {12, 12, 12, 12, 12}, true},
        {"fels.3ds", {386}, {768}, false},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.file);
        testing::internal::CaptureStderr();
        const zel::Mesh model(zel::String(external3ds + c.file), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        // The loaded mesh is just a holder: its own vertex list is empty and the geometry sits in
        // its children, one for each object in the file.
        EXPECT_EQ(model.getVertexFloatCount(), 0);
        ASSERT_EQ(model.getChildren().size(), c.vertices.size());
        for (std::size_t m = 0; m < c.vertices.size(); ++m) {
            const zel::Mesh& mesh = model.getChildren()[m];
            const int count = mesh.getVertexFloatCount() / 3;
            EXPECT_EQ(count, c.vertices[m]) << m;
            EXPECT_EQ(mesh.getTriangleCount(), c.triangles[m]) << m;
            for (std::uint16_t index : mesh.getIndices())
                ASSERT_LT(index, count) << m;
            // Stops here on a wrong size, because the loop below reads three normal floats for
            // each vertex.
            ASSERT_EQ(mesh.getNormals().size(), mesh.getVertices().size()) << m;
            ASSERT_EQ(mesh.getTexCoords().size(), 2u * static_cast<std::size_t>(count)) << m;
            for (int v = 0; v < count; ++v) {
                const Normal n = normalOf(mesh, v);
                const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                // A zero normal is accepted beside unit length, since a vertex touched by no face
                // with an area has no direction to take.
                EXPECT_TRUE(std::fabs(length - 1.0f) < 1e-5f || length == 0.0f) << m << ":" << v;
            }
        }
        // Only the first object's triangles (and, when textured, vertices) are echoed.
        int triangleLines = 0;
        int vertexLines = 0;
        for (const std::string& line : testsupport::logLines(said)) {
            // Echo lines are known by their " ; " separator. A vertex line has its number and a
            // colon in front, as in "1: 1 ; 0 ; 0", while a triangle line such as "0 ; 2 ; 1" has
            // none.
            if (line.find(" ; ") == std::string::npos)
                continue;
            if (line.find(": ") != std::string::npos)
                ++vertexLines;
            else
                ++triangleLines;
        }
        EXPECT_EQ(triangleLines, c.triangles[0]);
        EXPECT_EQ(vertexLines, c.textured ? c.vertices[0] : 0);
    }
}

TEST_F(MeshTest, LoadingKeepsWithinWhatTheFileGave)
{
    using namespace rendertest;
    // Four vertices but texture coordinates for two: the others get (0, 0).
    const Bytes shortTexCoords =
        file(object("A", join({points({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}), faces({0, 1, 2, 1, 3, 2}),
                                texCoords({0.25f, 0.5f, 0.75f, 1.0f})})));
    const std::string path = folder / "short.3ds";
    testsupport::writeFile(path, shortTexCoords);
    testing::internal::CaptureStderr();
    const zel::Mesh model{zel::String(path), 0};
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(model.getChildren().size(), 1u);
    // Four vertices need eight floats; the file gave four, and the rest are filled with 0 so that
    // the list matches the vertices in length.
    EXPECT_EQ(model.getChildren()[0].getTexCoords(), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 0, 0, 0, 0}));
    // The echo: each face as the reader stores it (a, c, b), then the vertices.
    EXPECT_NE(said.find("\n0 ; 2 ; 1\n1 ; 2 ; 3\n0: 0 ; 0 ; 0\n1: 1 ; 0 ; 0\n"), std::string::npos) << said;

    struct Empty {
        const char* title;
        std::string file;
        int format;
    };
    // The second entry names the valid file written above, so the format number alone is what
    // leaves that mesh empty.
    const Empty empties[] = {{"a missing file", folder / "missing.3ds", 0}, {"another format", path, 1}};
    for (const Empty& e : empties) {
        SCOPED_TRACE(e.title);
        testing::internal::CaptureStderr();
        const zel::Mesh empty(zel::String(e.file), e.format);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(empty.getChildren().empty());
        recording.calls.clear();
        // A mesh with neither vertices nor children must go through copying and render() without a
        // draw being recorded.
        zel::Mesh copy = empty;
        copy.render();
        EXPECT_TRUE(recording.draws.empty());
    }
}

} // namespace
