/*
 * Tests the canvas in two ways: by the exact sequence of OpenGL calls it sends, and by the pixels
 * a real context ends up with. For the first, a test installs a dispatch table whose entries
 * append text to one shared list, clears that list just before the step of interest and compares
 * it afterwards. For the second, the real library stays in place and the frame is read back before
 * the buffers are swapped. Log lines are checked by capturing stderr around a call. The list
 * outlives a test, so the fixture empties it at the start and takes the table out at the end.
 */
#include "render/Canvas.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/Keyboard.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Draw2DObject.h"
#include "render/Draw3DObject.h"
#include "render/GLDispatch.h"
#include "render/Raster.h"
#include "support/Screenshot.h"

namespace {

// Records the OpenGL calls of the canvas as text, one entry per call.
std::vector<std::string> calls;
// Set by vertexPointer and read by the next drawArrays. It points into the caller's array and owns
// nothing, so it is only good while that array lives.
const float* vertices = nullptr;

// Joins the name and its arguments with single spaces. Floats take the stream's default six
// significant digits, so 2 / 1024 is recorded as 0.00195312 and 2 / 600 as 0.00333333; the
// expected strings are written to match.
template <class... Values>
void note(const char* name, Values... values)
{
    std::ostringstream text;
    text << name;
    ((text << ' ' << values), ...);
    calls.push_back(text.str());
}

// Gives lower-case digits without a 0x prefix or leading zeros, the form in which the expected
// lists spell OpenGL constants.
std::string hex(unsigned int value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

// Records what the canvas sends. Entries it does not use go to the real
// library, so the table keeps up as the dispatch layer grows; every test that
// records makes a window first, so a context exists.
zel::GLDispatch makeRecorder()
{
    zel::GLDispatch table = zel::GLDispatch::real();
    // A mode other than GL_PROJECTION is written down as modelview, so the record does not tell a
    // third matrix mode apart.
    table.matrixMode = [](unsigned int mode) {
        note("matrixMode", mode == GL_PROJECTION ? "projection" : "modelview");
    };
    table.loadIdentity = [] { note("loadIdentity"); };
    table.enable = [](unsigned int cap) { note("enable", hex(cap)); };
    table.disable = [](unsigned int cap) { note("disable", hex(cap)); };
    table.blendFunc = [](unsigned int s, unsigned int d) { note("blendFunc", hex(s), hex(d)); };
    // Answers 4096 to whatever is asked, which makes the logged texture size independent of the
    // driver. Only one integer is written, so a query that returns several values would leave the
    // rest unset.
    table.getIntegerv = [](unsigned int name, int* values) {
        note("getIntegerv", hex(name));
        *values = 4096;
    };
    table.scissor = [](int x, int y, int w, int h) { note("scissor", x, y, w, h); };
    table.clear = [](unsigned int mask) { note("clear", hex(mask)); };
    table.scalef = [](float x, float y, float z) { note("scalef", x, y, z); };
    table.translatef = [](float x, float y, float z) { note("translatef", x, y, z); };
    table.rotatef = [](float a, float x, float y, float z) { note("rotatef", a, x, y, z); };
    table.frustum = [](double l, double r, double b, double t, double n, double f) {
        note("frustum", l, r, b, t, n, f);
    };
    table.color4f = [](float r, float g, float b, float a) { note("color4f", r, g, b, a); };
    table.shadeModel = [](unsigned int mode) { note("shadeModel", hex(mode)); };
    table.hint = [](unsigned int target, unsigned int mode) { note("hint", hex(target), hex(mode)); };
    table.texEnvf = [](unsigned int target, unsigned int name, float value) {
        note("texEnvf", hex(target), hex(name), value);
    };
    table.polygonMode = [](unsigned int face, unsigned int mode) { note("polygonMode", hex(face), hex(mode)); };
    table.begin = [](unsigned int primitive) { note("begin", primitive); };
    table.vertex2f = [](float x, float y) { note("vertex2f", x, y); };
    table.end = [] { note("end"); };
    // A filled rectangle goes out as arrays: note its first colour and the
    // bounding box of what is drawn.
    table.colorPointer = [](int, unsigned int, int, const void* pointer) {
        const auto* bytes = static_cast<const unsigned char*>(pointer);
        note("colorPointer", int(bytes[0]), int(bytes[1]), int(bytes[2]), int(bytes[3]));
    };
    // Size, type and stride are ignored: drawArrays reads the array as tightly packed pairs of
    // floats.
    table.vertexPointer = [](int, unsigned int, int, const void* pointer) {
        vertices = static_cast<const float*>(pointer);
    };
    // The box starts inside out, with huge minimums and tiny maximums, so that the first vertex
    // sets all four sides. Recording the box rather than the vertices keeps the tests independent
    // of how a rectangle is split up and in which order its corners are sent.
    table.drawArrays = [](unsigned int mode, int first, int count) {
        float box[4] = {1e9f, 1e9f, -1e9f, -1e9f};
        for (int i = first; i < first + count; ++i) {
            box[0] = std::min(box[0], vertices[2 * i]);
            box[1] = std::min(box[1], vertices[2 * i + 1]);
            box[2] = std::max(box[2], vertices[2 * i]);
            box[3] = std::max(box[3], vertices[2 * i + 1]);
        }
        note("drawArrays", mode, box[0], box[1], box[2], box[3]);
    };
    return table;
}

// Built once and shared by the tests that record. The lambdas capture nothing, which lets them
// convert to the plain function pointers of the table, and is why the record has to live in
// globals.
const zel::GLDispatch recorder = makeRecorder();

// Returns what follows "[tag] " on each captured line that contains it. Other lines are dropped,
// so output under other tags, or a prefix before the tag, does not disturb a comparison.
std::vector<std::string> logMessages(const std::string& captured, const std::string& tag)
{
    std::vector<std::string> messages;
    std::istringstream lines(captured);
    std::string line;
    const std::string marker = "[" + tag + "] ";
    while (std::getline(lines, line)) {
        const std::size_t at = line.find(marker);
        if (at != std::string::npos)
            messages.push_back(line.substr(at + marker.size()));
    }
    return messages;
}

class CanvasTest : public platformtest::XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        zel::Canvas::install();
        // Several tests compare the canvas's log lines, so the level of its tag is set here and
        // not left to a default.
        zel::Log::setTagMaxLevel("Canvas", 5);
        calls.clear();
    }
    void TearDown() override
    {
        // The installed table is global state: left in place, it would carry over into the next
        // test, including those that need real drawing.
        zel::GLDispatch::install(nullptr);
        zel::Platform::destroy();
    }

