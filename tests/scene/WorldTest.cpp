/*
 * Checks how the world turns its objects, camera and light into OpenGL calls. The tests install a
 * dispatch table that records calls as text, let probe objects note how they are drawn, and
 * compare the recorded lines with expected lists. A frame with shadows has three passes: casters
 * into a depth map, the whole scene lit, then the receivers compared with that map. The recording
 * is shared state, so a test clears or replaces it before a frame it wants to look at alone.
 */
#include "scene/World.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Log.h"
#include "render/Camera.h"
#include "render/DrawTestSupport.h"
#include "render/ReaderTestSupport.h"
#include "render/StatesCache.h"
#include "scene/Light.h"
#include "scene/Object3D.h"
#include "support/LogCapture.h"

namespace {

using drawtest::note;
using drawtest::recording;
using Calls = std::vector<std::string>;

// The recorder, with the shadow map's texture calls noted: the plain
// recorder passes over texture uploads, which are a bitmap's business.
const zel::GLDispatch& worldRecorder()
{
    static const zel::GLDispatch table = [] {
        zel::GLDispatch t = drawtest::recorder();
        t.genTextures = [](int count, unsigned int* names) {
            // Names count up from 1000, so the first texture made, the shadow map, shows up as
            // 1000 in the expected calls.
            for (int i = 0; i < count; ++i)
                names[i] = 1000 + static_cast<unsigned int>(i);
            note("genTextures", count);
        };
        t.texImage2D = [](unsigned int target, int level, int internal, int w, int h, int border, unsigned int format,
                          unsigned int type, const void* pixels) {
            // The pixel pointer is noted as null or data, since an address would change from run
            // to run.
            note("texImage2D", drawtest::glName(target), level, drawtest::glName(static_cast<unsigned int>(internal)),
                 w, h, border, drawtest::glName(format), drawtest::glName(type), pixels == nullptr ? "null" : "data");
        };
        t.texParameterf = [](unsigned int target, unsigned int name, float value) {
            note("texParameterf", drawtest::glName(target), drawtest::glName(name), value);
        };
        return t;
    }();
    return table;
}

// Notes how the world draws it.
class Probe : public zel::Object3D {
public:
    // The two switches belong to the base class, so they are assigned in the body; an initializer
    // list can only name the class's own members and its bases.
    Probe(const char* name, bool casts, bool receives) : name(name)
    {
        castsShadow = casts;
        receivesShadow = receives;
    }
    void render() override { note("render", name); }
    // Both flags are noted after the name: "drawGeometry casts 1 0" means recursive, without
    // keeping the culling.
    void drawGeometry(bool recursive, bool keepCulling) override
    {
        note("drawGeometry", name, recursive, keepCulling);
    }

    std::string name;
};

class WorldTest : public testing::Test {
protected:
    // The fixture's fakes are already constructed when this runs, so this table is the one
    // installed last and receives the test's calls.
    void SetUp() override { zel::GLDispatch::install(&worldRecorder()); }

    // The calls between the first one starting with `from` and the next one
    // starting with `to`, both left out.
    static Calls between(const std::string& from, const std::string& to)
    {
        auto starts = [](const std::string& prefix) {
            return [prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; };
        };
        const auto begin = std::find_if(recording.calls.begin(), recording.calls.end(), starts(from));
        if (begin == recording.calls.end())
            return {};
        const auto end = std::find_if(begin + 1, recording.calls.end(), starts(to));
        return Calls(begin + 1, end);
    }

    // What the probes were asked to draw.
    static Calls probeCalls(const Calls& calls)
    {
        Calls drawn;
        // The space after the word is part of the prefix, so other calls that merely begin alike
        // are left out.
        for (const std::string& call : calls)
            if (call.rfind("render ", 0) == 0 || call.rfind("drawGeometry ", 0) == 0)
                drawn.push_back(call);
        return drawn;
    }

