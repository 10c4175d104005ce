/*
 * Checks how a visualization layer collects objects and draws them through OpenGL. add() prepares
 * an object, transforms its points by a placement and appends vertices, colours, texture
 * coordinates and indices to the record of the given key; render() sets the projection and then
 * draws the records in key order. Records last over several renders: reset() empties them, clear()
 * removes them. The tests compare the calls and draws noted by a recorder, which goes in after the
 * window is open and comes out before it closes.
 */
#include "visualization/VisualizationLayer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Bitmap.h"
#include "render/Canvas.h"
#include "render/DrawTestSupport.h"
#include "render/ReaderTestSupport.h"
#include "render/ReadyTextures.h"
#include "render/StatesCache.h"
#include "support/LogCapture.h"
#include "visualization/OutlinePoly.h"
#include "visualization/RenderPrepareHandler.h"
#include "visualization/TexturedRect.h"

namespace {

using drawtest::recording;
using Calls = std::vector<std::string>;
using Floats = std::vector<float>;
using Key = zel::VisualizationLayer::Key;
using Placement = zel::VisualizationLayer::Placement;

const Floats unitSquare = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
const Floats wholeTexture = {0, 0, 1, 0, 0, 1, 1, 1};

// With the defaults a key stands for unblended triangles at depth 0, so a test names only the
// fields it is about.
Key key(unsigned int texture, bool lines = false, bool blend = false, std::uint32_t blendMode = 0, int depth = 0)
{
    Key k;
    k.texture = texture;
    k.lines = lines;
    k.blend = blend;
    k.blendMode = blendMode;
    k.depth = depth;
    return k;
}

// A shape whose kind and points a test chooses.
class Shape : public zel::VisualizationObject {
public:
    // The vertex and texture lists are the base class's own, filled here directly so that a test
    // can use any number of points, even a single one.
    Shape(bool textured, bool outline, Floats points, Floats uv = {}) : textured(textured), outline(outline)
    {
        vertices = std::move(points);
        texCoords = std::move(uv);
    }
    bool hasAlpha() override { return false; }
    bool isOutline() override { return outline; }
    bool isTextured() override { return textured; }

private:
    bool textured;
    bool outline;
};

// Counts the prepares of the objects it is attached to.
class CountingHandler : public zel::RenderPrepareHandler {
public:
    // Keeps the position passed in, which lets a test see that the layer hands on the placement's
    // x and y.
    void prepare(zel::VisualizationObject*, float x, float y) override
    {
        ++count;
        lastX = x;
        lastY = y;
    }
    int count = 0;
    float lastX = 0, lastY = 0;
};

// The rectangle has neither image nor bitmap. In these tests the texture comes from the key alone,
// so any texture number will do.
std::unique_ptr<zel::TexturedRect> rect(const Floats& vertices = unitSquare, const Floats& uv = wholeTexture)
{
    auto made = std::make_unique<zel::TexturedRect>();
    made->setVertices(vertices);
    made->setTexCoords(uv);
    return made;
}

// The layer takes its projection from the current window: a real 640 x 480
// one, whose OpenGL calls the recorder takes over once it is open.
class VisualizationLayerTest : public platformtest::XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        zel::Canvas::install();
        window = std::make_unique<zel::Window>(640, 480, 32, false);
        // A fatal failure in SetUp() keeps the test body from running without a usable window.
        ASSERT_TRUE(window->hasVideoMode());
        fakes = std::make_unique<drawtest::Fakes>();
    }
    void TearDown() override
    {
        // The reverse of SetUp(): the recorder goes first, then the window, and the platform last.
        fakes.reset();
        window.reset();
        zel::Platform::destroy();
    }

    // The calls of one render, from the first record drawn on.
    Calls renderedRecords()
    {
        // Drops what earlier renders recorded, so the calls and draws left afterwards belong to
        // this render.
        recording.calls.clear();
        recording.draws.clear();
        layer.render();
        // The first switch to MODELVIEW ends the projection setup. It is skipped by the + 1 below,
        // while the switch that begins the first record is kept. This relies on a window being
        // open, as without one the layer makes no calls.
        const auto first = std::find(recording.calls.begin(), recording.calls.end(), "matrixMode MODELVIEW");
        return Calls(first + 1, recording.calls.end());
    }

    std::unique_ptr<zel::Window> window;
    std::unique_ptr<drawtest::Fakes> fakes;
    // Made anew for each test and destroyed after TearDown(), when the window is already closed.
    zel::VisualizationLayer layer;
};