    // A window whose canvas talks to the recorder.
    void recordGl() { zel::GLDispatch::install(&recorder); }
};

TEST_F(CanvasTest, CreationSetsUpBlendingAndSendsNoProjection)
{
    // Installed before the window is made, because the calls under test are sent while the window
    // constructs its canvas.
    recordGl();
    testing::internal::CaptureStderr();
    zel::Window window(1024, 768, 32, false);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(window.hasVideoMode());
    zel::Canvas* canvas = window.getCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->getWindow(), &window);
    // Both matrices are only reset to identity. No scale or frustum follows, in line with the
    // three mode flags, which are all still false below.
    const std::vector<std::string> expected = {
        "matrixMode projection", "loadIdentity", "matrixMode modelview", "loadIdentity",
        "enable be2",            "blendFunc 302 303", "getIntegerv d33",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(logMessages(said, "Canvas"), std::vector<std::string>{"Maximum texture size: 4096"});
    EXPECT_FALSE(canvas->is2DMode());
    EXPECT_FALSE(canvas->is3DMode());
    EXPECT_FALSE(canvas->isBaseMode());
    EXPECT_FALSE(canvas->isGlobalScaleOn());
    EXPECT_FALSE(canvas->isGlobalOffsetOn());
    EXPECT_FALSE(canvas->isGlobalScissorOn());
}

TEST_F(CanvasTest, TheWindowsLetterboxReachesTheCanvasWithItsLogLines)
{
    zel::Window window(1024, 768, 32, false);
    zel::Canvas* canvas = window.getCanvas();
    ASSERT_NE(canvas, nullptr);
    testing::internal::CaptureStderr();
    // The layout has the window's own size, so the scale is 1 and the offset 0. In each log line
    // the first number is the on flag: scale and offset are switched on, while the scissor is
    // passed its rectangle but stays off, as there are no bars to cut away.
    window.setSimulatedResolution(true, 1024, 768, true);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::vector<std::string> expected = {"setGlobalScale 1 1 1", "setGlobalOffset 1 0 0",
                                               "setGlobalScissor 0 0 0 1024 768"};
    EXPECT_EQ(logMessages(said, "Canvas"), expected);
    EXPECT_TRUE(canvas->isGlobalScaleOn());
    EXPECT_FALSE(canvas->isGlobalScissorOn());
}

struct SetterCase {
    const char* name;
    void (*call)(zel::Canvas&);
    const char* log;
};