    drawtest::Fakes fakes;
    zel::Camera camera{nullptr};
    zel::Light light;
};

// With no objects the recording holds just the world's own calls, so the complete sequence can be
// compared, order included.
TEST_F(WorldTest, AnEmptyWorldStillSetsUpEveryPass)
{
    zel::World world;
    world.setCamera(&camera);
    world.setLight(&light);
    world.render();
    // The view is the inverse of the viewer's placement, so angles and position are negated; for a
    // viewer at the origin zero becomes -0. The list is used twice, after the camera's perspective
    // and after the light's parallel projection.
    const Calls identityView = {"matrixMode MODELVIEW", "loadIdentity",     "scalef 1 1 1",       "rotatef -0 1 0 0",
                                "rotatef -0 0 1 0",     "rotatef -0 0 0 1", "translatef -0 -0 -0"};
    Calls expected = {
        // The base states and the shadow map, once.
        "matrixMode MODELVIEW", "loadIdentity", "shadeModel SMOOTH", "clearColor 0 0 0 0", "color4f 1 1 1 1",
        "hint PERSPECTIVE_CORRECTION_HINT NICEST", "clearDepth 1", "depthFunc LEQUAL", "enable DEPTH_TEST",
        "enable CULL_FACE", "genTextures 1", "bindTexture TEXTURE_2D 1000",
        "texParameterf TEXTURE_2D GENERATE_MIPMAP 1", "texParameteri TEXTURE_2D MIN_FILTER LINEAR_MIPMAP_LINEAR",
        "texParameteri TEXTURE_2D MAG_FILTER LINEAR",
        "texImage2D TEXTURE_2D 0 DEPTH_COMPONENT 256 256 0 DEPTH_COMPONENT UNSIGNED_BYTE null",
        "texParameterfv TEXTURE_2D BORDER_COLOR 1 1 1 1", "texParameteri TEXTURE_2D WRAP_S CLAMP_TO_BORDER",
        "texParameteri TEXTURE_2D WRAP_T CLAMP_TO_BORDER",
        // The four matrices, loaded and read back.
        "matrixMode PROJECTION", "loadIdentity", "frustum 0.520567 -0.520567 -0.520567 0.520567 1 5000",
        "getFloatv PROJECTION_MATRIX"};
    expected.insert(expected.end(), identityView.begin(), identityView.end());
    expected.insert(expected.end(), {"getFloatv MODELVIEW_MATRIX", "matrixMode PROJECTION", "loadIdentity",
                                     "ortho -50 50 50 -50 -1000 1000", "getFloatv PROJECTION_MATRIX"});
    expected.insert(expected.end(), identityView.begin(), identityView.end());
    // In pass 1 colour is cleared before colorMask shuts off colour writes, because the mask also
    // holds for clears. The depth is copied into the texture before pass 2 clears it, or the map
    // would be lost; without that clear the scene would be tested against the light's depths. In
    // pass 3 the planes map -1..1 to 0..1: 0.5 * -1 + 0.5 = 0 and 0.5 * 1 + 0.5 = 1. The GREATER
    // comparison picks out places behind the stored depth, those in shadow.
    expected.insert(expected.end(), {
        "getFloatv MODELVIEW_MATRIX",
        // Pass 1: the casters from the light into the shadow map.
        "enable DEPTH_TEST", "depthFunc LEQUAL", "clear COLOR|DEPTH", "matrixMode PROJECTION",
        "loadMatrixf 1 1 1 0 0 0 1", "matrixMode MODELVIEW", "loadMatrixf 1 1 1 0 0 0 1", "viewport 0 0 256 256",
        "shadeModel FLAT", "colorMask 0 0 0 0", "bindTexture TEXTURE_2D 1000",
        "copyTexSubImage2D TEXTURE_2D 0 0 0 0 0 256 256",
        // Pass 2: everything, lit, from the camera; no window, so no viewport.
        "shadeModel SMOOTH", "colorMask 1 1 1 1", "clearDepth 1", "clear DEPTH", "matrixMode PROJECTION",
        "loadMatrixf 1 1 1 0 0 0 1", "matrixMode MODELVIEW", "loadMatrixf 1 1 1 0 0 0 1",
        "lightfv LIGHT1 POSITION 0 1 0 0", "lightfv LIGHT1 AMBIENT 1 1 1 1", "lightfv LIGHT1 DIFFUSE 1 1 1 1",
        "lightfv LIGHT1 SPECULAR 1 1 1 1", "enable LIGHT1", "enable LIGHTING", "enable NORMALIZE",
        // Pass 3: the receivers at half light, the shadow map compared on unit 1.
        "activeTexture TEXTURE1", "texGeni S TEXTURE_GEN_MODE EYE_LINEAR", "texGenfv S EYE_PLANE 0.5 0 0 0.5",
        "enable TEXTURE_GEN_S", "texGeni T TEXTURE_GEN_MODE EYE_LINEAR", "texGenfv T EYE_PLANE 0 0.5 0 0.5",
        "enable TEXTURE_GEN_T", "texGeni R TEXTURE_GEN_MODE EYE_LINEAR", "texGenfv R EYE_PLANE 0 0 0.5 0.5",
        "enable TEXTURE_GEN_R", "texGeni Q TEXTURE_GEN_MODE EYE_LINEAR", "texGenfv Q EYE_PLANE 0 0 0 1",
        "enable TEXTURE_GEN_Q", "bindTexture TEXTURE_2D 1000", "enable TEXTURE_2D",
        "texParameteri TEXTURE_2D COMPARE_MODE COMPARE_R_TO_TEXTURE", "texParameteri TEXTURE_2D COMPARE_FUNC GREATER",
        "texParameteri TEXTURE_2D DEPTH_TEXTURE_MODE INTENSITY", "texParameteri TEXTURE_2D WRAP_S CLAMP_TO_BORDER",
        "texParameteri TEXTURE_2D WRAP_T CLAMP_TO_BORDER", "texParameteri TEXTURE_2D WRAP_R CLAMP_TO_BORDER",
        "activeTexture TEXTURE0", "lightfv LIGHT1 POSITION 0 1 0 0", "lightfv LIGHT1 AMBIENT 0.5 0.5 0.5 0.5",
        "lightfv LIGHT1 DIFFUSE 0.5 0.5 0.5 0.5", "lightfv LIGHT1 SPECULAR 0 0 0 0", "enable LIGHT1",
        "enable LIGHTING", "enable NORMALIZE", "activeTexture TEXTURE1", "disable TEXTURE_GEN_S", "disable TEXTURE_GEN_T",
        "disable TEXTURE_GEN_R", "disable TEXTURE_GEN_Q", "disable TEXTURE_2D", "activeTexture TEXTURE0",
    });
    EXPECT_EQ(recording.calls, expected);
    EXPECT_EQ(world.getShadowTexture(), 1000u);
    EXPECT_EQ(world.getShadowMapSize(), 256);

    // The shadow map is made once.
    recording.calls.clear();
    world.render();
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "genTextures 1"), 0);
    EXPECT_EQ(recording.calls.front(), "matrixMode PROJECTION");
    // With a shadow map in place, asking for another size leaves the first one as it is.
    world.createShadowTexture(64);
    EXPECT_EQ(world.getShadowMapSize(), 256);
}