// What a record sends before its own state. The model view matrix is the identity because points
// were already transformed when they were added.
const Calls recordStart = {"matrixMode MODELVIEW", "loadIdentity",          "shadeModel FLAT",
                           "vertexPointer 3 FLOAT 0", "enableClientState VERTEX_ARRAY", "colorPointer 4 FLOAT 0",
                           "enableClientState COLOR_ARRAY"};

Calls joined(std::initializer_list<Calls> parts)
{
    Calls all;
    for (const Calls& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(VisualizationLayerTest, OneFrameSetsTheProjectionDrawsEachRecordOnceAndRestoresTheCanvas)
{
    auto square = rect();
    // Five points closed into a ring give five lines, hence the 10 indices expected below.
    zel::OutlinePoly outline({0, 0, 1, 0, 1, 1, 0, 1, -1, 0});
    ASSERT_TRUE(layer.add(square.get(), Placement(), key(5, false, true, 1)));
    ASSERT_TRUE(layer.add(&outline, Placement(), key(0, true)));

    // An unblended record sends no blend factors, and without a texture it switches the texture
    // array off. Blending is switched on again at the end, so the next record starts from the same
    // state.
    const Calls lines = joined({recordStart,
                                {"disable BLEND", "disable ALPHA_TEST", "disable TEXTURE_2D",
                                 "disableClientState TEXTURE_COORD_ARRAY", "enable LINE_SMOOTH",
                                 "hint LINE_SMOOTH_HINT NICEST", "drawElements LINES 10 UNSIGNED_SHORT",
                                 "enable BLEND"}});
    // Two triangles make 6 indices. The texture is bound before its parameters are set, since
    // those apply to the bound texture.
    const Calls textured = joined({recordStart,
                                   {"enable BLEND", "blendFunc SRC_ALPHA ONE", "enable ALPHA_TEST", "enable TEXTURE_2D",
                                    "bindTexture TEXTURE_2D 5", "texCoordPointer 2 FLOAT 0",
                                    "enableClientState TEXTURE_COORD_ARRAY", "texParameteri TEXTURE_2D WRAP_S REPEAT",
                                    "texParameteri TEXTURE_2D WRAP_T REPEAT",
                                    "texParameteri TEXTURE_2D MIN_FILTER LINEAR",
                                    "texParameteri TEXTURE_2D MAG_FILTER LINEAR",
                                    "drawElements TRIANGLES 6 UNSIGNED_SHORT", "enable BLEND"}});
    // One unit is 50 pixels: 2 / 480 across the height, then 480 / 640 for the width.
    const Calls windowScale = {"scalef 0.00416667 0.00416667 1", "scalef 0.75 1 1", "scalef 50 50 1",
                          "matrixMode MODELVIEW"};
    struct Case {
        bool perspective;
        Calls projection;
    };
    // Both projections turn y downwards: the flat one by scaling with -1, the perspective one by a
    // frustum with bottom 0.2 and top -0.2. In the latter, depth 0 is moved to 1 and then negated,
    // which puts it between the near and far planes at 0.1 and 10.
    const Case cases[] = {
        {false, {"scalef 1 -1 1"}},
        {true, {"frustum -0.2 0.2 0.2 -0.2 0.1 10", "scalef 1 1 -1", "translatef 0 0 1"}},
    };
    for (const Case& c : cases) {
        layer.setPerspective(c.perspective);
        recording.calls.clear();
        // Nothing is added or reset between the two rounds, so the second also shows that
        // rendering does not use the records up.
        layer.render();
        // Blend mode 0 before 1: the outline's record comes first.
        const Calls expected = joined({{"enable DEPTH_TEST", "alphaFunc GREATER 0.1", "matrixMode PROJECTION",
                                        "loadIdentity"},
                                       c.projection,
                                       windowScale,
                                       lines,
                                       textured,
                                       {"disable DEPTH_TEST", "disable ALPHA_TEST"}});
        EXPECT_EQ(recording.calls, expected) << c.perspective;
    }

    // A canvas in a mode gets that mode sent again before the tests are switched off.
    zel::Canvas* canvas = window->getCanvas();
    canvas->set2DMode(true);
    recording.calls.clear();
    // Records what the mode sends by itself, as the pattern to look for in the layer's calls.
    canvas->reapplyMode();
    const Calls reapplied = recording.calls;
    // An empty pattern would match anywhere and make the comparison below worthless.
    ASSERT_FALSE(reapplied.empty());
    recording.calls.clear();
    layer.render();
    // The last two calls are the disabled tests, and the mode's calls must stand directly before
    // them. Were there 3 of those, the range would run from 5 before the end to 2 before it.
    const Calls tail(recording.calls.end() - static_cast<long>(reapplied.size() + 2), recording.calls.end() - 2);
    EXPECT_EQ(tail, reapplied);
}

TEST_F(VisualizationLayerTest, EachBlendModeHasItsOwnFactors)
{
    struct Case {
        std::uint32_t mode;
        const char* call;
    };
    // Mode 5 gets the same factors as mode 0.
    const Case cases[] = {
        {0, "blendFunc SRC_ALPHA ONE_MINUS_SRC_ALPHA"},
        {1, "blendFunc SRC_ALPHA ONE"},
        {2, "blendFunc ONE ONE_MINUS_SRC_ALPHA"},
        {3, "blendFunc ONE_MINUS_SRC_COLOR ONE_MINUS_SRC_ALPHA"},
        {4, "blendFunc ONE_MINUS_SRC_ALPHA SRC_COLOR"},
        {5, "blendFunc SRC_ALPHA ONE_MINUS_SRC_ALPHA"},
    };
    for (const Case& c : cases) {
        // Removes the previous mode's record, so a factor found in the calls can only come from
        // the current one.
        layer.clear();
        auto square = rect();
        layer.add(square.get(), Placement(), key(3, false, true, c.mode));
        const Calls calls = renderedRecords();
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.call), calls.end()) << c.mode;
    }
}