TEST_F(CanvasTest, SettersLogTheirArgumentsAndStoreThemUnchecked)
{
    zel::Window window(1024, 600, 32, false);
    zel::Canvas* canvas = window.getCanvas();
    ASSERT_NE(canvas, nullptr);
    // The rows share one canvas and run in order, and the checks after the loop read what the last
    // ones left behind. Values are stored even when the flag is false. The log is expected to
    // write 1e7 with a three-digit exponent, as 1e+007, which differs from what the stream in
    // note() would give.
    const SetterCase cases[] = {
        {"scale", [](zel::Canvas& c) { c.setGlobalScale(true, 0.78125f, 0.78125f); },
         "setGlobalScale 1 0.78125 0.78125"},
        {"offset", [](zel::Canvas& c) { c.setGlobalOffset(true, 112, 0); }, "setGlobalOffset 1 112 0"},
        {"scissor", [](zel::Canvas& c) { c.setGlobalScissor(true, 112, 0, 800, 600); },
         "setGlobalScissor 1 112 0 800 600"},
        {"scale off", [](zel::Canvas& c) { c.setGlobalScale(false, 2, 2); }, "setGlobalScale 0 2 2"},
        {"second scale", [](zel::Canvas& c) { c.setGlobalScale(2.0f, 2.0f); }, "setGlobalScale 1 2 2"},
        {"negative offset", [](zel::Canvas& c) { c.setGlobalOffset(false, -3.5f, 1e7f); },
         "setGlobalOffset 0 -3.5 1e+007"},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        c.call(*canvas);
        EXPECT_EQ(logMessages(testing::internal::GetCapturedStderr(), "Canvas"), std::vector<std::string>{c.log});
    }
    // The second scale leaves the global one as the earlier call set it.
    EXPECT_FALSE(canvas->isGlobalScaleOn());
    EXPECT_FLOAT_EQ(canvas->getGlobalScaleX(), 2.0f);
    // The offset reads back while it is off.
    EXPECT_FALSE(canvas->isGlobalOffsetOn());
    EXPECT_FLOAT_EQ(canvas->getGlobalOffsetX(), -3.5f);
}