// Pass 1 draws the casters as bare geometry, pass 2 renders all four objects, and pass 3 renders
// the receivers again.
TEST_F(WorldTest, EachObjectIsDrawnInThePassesItsShadowSwitchesChoose)
{
    Probe neither("neither", false, false);
    Probe casts("casts", true, false);
    Probe receives("receives", false, true);
    Probe both("both", true, true);
    // Declared after the probes, so it is destroyed before the objects whose addresses it was
    // given.
    zel::World world;
    world.setCamera(&camera);
    world.setLight(&light);
    for (Probe* probe : {&neither, &casts, &receives, &both})
        world.addObject(probe);
    world.render();
    EXPECT_EQ(probeCalls(between("colorMask 0", "copyTexSubImage2D")),
              (Calls{"drawGeometry casts 1 0", "drawGeometry both 1 0"}));
    EXPECT_EQ(probeCalls(between("colorMask 1", "activeTexture TEXTURE1")),
              (Calls{"render neither", "render casts", "render receives", "render both"}));
    // The first switch back to unit 0 comes after unit 1 is set up for the shadow map, and the
    // next switch to unit 1 starts the cleaning up. What lies between them is the third pass.
    EXPECT_EQ(probeCalls(between("activeTexture TEXTURE0", "activeTexture TEXTURE1")),
              (Calls{"render receives", "render both"}));

    world.removeObject(&casts);
    EXPECT_EQ(world.getObjects().size(), 3u);
}