TEST_F(VisualizationLayerTest, RecordsAreDrawnDeepestFirstThenByBlendModeBlendingTextureAndLines)
{
    struct Case {
        const char* name;
        Key before, after;
    };
    // In the first rows the key that comes first has larger values in the less important fields.
    // With depths 2 and 1, for example, depth decides although blend mode, blending, texture and
    // lines would all say otherwise.
    const Case cases[] = {
        {"deeper first", key(9, true, true, 4, 2), key(1, false, false, 0, 1)},
        {"negative depth last", key(1, false, false, 0, 0), key(1, false, false, 0, -1)},
        {"smaller blend mode", key(9, true, true, 0), key(1, false, false, 1)},
        {"blending off first", key(9, true, false), key(1, false, true)},
        {"smaller texture", key(1, true), key(2, false)},
        {"triangles before lines", key(1, false), key(1, true)},
    };
    for (const Case& c : cases) {
        // Tested in both directions, because an ordering that held both ways could not sort the
        // records.
        EXPECT_TRUE(c.before < c.after) << c.name;
        EXPECT_FALSE(c.after < c.before) << c.name;
    }
    // A key must not come before itself, or equal keys would not be recognised as the same record.
    EXPECT_FALSE(key(1) < key(1));

    // The same object placed at x 1 in depth 1 and at x 2 in depth 2: x 2 is drawn first.
    auto square = rect();
    Placement near;
    near.positionX = 1;
    Placement far = near;
    far.positionX = 2;
    // The nearer one is added first, so drawing in the order of adding would fail. Depth belongs
    // to the key, so the two placements make two records despite sharing texture 4.
    layer.add(square.get(), near, key(4, false, false, 0, 1));
    layer.add(square.get(), far, key(4, false, false, 0, 2));
    renderedRecords();
    ASSERT_EQ(recording.draws.size(), 2u);
    // The square's first corner is at x -0.5: moved by 2 it is at 1.5, moved by 1 at 0.5.
    EXPECT_EQ(recording.draws[0].vertices[0], 1.5f);
    EXPECT_EQ(recording.draws[1].vertices[0], 0.5f);
}