TEST_F(CanvasTest, TwoDProjectionAppliesOffsetScaleAndScissorOnce)
{
    recordGl();
    zel::Window window(1024, 600, 32, false);
    zel::Canvas* canvas = window.getCanvas();
    ASSERT_NE(canvas, nullptr);
    canvas->setGlobalScale(true, 0.78125f, 0.78125f);
    canvas->setGlobalOffset(true, 112, 0);
    canvas->setGlobalScissor(true, 112.9f, 0, 800, 600);
    calls.clear();
    canvas->set2DMode(true);
    // Read from the last transform to the first, this turns a simulated pixel into clip space. The
    // point (1024, 768) is scaled by 0.78125 to (800, 600), moved by 112 to (912, 600), and then
    // mapped with 2 / 1024 and 2 / 600 so that window pixel (0, 0) is the top left corner. The
    // offset is sent before the scale, which keeps it in real window pixels. The scissor's 112.9
    // is cut to 112.
    const std::vector<std::string> expected = {
        "disable 4000",         "matrixMode projection", "loadIdentity",        "scalef 1 -1 1",
        "translatef -1 -1 0",   "scalef 0.00195312 0.00333333 1",               "translatef 112 0 0",
        "scalef 0.78125 0.78125 1", "enable c11",        "scissor 112 0 800 600", "matrixMode modelview",
        "disable b71",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(canvas->is2DMode());

    // Already current: nothing is sent; switched off: nothing is sent either.
    calls.clear();
    canvas->set2DMode(true);
    canvas->set2DMode(false);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(canvas->is2DMode());

    // Switched-off parts are left out of the next projection.
    canvas->setGlobalScale(false, 2, 2);
    canvas->setGlobalOffset(false, 5, 5);
    canvas->setGlobalScissor(false, 1, 2, 3, 4);
    calls.clear();
    // The mode was switched off above, so this call sends the projection again with the new
    // settings. The scissor is actively disabled rather than skipped, since the earlier projection
    // had enabled it.
    canvas->set2DMode(true);
    const std::vector<std::string> plain = {
        "disable 4000", "matrixMode projection", "loadIdentity", "scalef 1 -1 1", "translatef -1 -1 0",
        "scalef 0.00195312 0.00333333 1", "disable c11", "matrixMode modelview", "disable b71",
    };
    EXPECT_EQ(calls, plain);
}

struct BorderCase {
    const char* name;
    bool on;
    float x, y, width, height;
    std::vector<std::string> calls;
};

TEST_F(CanvasTest, ClearBordersClearsOnlyTheBars)
{
    recordGl();
    zel::Window window(1024, 768, 32, false);
    zel::Canvas* canvas = window.getCanvas();
    ASSERT_NE(canvas, nullptr);
    // Each bar is cleared by narrowing the scissor to it, and the picture's rectangle is put back
    // afterwards. For the top and bottom row, 48 + 672 = 720 is where the second bar starts, and
    // 768 - 720 = 48 is its height. With fractions the sum is cut only after adding: 64.7 + 894.6
    // = 959.3 gives 959, not 64 + 894 = 958. With bars on both axes the side bars go first, at
    // full height, so the corners are cleared twice.
    const std::vector<BorderCase> cases = {
        {"scissor off", false, 64, 48, 896, 672, {}},
        {"top and bottom", true, 0, 48, 1024, 672,
         {"enable c11", "scissor 0 0 1024 48", "clear 4100", "scissor 0 720 1024 48", "clear 4100",
          "scissor 0 48 1024 672"}},
        {"left and right", true, 64, 0, 896, 768,
         {"enable c11", "scissor 0 0 64 768", "clear 4100", "scissor 960 0 64 768", "clear 4100",
          "scissor 64 0 896 768"}},
        {"fractions truncated", true, 64.7f, 0, 894.6f, 768,
         {"enable c11", "scissor 0 0 64 768", "clear 4100", "scissor 959 0 64 768", "clear 4100",
          "scissor 64 0 894 768"}},
        {"both", true, 8, 4, 1008, 760,
         {"enable c11", "scissor 0 0 8 768", "clear 4100", "scissor 1016 0 8 768", "clear 4100",
          "scissor 8 4 1008 760", "enable c11", "scissor 0 0 1024 4", "clear 4100", "scissor 0 764 1024 4",
          "clear 4100", "scissor 8 4 1008 760"}},
    };
    for (const BorderCase& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->setGlobalScissor(c.on, c.x, c.y, c.width, c.height);
        calls.clear();
        canvas->clearBorders();
        EXPECT_EQ(calls, c.calls);
    }
    // The last case left the scissor on. A full clear has to switch it off first, or it would
    // reach only the picture.
    calls.clear();
    canvas->clear();
    EXPECT_EQ(calls, (std::vector<std::string>{"disable c11", "clear 4100"}));
}

using Pixel = testsupport::ScreenReader::Pixel;

TEST_F(CanvasTest, ClearedFrameReadsBackInItsColourWithAStencilBuffer)
{
    zel::Window window(1024, 768, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    ASSERT_NE(window.getCanvas(), nullptr);
    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_GE(stencil, 8);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 768);

    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    window.getCanvas()->clear();
    // The frame is read before swapBuffers(), because a swap leaves the contents of the back
    // buffer undefined. The expected bytes are the clear colour times 255: 0.2 gives 51, 0.4 gives
    // 102 and 0.6 gives 153.
    const testsupport::ScreenReader screen(1024, 768);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{512, 384}, std::pair{1023, 767}})
        EXPECT_EQ(screen.at(x, y), (Pixel{51, 102, 153})) << x << "," << y;
    window.swapBuffers();
}

// The points sit on both sides of each edge where possible, so that a picture shifted by one pixel
// fails.
struct BarCase {
    int width;
    int height;
    // Pixels from the top left: inside the picture, and in the bars.
    std::vector<std::pair<int, int>> picture;
    std::vector<std::pair<int, int>> bars;
};

// A window size each, so that a loaded machine draws them side by side.
class CanvasLetterboxTest : public CanvasTest, public testing::WithParamInterface<BarCase> {};

TEST_P(CanvasLetterboxTest, BarsSitWhereTheWindowPutsThem)
{
    const Pixel red{255, 0, 0};
    const Pixel black{0, 0, 0};
    const BarCase& c = GetParam();
    zel::Window window(c.width, c.height, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    zel::Canvas* canvas = window.getCanvas();
    ASSERT_NE(canvas, nullptr);
    window.setSimulatedResolution(true, 1024, 768, true);
    // Three colours tell the possible errors apart. Blue left in a bar means clearBorders() missed
    // it, red in a bar means the scissor let the picture through, and black in the picture means a
    // bar is too wide.
    glClearColor(0, 0, 1, 1);
    canvas->clear(); // everything blue first, bars included
    canvas->set2DMode(true); // switches the scissor on
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT); // the picture only
    glClearColor(0, 0, 0, 1);
    canvas->clearBorders();
    const testsupport::ScreenReader screen(c.width, c.height);
    for (const auto& [x, y] : c.picture)
        EXPECT_EQ(screen.at(x, y), red) << "picture " << x << "," << y;
    for (const auto& [x, y] : c.bars)
        EXPECT_EQ(screen.at(x, y), black) << "bar " << x << "," << y;
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    window.swapBuffers();
}