// One group of flags says how to draw, the other which objects to take. A combination that lacks
// either draws nothing, yet the matrix is still saved and restored for each object.
TEST_F(WorldTest, RenderObjectsBracketsEveryObjectAndDrawsTheSelection)
{
    Probe neither("neither", false, false);
    Probe casts("casts", true, false);
    zel::World world;
    world.addObject(&neither);
    world.addObject(&casts);
    struct Case {
        int flags;
        Calls drawn;
    };
    using W = zel::World;
    // Geometry needs a culling choice beside it, so Geometry with Casters alone draws nothing.
    // OwnCulling passes keepCulling as 1 and SwappedCulling as 0; with both, the object is drawn
    // twice, own culling first. Receivers finds nothing here because neither probe receives. When
    // geometry and full drawing are both asked for, one object gets both before the next object
    // starts.
    const Case cases[] = {
        {0, {}},
        {W::Geometry | W::Casters, {}},
        {W::Geometry | W::OwnCulling | W::Casters, {"drawGeometry casts 1 1"}},
        {W::Geometry | W::OwnCulling | W::SwappedCulling | W::Casters,
         {"drawGeometry casts 1 1", "drawGeometry casts 1 0"}},
        {W::Full | W::Others, {"render neither"}},
        {W::Full | W::Receivers, {}},
        {W::Geometry | W::SwappedCulling | W::Full | W::Casters | W::Others,
         {"drawGeometry neither 1 0", "render neither", "drawGeometry casts 1 0", "render casts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        recording.calls.clear();
        world.renderObjects(c.flags);
        EXPECT_EQ(probeCalls(recording.calls), c.drawn);
        // Two objects give two pairs, even with flags 0.
        EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "pushMatrix"), 2);
        EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "popMatrix"), 2);
        // Nothing may be recorded outside the pairs, so a transform made for one object cannot
        // reach the next.
        EXPECT_EQ(recording.calls.front(), "pushMatrix");
        EXPECT_EQ(recording.calls.back(), "popMatrix");
    }
}

// Without a camera nothing is drawn. Without a light or a second texture unit the scene still gets
// its plain lit pass, and the two shadow passes fall away.
TEST_F(WorldTest, AWorldMissingAPieceDrawsWhatItCanAndWarnsOnce)
{
    struct Case {
        const char* title;
        bool camera;
        bool light;
        bool activeTexture;
        Calls drawn;
        std::string warning;
    };
    // The probe casts and receives, so the complete case shows it three times: once in the depth
    // map, once lit and once as a receiver.
    const Case cases[] = {
        {"no camera", false, true, true, {}, " w [World] No camera: the world draws nothing"},
        {"no light", true, false, true, {"render both"}, " w [World] No light: the world draws without shadows"},
        {"no second texture unit", true, true, false, {"render both"},
         " w [World] The driver has no glActiveTextureARB: the world draws without shadows"},
        {"everything", true, true, true, {"drawGeometry both 1 0", "render both", "render both"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The fresh recording has to come first, because assigning it afterwards would undo the
        // hasActiveTexture setting.
        recording = drawtest::Recording();
        recording.hasActiveTexture = c.activeTexture;
        Probe both("both", true, true);
        // A new world for each case, so a warning already given by an earlier world does not
        // silence this one.
        zel::World world;
        world.addObject(&both);
        world.setCamera(c.camera ? &camera : nullptr);
        world.setLight(c.light ? &light : nullptr);
        testing::internal::CaptureStderr();
        world.render();
        // Taken after the first frame; the second is rendered only to show that the warning is not
        // repeated.
        const Calls drawn = probeCalls(recording.calls);
        world.render();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(drawn, c.drawn);
        Calls warnings;
        for (const std::string& line : testsupport::logLines(said))
            if (line.find("[World]") != std::string::npos)
                warnings.push_back(line);
        EXPECT_EQ(warnings, c.warning.empty() ? Calls{} : Calls{c.warning});
        const bool shadows = c.camera && c.light && c.activeTexture;
        // The recording now covers two frames, so the checks ask whether a shadow call occurred,
        // not how often.
        EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "activeTexture TEXTURE1") > 0, shadows);
        EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(),
                             "copyTexSubImage2D TEXTURE_2D 0 0 0 0 0 256 256") > 0,
                  shadows);
    }
}

// The states cache keeps a separate 2-D texturing flag for unit 1. With one flag for both units,
// texturing already on in unit 0 would make the switch for unit 1 look unnecessary.
TEST_F(WorldTest, TheSecondTextureUnitKeepsItsOwnTexturingFlagAndEndsSwitchedOff)
{
    zel::World world;
    world.setCamera(&camera);
    world.setLight(&light);
    // A textured mesh drawn before left 2-D texturing on in unit 0.
    zel::StatesCache* cache = zel::StatesCache::getInstance();
    // Set directly in the cache, which stands for the state an earlier textured draw leaves
    // behind.
    cache->texture2D = true;
    world.render();
    // Unit 1's texturing was switched on, whatever unit 0 had ...
    EXPECT_EQ(between("enable TEXTURE_GEN_Q", "texParameteri TEXTURE_2D COMPARE_MODE"),
              (Calls{"bindTexture TEXTURE_2D 1000", "enable TEXTURE_2D"}));
    // ... and off again, so the 2-D drawing after the world is not shadow-mapped.
    EXPECT_EQ(between("disable TEXTURE_GEN_Q", "activeTexture TEXTURE0"), Calls{"disable TEXTURE_2D"});
    // Unit 0 must come out as it went in, while unit 1 ends switched off.
    EXPECT_TRUE(cache->texture2D);
    EXPECT_FALSE(cache->texture2DUnit1);
}