TEST_F(VisualizationLayerTest, RectanglesPolygonsAndOutlinesAddTheirIndicesAfterTheRecordsVertices)
{
    auto square = rect();
    // Two triangles with their corners written out, as a cut polygon stores them.
    const Floats corners = {0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1};
    Shape polygon(true, false, corners, corners);
    zel::OutlinePoly pentagon({0, 0, 2, 0, 3, 1, 1, 2, -1, 1});

    struct Case {
        const char* name;
        std::vector<zel::VisualizationObject*> objects;
        Key key;
        std::size_t vertices;
        std::vector<int> indices;
    };
    // A rectangle's four strip corners become two triangles sharing the edge 1-2. Polygon corners
    // are numbered straight on, and outline points are joined to the next with the last back to
    // the first. In a shared record numbering continues after the vertices present: the polygon
    // starts at 4, and the second outline runs from 5 and closes at 5.
    const Case cases[] = {
        {"rectangle", {square.get()}, key(1), 4, {0, 1, 2, 1, 2, 3}},
        {"polygon of six corners", {&polygon}, key(1), 6, {0, 1, 2, 3, 4, 5}},
        {"outline of five points", {&pentagon}, key(0, true), 5, {0, 1, 1, 2, 2, 3, 3, 4, 4, 0}},
        {"rectangle then polygon", {square.get(), &polygon}, key(1), 10, {0, 1, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"two outlines",
         {&pentagon, &pentagon},
         key(0, true),
         10,
         {0, 1, 1, 2, 2, 3, 3, 4, 4, 0, 5, 6, 6, 7, 7, 8, 8, 9, 9, 5}},
    };
    for (const Case& c : cases) {
        layer.clear();
        for (zel::VisualizationObject* object : c.objects)
            ASSERT_TRUE(layer.add(object, Placement(), c.key)) << c.name;
        renderedRecords();
        // One draw even for two objects, since an equal key puts them into the same record.
        ASSERT_EQ(recording.draws.size(), 1u) << c.name;
        EXPECT_EQ(recording.draws[0].indices, c.indices) << c.name;
        // Three position values and four colour values per vertex: 10 vertices give 30 and 40.
        EXPECT_EQ(recording.draws[0].vertices.size(), 3 * c.vertices) << c.name;
        EXPECT_EQ(recording.draws[0].floatColors.size(), 4 * c.vertices) << c.name;
    }
}

TEST_F(VisualizationLayerTest, APointIsRotatedScaledMovedAndThenTransformedByThePlacement)
{
    struct Case {
        const char* name;
        Placement placement;
        float objectScale, objectScaleX, objectScaleY;
        float point[2];
        float expected[3];
    };
    // Angles are in degrees: (1, 0) turned by 90 becomes (0, 1), and the position then moves it to
    // (10, 21).
    Placement turned;
    turned.angle = 90;
    turned.positionX = 10;
    turned.positionY = 20;
    // The placement's scale multiplies both object scales: x is 1 * 0.5 * 4 * 2 = 4 and y is 1 *
    // 0.5 * 1 * 3 = 1.5.
    Placement scaled;
    scaled.scaleX = 2;
    scaled.scaleY = 3;
    // Position and offset add up in x and y, so x is 0.5 + 1 + 10 = 11.5. In z the position is
    // subtracted instead: 30 - 3 = 27.
    Placement moved;
    moved.positionX = 1;
    moved.positionY = 2;
    moved.positionZ = 3;
    moved.offsetX = 10;
    moved.offsetY = 20;
    moved.offsetZ = 30;
    // Columns (0, 1, 0), (1, 0, 0), (0, 0, 2): x and y exchanged, z doubled;
    // the translation column is not read.
    Placement swapped;
    const float swap[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 7, 7, 7, 1};
    std::copy(swap, swap + 16, swapped.matrix);
    // Gives the point a depth of 1 for the matrix to double. The result 2 shows that the offset is
    // applied before the matrix; the 7s of the translation column would show up if they were
    // added.
    swapped.offsetZ = 1;
    const Case cases[] = {
        {"a quarter turn", turned, 1, 1, 1, {1, 0}, {10, 21, 0}},
        {"placement and object scales multiply", scaled, 0.5f, 4, 1, {1, 1}, {4, 1.5f, 0}},
        {"offset added, depth is offset less position", moved, 1, 1, 1, {0.5f, 0.25f}, {11.5f, 22.25f, 27}},
        {"the matrix's 3 x 3 part", swapped, 1, 1, 1, {1, 2}, {2, 1, 2}},
    };
    for (const Case& c : cases) {
        layer.clear();
        // A single point is enough here, since the vertices that reach the draw are compared and
        // not the triangles.
        Shape point(true, false, {c.point[0], c.point[1]});
        point.setScale(c.objectScale);
        point.setScaleX(c.objectScaleX);
        point.setScaleY(c.objectScaleY);
        ASSERT_TRUE(layer.add(&point, c.placement, key(1)));
        renderedRecords();
        ASSERT_EQ(recording.draws.size(), 1u) << c.name;
        const Floats& v = recording.draws[0].vertices;
        ASSERT_EQ(v.size(), 3u) << c.name;
        // The tolerance is for the rounding of the sine and cosine in the quarter turn.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(v[static_cast<std::size_t>(i)], c.expected[i], 1e-5) << c.name << " " << i;
    }

    // An outline is never scaled.
    layer.clear();
    zel::OutlinePoly outline({1, 1, 2, 2});
    // Both the object's scale of 5 and the placement's scales of 2 and 3 must be ignored.
    outline.setScale(5);
    layer.add(&outline, scaled, key(0, true));
    renderedRecords();
    ASSERT_EQ(recording.draws.size(), 1u);
    EXPECT_EQ(recording.draws[0].vertices, (Floats{1, 1, 0, 2, 2, 0}));
}

TEST_F(VisualizationLayerTest, TexturedObjectsCarryTheirColourAndOutlinesAreWhite)
{
    auto square = rect();
    // The bytes are alpha, red, green and blue from the top: 0x80 is 128, 0xFF is 255, 0x40 is 64
    // and 0x00 is 0. They reach OpenGL as red, green, blue, alpha, divided by 255.
    square->setColor(0x80FF4000u);
    zel::OutlinePoly outline({0, 0, 1, 0, 1, 1});
    // Opaque black, so white vertices can only mean that the colour was ignored.
    outline.setColor(0xFF000000u);
    layer.add(square.get(), Placement(), key(1));
    layer.add(&outline, Placement(), key(0, true));
    renderedRecords();
    ASSERT_EQ(recording.draws.size(), 2u);
    const Floats white = {1, 1, 1, 1};
    // The outline was added second but is draw 0, because texture 0 sorts before texture 1.
    for (std::size_t v = 0; v < 3; ++v)
        EXPECT_EQ(Floats(recording.draws[0].floatColors.begin() + 4 * v,
                         recording.draws[0].floatColors.begin() + 4 * v + 4),
                  white);
    const Floats tint = {1.0f, 64 / 255.0f, 0.0f, 128 / 255.0f};
    for (std::size_t v = 0; v < 4; ++v)
        EXPECT_EQ(Floats(recording.draws[1].floatColors.begin() + 4 * v,
                         recording.draws[1].floatColors.begin() + 4 * v + 4),
                  tint);
}

TEST_F(VisualizationLayerTest, TextureCoordinatesAreScaledAndOffsetOnlyWhenTheFlagsSaySo)
{
    using Flags = zel::VisualizationObject::TextureFlags;
    // The offset flags count only together with this one; by themselves they leave the pair at (1,
    // 1).
    const std::uint32_t transform = Flags::TEXTURE_TRANSFORM;
    const std::uint32_t u = Flags::TEXTURE_OFFSET_U;
    const std::uint32_t v = Flags::TEXTURE_OFFSET_V;
    struct Case {
        bool outline;
        std::uint32_t flags;
        float expected[2];
    };
    // (u, v) = (1, 1), texture scale 2, placement offsets (0.5, 0.25).
    const Case cases[] = {
        {false, 0, {1, 1}},
        {false, u | v, {1, 1}},
        {false, transform, {0.5f, -0.5f}},
        {false, transform | u, {0.75f, -0.5f}},
        {false, transform | v, {0.5f, -0.625f}},
        {false, transform | u | v, {0.75f, -0.625f}},
        {true, 0, {1, 1}},
        {true, transform, {2, -2}},
        {true, transform | u | v, {3, -2.5f}},
    };
    // The offset is added first, then the scale applied and v negated. Textured objects divide by
    // the scale: (1 + 0.5) / 2 = 0.75 and -(1 + 0.25) / 2 = -0.625. Outlines multiply by it: 1.5 *
    // 2 = 3 and -1.25 * 2 = -2.5.
    Placement placement;
    placement.textureOffsetU = 0.5f;
    placement.textureOffsetV = 0.25f;
    for (const Case& c : cases) {
        layer.clear();
        Shape point(!c.outline, c.outline, {0, 0}, {1, 1});
        point.setTextureFlags(c.flags);
        point.setTextureScale(2);
        // A texture name, so the outline's record is drawn with its coordinates too.
        ASSERT_TRUE(layer.add(&point, placement, key(6, c.outline)));
        renderedRecords();
        ASSERT_EQ(recording.draws.size(), 1u);
        EXPECT_EQ(recording.draws[0].texCoords, (Floats{c.expected[0], c.expected[1]}))
            << c.outline << " flags " << c.flags;
    }
}

TEST_F(VisualizationLayerTest, AResetRecordStillSetsItsStateButDrawsNothing)
{
    auto square = rect();
    layer.add(square.get(), Placement(), key(2));
    renderedRecords();
    // Empties the record but keeps it under its key, so it still takes part in the next render.
    layer.reset();
    // With no texture coordinates this frame the texture is switched off too.
    const Calls calls = renderedRecords();
    // The key still names texture 2, but with no coordinates to read it is not bound, and the draw
    // gets 0 indices.
    const Calls expected = joined({recordStart,
                                   {"disable BLEND", "disable ALPHA_TEST", "disable TEXTURE_2D",
                                    "disableClientState TEXTURE_COORD_ARRAY",
                                    "drawElements TRIANGLES 0 UNSIGNED_SHORT", "enable BLEND", "disable DEPTH_TEST",
                                    "disable ALPHA_TEST"}});
    EXPECT_EQ(calls, expected);

    // Cleared, nothing is left to draw.
    layer.clear();
    // The projection is still set up, so the search for its end succeeds and only the closing
    // calls follow.
    EXPECT_EQ(renderedRecords(), (Calls{"disable DEPTH_TEST", "disable ALPHA_TEST"}));
}

TEST_F(VisualizationLayerTest, ARecordWithoutTextureCoordinatesIsDrawnWithoutTexture)
{
    auto bare = rect(unitSquare, {});
    // The key asks for texture 8, yet the record has no coordinates to go with it.
    layer.add(bare.get(), Placement(), key(8));
    const Calls calls = renderedRecords();
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "bindTexture TEXTURE_2D 8"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "disable TEXTURE_2D"), calls.end());
    ASSERT_EQ(recording.draws.size(), 1u);
    // Only the texturing is dropped; both triangles are still drawn.
    EXPECT_EQ(recording.draws[0].indices.size(), 6u);
}