// At 1280 x 1024 the layout grows by 1.25 to 1280 x 960, leaving 64 rows, or 32 for each bar. At
// 1920 x 1080 it is 1440 wide and leaves 240 columns per side. At 1365 x 768 the 341 spare columns
// do not halve evenly; the points ask for 171 black columns on each side, 0 to 170 and 1194 to
// 1364, with the picture between them.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CanvasLetterboxTest,
    testing::Values(
        BarCase{1280, 1024, {{0, 32}, {1279, 991}, {640, 512}}, {{0, 0}, {1279, 31}, {640, 992}, {0, 1023}}},
        BarCase{1920, 1080, {{240, 0}, {1679, 1079}, {960, 540}}, {{0, 0}, {239, 1079}, {1680, 0}, {1919, 540}}},
        BarCase{1365, 768, {{171, 0}, {1193, 767}}, {{170, 0}, {1194, 767}, {1364, 300}}}),
    [](const testing::TestParamInfo<BarCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, hence a plain x
        // between the numbers.
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

} // namespace

namespace {

// Notes its drawing in the call record.
class Marker : public zel::Draw2DObject {
public:
    void render() override { note("render"); }
};

class Marker3D : public zel::Draw3DObject {
public:
    void render() override { note("render"); }
};

// For a 1024 x 768 window with global scale, offset and scissor off. The fill test replaces entry
// 5, the scale per pixel, for its own window height, so the position of that entry matters.
const std::vector<std::string> projection2D = {
    "disable 4000", "matrixMode projection", "loadIdentity", "scalef 1 -1 1", "translatef -1 -1 0",
    "scalef 0.00195312 0.00260417 1", "disable c11", "matrixMode modelview", "disable b71",
};

// The frustum has its bottom at 1 and its top at -1, which flips y once; the scale by -1 after it
// flips y back. The pixel mapping that follows is the same as in the 2-D list.
const std::vector<std::string> projection3D = {
    "disable 4000",  "matrixMode projection", "loadIdentity", "frustum -1 1 1 -1 1 100",
    "scalef 1 -1 1", "translatef -1 -1 0",    "scalef 0.00195312 0.00260417 1", "scalef 0.75 0.75 1",
    "disable c11",   "matrixMode modelview",  "disable b71",
};

// The camera's mirrored perspective for 1024 x 768, then the base state.
const std::vector<std::string> baseState = {
    "matrixMode projection", "loadIdentity", "frustum 0.694089 -0.694089 -0.520567 0.520567 1 5000",
    "matrixMode modelview",  "enable b71",   "shadeModel 1d01",
    "hint c50 1102",         "texEnvf 2300 2200 8448", "enable ba1",
    "polygonMode 408 1b02",
};

// Takes the first list by value, so the shared constant lists stay as they are.
std::vector<std::string> join(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct ModeStep {
    const char* name;
    void (*call)(zel::Canvas&);
    std::vector<std::string> calls;
    // 2-D, 3-D, base after the step.
    bool mode2D, mode3D, modeBase;
};

} // namespace

TEST_F(CanvasTest, AModesStateIsSentOnlyWhenTheModeIsSwitchedOn)
{
    recordGl();
    zel::Window window(1024, 768, 32, false);
    zel::Canvas* canvas = window.getCanvas();
    ASSERT_NE(canvas, nullptr);
    // The steps run on one canvas, and each relies on the mode the step before it left. Switching
    // a mode on replaces the current one, and switching off a mode that is not current changes
    // nothing. Setting the current mode again sends nothing, whereas the reset and reapply calls
    // send the state even then. Reapplying with no mode current sends nothing either, as there is
    // nothing to repeat.
    const std::vector<ModeStep> steps = {
        {"reapply with no mode", [](zel::Canvas& c) { c.reapplyMode(); }, {}, false, false, false},
        {"base on", [](zel::Canvas& c) { c.setBaseMode(true); }, baseState, false, false, true},
        {"base again", [](zel::Canvas& c) { c.setBaseMode(true); }, {}, false, false, true},
        {"reapply base", [](zel::Canvas& c) { c.reapplyMode(); }, baseState, false, false, true},
        {"2-D over base", [](zel::Canvas& c) { c.set2DMode(true); }, projection2D, true, false, false},
        {"3-D over 2-D", [](zel::Canvas& c) { c.set3DMode(true); }, projection3D, false, true, false},
        {"reapply 3-D", [](zel::Canvas& c) { c.reapplyMode(); }, projection3D, false, true, false},
        {"2-D off leaves 3-D", [](zel::Canvas& c) { c.set2DMode(false); }, {}, false, true, false},
        {"3-D off", [](zel::Canvas& c) { c.set3DMode(false); }, {}, false, false, false},
        {"reset", [](zel::Canvas& c) { c.reset(); }, projection2D, true, false, false},
        {"reset again", [](zel::Canvas& c) { c.reset(); }, projection2D, true, false, false},
        {"reset to 3-D", [](zel::Canvas& c) { c.reset3DMode(); }, projection3D, false, true, false},
        {"reset to base", [](zel::Canvas& c) { c.resetBaseMode(); }, baseState, false, false, true},
    };
    for (const ModeStep& step : steps) {
        SCOPED_TRACE(step.name);
        calls.clear();
        step.call(*canvas);
        EXPECT_EQ(calls, step.calls);
        EXPECT_EQ(canvas->is2DMode(), step.mode2D);
        EXPECT_EQ(canvas->is3DMode(), step.mode3D);
        EXPECT_EQ(canvas->isBaseMode(), step.modeBase);
    }
}

TEST_F(CanvasTest, DrawingSendsTheProjectionOnlyForTheFirstObject)
{
    recordGl();
    zel::Window window(1024, 768, 32, false);
    zel::Canvas* canvas = window.getCanvas();
    ASSERT_NE(canvas, nullptr);
    calls.clear();
    // A null object is ignored before a mode is chosen, so no projection is sent and the 2-D flag
    // stays false.
    canvas->drawObject(nullptr);
    canvas->draw3DObject(nullptr);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(canvas->is2DMode());

    Marker marker;
    // These calls come with each object: the identity and the white colour keep one object's
    // transform and tint from leaking into the next.
    const std::vector<std::string> draw = {"loadIdentity", "color4f 1 1 1 1", "render"};
    canvas->drawObject(&marker);
    EXPECT_EQ(calls, join(projection2D, draw));
    calls.clear();
    canvas->drawObject(&marker);
    EXPECT_EQ(calls, draw);

    // A 3-D object goes through the base state and the camera's view matrix.
    Marker3D marker3D;
    calls.clear();
    canvas->draw3DObject(&marker3D);
    // The view is the inverse of the camera's transform, so the parts come in reverse: scale, then
    // the rotations about x, y and z, then the translation. The camera stands at the origin, and
    // its negated zeros print as -0, which the text comparison does not treat as 0.
    const std::vector<std::string> view = {
        "matrixMode modelview", "loadIdentity",       "scalef 1 1 1",       "rotatef -0 1 0 0", "rotatef -0 0 1 0",
        "rotatef -0 0 0 1",     "translatef -0 -0 -0", "color4f 1 1 1 1",   "render",
    };
    EXPECT_EQ(calls, join(baseState, view));
    EXPECT_TRUE(canvas->isBaseMode());
}

// Keeps the calls that start with one of the prefixes, in their recorded order. A call matching
// two prefixes would be kept twice, so the prefixes passed in should not overlap.
std::vector<std::string> only(const std::vector<std::string>& recorded, const std::vector<std::string>& prefixes)
{
    std::vector<std::string> kept;
    for (const std::string& call : recorded)
        for (const std::string& prefix : prefixes)
            if (call.rfind(prefix, 0) == 0)
                kept.push_back(call);
    return kept;
}

struct FillCase {
    const char* name;
    bool opaque;
    std::uint32_t colour;
    const char* blend;
    const char* colourBytes;
};

TEST_F(CanvasTest, FillClearsThenCoversTheWindowWithOneMorePixel)
{
    recordGl();
    zel::Window window(1024, 600, 32, false);
    zel::Canvas* canvas = window.getCanvas();
    ASSERT_NE(canvas, nullptr);
    // Colours are read as alpha, red, green, blue from the top byte down, while the array holds
    // red, green, blue, alpha: 0x80000000 becomes 0 0 0 128. fillOpaque() replaces the alpha with
    // 255 and draws with blending off; fill() keeps even an alpha of 0. The last row returns to an
    // earlier colour after others were drawn, which a stale kept rectangle would fail.
    const std::vector<FillCase> cases = {
        {"half-transparent black", false, 0x80000000u, "enable be2", "colorPointer 0 0 0 128"},
        // The rectangle is kept between fills of one colour: it must draw the same.
        {"the same fill again", false, 0x80000000u, "enable be2", "colorPointer 0 0 0 128"},
        {"opaque forced on transparent red", true, 0x00FF0000u, "disable be2", "colorPointer 255 0 0 255"},
        {"transparent kept by fill", false, 0x0000FF00u, "enable be2", "colorPointer 0 255 0 0"},
        {"back to half-transparent black", false, 0x80000000u, "enable be2", "colorPointer 0 0 0 128"},
    };
    bool first = true;
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        if (c.opaque)
            canvas->fillOpaque(c.colour);
        else
            canvas->fill(c.colour);
        std::vector<std::string> start;
        // No mode is current before the first fill, so it sends the 2-D projection as well; later
        // fills find it in place. Entry 5 becomes 2 / 600 for this window's height.
        if (first) {
            start = projection2D;
            start[5] = "scalef 0.00195312 0.00333333 1";
        }
        start = join(start, {"clear 4100", "loadIdentity", "color4f 1 1 1 1"});
        // Stops the test here if too little was recorded, since the next line takes that many
        // entries from the front of the list.
        ASSERT_GE(calls.size(), start.size());
        EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(start.size())), start);
        EXPECT_EQ(calls.back(), "clear 100");
        // The box ends at 1025 and 601, one pixel beyond the 1024 x 600 window on the right and at
        // the bottom.
        const std::vector<std::string> drawn = {c.blend, c.colourBytes, "drawArrays 5 0 0 1025 601"};
        // What the rectangle does after drawing is its own business.
        std::vector<std::string> seen = only(calls, {"enable be2", "disable be2", "colorPointer", "drawArrays"});
        // Only the tail is cut. The smaller size is used so that a missing call makes the list too
        // short and fails, instead of being padded with empty strings.
        seen.resize(std::min(seen.size(), drawn.size()));
        EXPECT_EQ(seen, drawn);
        first = false;
    }
}