// The copy reads from the framebuffer bound for reading, which need not be the one being drawn to.
// The world has to bind the drawn one for the copy and put the earlier binding back afterwards.
TEST_F(WorldTest, TheDepthIsCopiedFromTheFramebufferBeingDrawn)
{
    // Here samples, drawn and read are what the driver reports; first and again are the calls
    // expected in the first frame and in the next.
    struct Case {
        const char* title;
        int samples;
        int drawn;
        int read;
        Calls first;
        Calls again;
    };
    const Calls copy = {"copyTexSubImage2D TEXTURE_2D 0 0 0 0 0 256 256"};
    // A multisampled framebuffer cannot be copied into a texture directly, so its depth is first
    // blitted into single-sampled framebuffer 50. A depth blit requires NEAREST, and the two
    // rectangles have the same size. Drawing goes back to 1 before the copy reads from 50, and
    // reading ends at 2, where it began.
    const Calls resolve = {"bindFramebuffer READ_FRAMEBUFFER 1", "bindFramebuffer DRAW_FRAMEBUFFER 50",
                           "blitFramebuffer 0 0 256 256 0 0 256 256 DEPTH NEAREST",
                           "bindFramebuffer DRAW_FRAMEBUFFER 1", "bindFramebuffer READ_FRAMEBUFFER 50", copy[0],
                           "bindFramebuffer READ_FRAMEBUFFER 2"};
    // Framebuffer 50 and its depth buffer 60 are made on first need. Later frames reuse them, so
    // the second frame expects the resolve calls alone.
    Calls made = {"genFramebuffers 1",
                  "genRenderbuffers 1",
                  "bindRenderbuffer RENDERBUFFER 60",
                  "renderbufferStorage RENDERBUFFER DEPTH24_STENCIL8 256 256",
                  "bindFramebuffer DRAW_FRAMEBUFFER 50",
                  "framebufferRenderbuffer DRAW_FRAMEBUFFER DEPTH_ATTACHMENT RENDERBUFFER 60"};
    made.insert(made.end(), resolve.begin(), resolve.end());
    // No resolve is needed without multisampling; reading moves from 2 to 1 for the copy and back
    // again.
    const Calls rebound = {"bindFramebuffer READ_FRAMEBUFFER 1", copy[0], "bindFramebuffer READ_FRAMEBUFFER 2"};
    const Case cases[] = {
        {"the window's own framebuffer", 0, 0, 0, copy, copy},
        {"another framebuffer bound for reading", 0, 1, 2, rebound, rebound},
        {"a multisampled framebuffer, resolved first", 1, 1, 2, made, resolve},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        recording = drawtest::Recording();
        // These answers must be in place before the render, since the world's choice of copy
        // depends on them.
        recording.integers[GL_SAMPLE_BUFFERS] = c.samples;
        recording.integers[GL_DRAW_FRAMEBUFFER_BINDING] = c.drawn;
        recording.integers[GL_READ_FRAMEBUFFER_BINDING] = c.read;
        zel::World world;
        world.setCamera(&camera);
        world.setLight(&light);
        world.render();
        // The base states also contain shadeModel SMOOTH, but the search for the end starts after
        // colorMask 0 and so stops at the beginning of pass 2.
        EXPECT_EQ(between("colorMask 0", "shadeModel SMOOTH"),
                  [&] {
                      Calls expected = {"bindTexture TEXTURE_2D 1000"};
                      expected.insert(expected.end(), c.first.begin(), c.first.end());
                      return expected;
                  }());
        recording.calls.clear();
        world.render();
        // In the first frame the earliest bind of texture 1000 belongs to making the map. In this
        // frame it is the one just before the copy, so it can mark the start.
        EXPECT_EQ(between("bindTexture TEXTURE_2D 1000", "shadeModel SMOOTH"), c.again);
    }
}

} // namespace