TEST_F(VisualizationLayerTest, TooFewTexturePairsAreFilledUpBeforeOpenGLReadsThem)
{
    // Two pairs for four corners: OpenGL would read past the list.
    auto square = rect(unitSquare, {0.25f, 0.5f, 0.75f, 0.5f});
    layer.add(square.get(), Placement(), key(8));
    renderedRecords();
    ASSERT_EQ(recording.draws.size(), 1u);
    // The two missing pairs become (0, 0), which gives eight values for four vertices.
    EXPECT_EQ(recording.draws[0].texCoords, (Floats{0.25f, 0.5f, 0.75f, 0.5f, 0, 0, 0, 0}));
}

TEST_F(VisualizationLayerTest, AddRefusesANullObjectAndANewKeyWithoutLinesOrTexture)
{
    CountingHandler handler;
    auto square = rect();
    square->setRenderPrepareHandler(&handler);
    Placement placement;
    placement.positionX = 3;
    placement.positionY = 4;

    EXPECT_FALSE(layer.add(nullptr, placement, key(1)));
    // Prepared all the same, then refused.
    EXPECT_FALSE(layer.add(square.get(), placement, key(0)));
    // One prepare for two calls: the null object was turned away before any handler could run.
    EXPECT_EQ(handler.count, 1);
    EXPECT_EQ(handler.lastX, 3.0f);
    EXPECT_EQ(handler.lastY, 4.0f);
    // The refused adds must not leave a record behind, not even an empty one that draws 0 indices.
    renderedRecords();
    EXPECT_TRUE(recording.draws.empty());

    // Neither textured nor an outline: accepted and its record kept, but
    // a record never filled is not drawn at all.
    Shape neither(false, false, unitSquare, wholeTexture);
    // The key is valid because it asks for lines, so the object's own kind is what leaves the
    // record unfilled.
    EXPECT_TRUE(layer.add(&neither, placement, key(0, true)));
    const Calls calls = renderedRecords();
    EXPECT_TRUE(recording.draws.empty());
    // A drawn record sends this call near its start, so its absence shows that the record was
    // skipped as a whole, unlike one emptied by reset().
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "shadeModel FLAT"), calls.end());
}