struct AspectCase {
    int width;
    int height;
    int expected;
};

TEST(CanvasAspectRatio, ClosestAspectRatioKeepsTheEarliestOnATie)
{
    // The list of ratios is static and shared by the whole process, so it is emptied before and
    // after. An empty list answers 0, the same value as the index of a first entry.
    zel::Canvas::clearAspectRatios();
    EXPECT_EQ(zel::Canvas::findClosestAspectRatio(1024, 768), 0);
    EXPECT_EQ(zel::Canvas::addAspectRatio(16, 9), 0);
    EXPECT_EQ(zel::Canvas::addAspectRatio(768, 1024), 1);
    EXPECT_EQ(zel::Canvas::addAspectRatio(1024, 768), 2);
    // Orientation does not count: 768 x 1024 and 1024 x 768 are the same ratio, so both match
    // entries 1 and 2 equally and the earlier one wins. A 1280 x 1024 window has 1.25, nearer to
    // 1.333 than to 16 / 9 = 1.778, and so picks 1 as well.
    const AspectCase cases[] = {{1024, 768, 1}, {768, 1024, 1}, {1280, 720, 0},
                                {1280, 1024, 1}, {1920, 1080, 0}, {1000, 1000, 1}};
    for (const AspectCase& c : cases)
        EXPECT_EQ(zel::Canvas::findClosestAspectRatio(c.width, c.height), c.expected) << c.width << "x" << c.height;
    zel::Canvas::clearAspectRatios();
}