TEST_F(VisualizationLayerTest, ARecordFullFor16BitIndicesRefusesMoreAndSaysSoOnce)
{
    Floats circle;
    // 65536 points use the indices 0 to 65535, which is all that 16 bits can hold. Spreading them
    // over a 256 x 256 grid keeps the points distinct.
    for (int i = 0; i < 65536; ++i) {
        circle.push_back(static_cast<float>(i % 256));
        circle.push_back(static_cast<float>(i / 256));
    }
    zel::OutlinePoly full(circle);
    auto square = rect();

    testing::internal::CaptureStderr();
    EXPECT_TRUE(layer.add(&full, Placement(), key(0, true)));
    // Four more vertices would need indices up to 65539. The refusal leaves the record as it is,
    // and the second attempt shows that the warning is not repeated.
    EXPECT_FALSE(layer.add(square.get(), Placement(), key(0, true)));
    EXPECT_FALSE(layer.add(square.get(), Placement(), key(0, true)));
    // Another record still takes objects.
    EXPECT_TRUE(layer.add(square.get(), Placement(), key(1)));
    // An object too big for a record of its own makes no record.
    circle.push_back(0);
    circle.push_back(0);
    // 65537 points, one more than a record can take. The blending in the key below makes it a new
    // key, so it is the size alone that counts and not what was added before.
    zel::OutlinePoly tooBig(circle);
    EXPECT_FALSE(layer.add(&tooBig, Placement(), key(0, true, true)));
    const std::vector<std::string> said =
        testsupport::taggedLogLines(testing::internal::GetCapturedStderr(), "VisualizationLayer");
    // One line for three refusals, the object that was too big included.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].substr(0, 3), " w ");

    renderedRecords();
    // The full outline and the square under texture 1. A third draw would mean that the refused
    // object had made a record.
    ASSERT_EQ(recording.draws.size(), 2u);
    // Texture 0 sorts first, so draw 0 is the full outline.
    const std::vector<int>& indices = recording.draws[0].indices;
    // One line per point with two indices each, 131072 in all.
    ASSERT_EQ(indices.size(), 2u * 65536u);
    // The closing segment joins the last vertex to the first without wrapping.
    EXPECT_EQ(indices[indices.size() - 2], 65535);
    EXPECT_EQ(indices.back(), 0);
    EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 65535);

    // The next frame starts empty again.
    layer.reset();
    // The record that was full takes objects under the same key again, because reset() emptied its
    // vertices as well.
    EXPECT_TRUE(layer.add(square.get(), Placement(), key(0, true)));
}