// The program asks by its window's size.
TEST_F(CanvasTest, ClosestAspectRatioIsTheWindowsOwn)
{
    zel::Canvas::clearAspectRatios();
    zel::Canvas::addAspectRatio(16, 9);
    zel::Canvas::addAspectRatio(4, 3);
    // An upright window, to show that the overload without arguments also ignores orientation. The
    // match is put at index 1 because 0 would also be the answer for an empty list.
    zel::Window window(768, 1024, 32, false);
    EXPECT_EQ(zel::Canvas::findClosestAspectRatio(), 1);
    zel::Canvas::clearAspectRatios();
}

TEST_F(CanvasTest, FillDrawsThePictureInsideTheLetterboxOf1024x600)
{
    zel::Window window(1024, 600, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    zel::Canvas* canvas = window.getCanvas();
    ASSERT_NE(canvas, nullptr);
    // The height limits the scale: 600 / 768 = 0.78125, less than 1024 / 1024. The picture is then
    // 1024 * 0.78125 = 800 wide, and (1024 - 800) / 2 = 112 columns remain on each side.
    window.setSimulatedResolution(true, 1024, 768, true);
    EXPECT_FLOAT_EQ(canvas->getGlobalScaleX(), 0.78125f);
    EXPECT_FLOAT_EQ(canvas->getGlobalOffsetX(), 112.0f);
    // The same letterbox as a fitting raster of the layout on that screen.
    const zel::Raster raster(1024, 768, 1024, 600, zel::Raster::RASTER_KEEP_ASPECT_RATIO);
    EXPECT_FLOAT_EQ(raster.getScaleX(), canvas->getGlobalScaleX());
    EXPECT_FLOAT_EQ(raster.getOffsetX(), canvas->getGlobalOffsetX());
    EXPECT_FLOAT_EQ(raster.getOffsetY(), canvas->getGlobalOffsetY());
    glClearColor(0, 0, 1, 1);
    canvas->clear();
    // The fill starts with a clear in this colour. Black inside the picture would therefore show
    // that the red rectangle did not cover it, and the bars must stay blue because the scissor
    // holds that clear back. clearBorders() later uses the same black.
    glClearColor(0, 0, 0, 0);
    canvas->fillOpaque(0xFF0000u);
    const Pixel red{255, 0, 0};
    const Pixel blue{0, 0, 255};
    const Pixel black{0, 0, 0};
    {
        const testsupport::ScreenReader screen(1024, 600);
        // Simulated (0, 0) lands on (112, 0) and (1024, 768) on (912, 600).
        // The whole picture: the rectangle is sized in simulated pixels.
        for (const auto& [x, y] : {std::pair{112, 0}, std::pair{911, 599}, std::pair{512, 300}, std::pair{112, 599}})
            EXPECT_EQ(screen.at(x, y), red) << x << "," << y;
        for (const auto& [x, y] : {std::pair{111, 0}, std::pair{912, 599}, std::pair{0, 300}, std::pair{1023, 300}})
            EXPECT_EQ(screen.at(x, y), blue) << x << "," << y;
    }
    canvas->clearBorders();
    const testsupport::ScreenReader screen(1024, 600);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{111, 599}, std::pair{912, 0}, std::pair{1023, 599}})
        EXPECT_EQ(screen.at(x, y), black) << x << "," << y;
    EXPECT_EQ(screen.at(112, 300), red);
    EXPECT_EQ(screen.at(911, 300), red);
    window.swapBuffers();
}