TEST_F(VisualizationLayerTest, TheColourArrayLeftOnIsKnownToTheStateCache)
{
    drawtest::ReadyTextures textures;
    zel::Bitmap* picture = textures.make(12);
    auto square = rect();
    layer.add(square.get(), Placement(), key(1));
    renderedRecords();
    // The layer switches the colour array on and leaves it on. The cache has to know this, since
    // other drawing code relies on it to decide which calls it needs.
    EXPECT_TRUE(zel::StatesCache::getInstance()->colorArray);

    // A bitmap drawn without corner colours afterwards switches the
    // layer's colour array off instead of reading it.
    recording.calls.clear();
    picture->draw(0, 0, 16, 16, 0, 0, 1, 1, 0, 0xFFFFFFFFu, false, false, 0);
    EXPECT_NE(std::find(recording.calls.begin(), recording.calls.end(), "disableClientState COLOR_ARRAY"),
              recording.calls.end());
}

// A plain test without the fixture, so no window is opened for it.
TEST(VisualizationLayer, WithoutAWindowNothingIsDrawn)
{
    // Precondition: a window still open from another test would make the layer draw.
    ASSERT_EQ(zel::Window::getCurrent(), nullptr);
    drawtest::Fakes fakes;
    zel::VisualizationLayer layer;
    auto square = rect();
    // Adding needs no window; the projection taken from it is first needed in render().
    EXPECT_TRUE(layer.add(square.get(), Placement(), key(1)));
    layer.render();
    EXPECT_TRUE(recording.calls.empty());
}

} // namespace