namespace {

using platformtest::xdo;

// The query writes two values, one for front faces and one for back faces, so the array needs both
// places. The front one is enough here, as the base state sets the two together.
GLint polygonMode()
{
    GLint modes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    return modes[0];
}

} // namespace

// Real X input: the left Ctrl key is read only when the base state is sent.
TEST_F(CanvasTest, LeftCtrlHeldWhileTheBaseStateIsSentGivesWireframe)
{
    platformtest::Xvfb::holdInput();
    zel::Window window(1024, 768, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    zel::Canvas* canvas = window.getCanvas();
    ASSERT_NE(canvas, nullptr);
    // The process id keeps the name distinct from windows of other test processes, since the
    // window is looked up by its caption.
    const std::string caption = "VornCanvas" + std::to_string(::getpid());
    window.setCaption(caption.c_str());
    window.swapBuffers();
    const std::string windowId = platformtest::windowNamed(caption);
    ASSERT_FALSE(windowId.empty());
    ASSERT_EQ(xdo("windowfocus --sync " + windowId), 0);
    // Sending a key does not mean the program has received it yet, so this polls, swapping buffers
    // before each look. Without the wait, the base state could be sent while the key still reads
    // as it did before.
    const auto ctrlSeen = [&](bool down) {
        return platformtest::waitUntil([&] {
            window.swapBuffers();
            return zel::Keyboard::isKeyDown(306) == down;
        });
    };

    canvas->resetBaseMode();
    EXPECT_EQ(polygonMode(), GL_FILL);
    ASSERT_EQ(xdo("keydown --window " + windowId + " Control_L"), 0);
    ASSERT_TRUE(ctrlSeen(true));
    canvas->setBaseMode(true); // already current: nothing is sent
    EXPECT_EQ(polygonMode(), GL_FILL);
    canvas->resetBaseMode();
    EXPECT_EQ(polygonMode(), GL_LINE);
    ASSERT_EQ(xdo("keyup --window " + windowId + " Control_L"), 0);
    ASSERT_TRUE(ctrlSeen(false));
    // This also makes the base mode no longer current. Otherwise the setBaseMode(true) below would
    // send nothing, and the wireframe would remain although the key is up.
    canvas->set2DMode(true);
    EXPECT_EQ(polygonMode(), GL_LINE) << "the 2-D projection leaves the polygon mode";
    canvas->setBaseMode(true);
    EXPECT_EQ(polygonMode(), GL_FILL);
}
