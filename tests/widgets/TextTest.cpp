/*
 * Checks how a line of text turns bytes into glyph quads, widths, colours, alignment and timed
 * fades. Most tests install a recording OpenGL table, build a font from a small recipe, render,
 * and compare the recorded calls, vertices and texture coordinates with numbers worked out from
 * the recipe. The last fixture draws through the real table into a window instead and compares
 * screen pixels with the page image. The recorder, the state cache and the fake clock are shared
 * between lines of text, so a test that loops over cases resets what it measures before each one.
 */
#include "widgets/Text.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Canvas.h"
#include "render/Raster.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "widgets/Font.h"
#include "widgets/TextTestSupport.h"

namespace {

using drawtest::recording;
using texttest::FontMaker;
using texttest::FontRecipe;
using texttest::Glyph;
using Calls = std::vector<std::string>;

// Writes a call the way the recorder lists it, name and arguments parted by blanks:
// call("translatef", 3, 4, 0) gives "translatef 3 4 0". It serves where the arguments are computed
// at run time.
template <class... Values>
std::string call(const char* name, Values... values)
{
    std::ostringstream text;
    text << name;
    ((text << ' ' << values), ...);
    return text.str();
}

// Glyphs with distinct offsets and advances, and a description that bends
// the spacing of a few of them.
FontRecipe spacedFont()
{
    FontRecipe recipe;
    // The columns are id, x, y, width and height on the page, x and y offset, and advance. The
    // expected numbers in many tests below derive from these rows, so changing one means working
    // them out again.
    recipe.glyphs = {
        {65, 16, 8, 8, 12, -1, 3, 10},  // A
        {66, 32, 8, 7, 12, 1, 3, 9},    // B
        {105, 48, 8, 3, 12, 0, 3, 4},   // i
        {32, 0, 0, 0, 0, 0, 0, 5},      // blank
        {90, 64, 8, 9, 12, 0, 3, 10},   // Z
        {0, 80, 8, 2, 2, 0, 0, 3},      // the zero byte
        {228, 96, 8, 8, 12, 0, 3, 8},   // a-umlaut in ISO 8859-1
        {68, 112, 8, 8, 12, 0, 3, 9},   // D
    };
    // The general spacing of 1 is added to all glyphs, also to those with a replaced width: the
    // blank counts 4 + 1 and not its own advance of 5. The number in parentheses names a character
    // by its id.
    recipe.description = "charoffset 1\nsinglecharoffset i 2 -3\nwidthofchar Z 0\nwidthofchar (32) 4\n";
    return recipe;
}

class TextTest : public testing::Test {
protected:
    // The members are built before this body runs and destroyed in reverse order, so the maker
    // goes before the clock and the fakes.
    TextTest() { zel::GLDispatch::install(&texttest::textRecorder()); }

    drawtest::Fakes fakes;
    texttest::ScopedClock clock;
    FontMaker maker;
};

// logLines is the number of warnings expected while the line is built, one for each byte without a
// glyph.
struct WidthCase {
    const char* text;
    int width;
    int logLines;
};

TEST_F(TextTest, WidthAddsAdvanceSpacingAndCharacterCorrections)
{
    zel::Font* font = maker.make(spacedFont());
    // Widths add up byte by byte: "A B" is 11 + 5 + 10. The literal with \x01 is split in two
    // because B is a hex digit and would otherwise become part of the escape.
    const WidthCase cases[] = {
        {"", 0, 0},
        {"A", 11, 0},            // advance 10 + spacing 1
        {"AB", 21, 0},
        {"i", 2, 0},             // 4 + 1 - 3
        {" ", 5, 0},             // width override 4 + 1
        {"Z", 1, 0},             // a width of 0 is used as 0
        {"A B", 26, 0},
        {"A\x01" "B", 21, 1},    // a byte without glyph adds nothing
        {"A\xFA", 11, 1},        // past the largest id
        {"\xE4", 9, 0},          // one byte, one id: no multi-byte decoding
        {"\xC3\xA4", 0, 2},      // UTF-8 is two unknown ids
    };
    for (const WidthCase& c : cases) {
        // The capture has to start before the line is built, since the constructor already reports
        // missing glyphs; a new one for each case keeps the counts apart.
        testsupport::LogCapture log("Text", 3);
        zel::Text text(font, c.text);
        EXPECT_EQ(text.getWidth(), c.width) << c.text;
        EXPECT_EQ(text.getText().getText(), std::string(c.text)) << c.text;
        EXPECT_EQ(log.lines().size(), static_cast<std::size_t>(c.logLines)) << c.text;
    }
}

TEST_F(TextTest, MissingGlyphIsLoggedWithItsByteAndKeptInTheText)
{
    zel::Font* font = maker.make(spacedFont());
    testsupport::LogCapture log("Text", 3);
    zel::Text text(font, "A\x01" "B");
    // The message gives the byte's value, then the number of glyphs in the font, 8 in this recipe,
    // then the failed lookup.
    EXPECT_EQ(log.lines(), Calls{" w [Text] Tried to add non-existent char: 1 (ascii-value) of 8 (mapped: -1) in font " +
                                 maker.fileName(0)});
    EXPECT_EQ(text.getText().length(), 3);
}

TEST_F(TextTest, FontThatCouldNotBeReadReportsEveryByte)
{
    testsupport::LogCapture log("Text", 3);
    zel::Font font("/nonexistent/missing.fnt");
    // With no glyphs at all, the warning comes once per byte, not once per font, and the count in
    // it is 0.
    zel::Text text(&font, "AB");
    EXPECT_EQ(text.getWidth(), 0);
    EXPECT_EQ(log.lines(),
              (Calls{" w [Text] Tried to add non-existent char: 65 (ascii-value) of 0 (mapped: -1) in font "
                     "/nonexistent/missing.fnt",
                     " w [Text] Tried to add non-existent char: 66 (ascii-value) of 0 (mapped: -1) in font "
                     "/nonexistent/missing.fnt"}));
}

TEST_F(TextTest, WithoutFontStaysEmptyLogsOnceAndDrawsNothing)
{
    testsupport::LogCapture log("Text", 3);
    // The constructor, addChar() and setText() all meet the missing font, yet together they may
    // log just one line.
    zel::Text text(nullptr, "abc");
    text.addChar('d');
    text.setText("more");
    EXPECT_EQ(text.getWidth(), 0);
    EXPECT_EQ(log.lines(), Calls{" w [Text] addChar() has no font"});
    text.render();
    for (const std::string& c : recording.calls)
        EXPECT_EQ(c.find("draw"), std::string::npos) << c;
}

// A texture larger than its page image (pages are padded to powers of two)
// must not stretch the glyphs: coordinates are the same as for a page that
// fills its texture.
TEST_F(TextTest, GlyphQuadsAreCutByTheTextureSize)
{
    // Padded to powers of two, 100 x 50 and 65 x 33 both become 128 x 64, the size of the first
    // page. A and B reach to x 39 and y 20, so they fit on the smallest page.
    const std::pair<int, int> pageSizes[] = {{128, 64}, {100, 50}, {65, 33}};
    for (const auto& size : pageSizes) {
        // The cache outlives the line, so both it and the recording start afresh for each size.
        recording = drawtest::Recording();
        zel::StatesCache::resetAll();
        FontRecipe recipe = spacedFont();
        recipe.pageSizes = {size};
        zel::Font* font = maker.make(recipe);
        // Pages whose texture is not ready are skipped when drawing, so without this there would
        // be no draw to look at.
        FontMaker::texturesReady(font);
        zel::Text text(font, "AB");
        text.render();

        ASSERT_EQ(recording.draws.size(), 1u) << size.first;
        const drawtest::Recording::Draw& draw = recording.draws[0];
        // Corners run top left, top right, bottom left, bottom right, and two triangles share the
        // middle pair. The second quad repeats the pattern with 4 added.
        EXPECT_EQ(draw.indices, (std::vector<int>{0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7})) << size.first;
        // A starts at its offset of -1 and is 8 wide, so it spans -1 to 7. B starts at A's 11 plus
        // its own offset of 1 and spans 12 to 19. Both run from 3 to 15 down.
        EXPECT_EQ(draw.vertices, (std::vector<float>{-1, 3, 7, 3, -1, 15, 7, 15, 12, 3, 19, 3, 12, 15, 19, 15}))
            << size.first;
        // Across, x is divided by 128; down, y is divided by 64 and taken from 1. A's left edge is
        // 16 / 128 = 0.125, its top 1 - 8 / 64 = 0.875 and its bottom 1 - 20 / 64 = 0.6875.
        EXPECT_EQ(draw.texCoords, (std::vector<float>{0.125f, 0.875f, 0.1875f, 0.875f, 0.125f, 0.6875f, 0.1875f,
                                                       0.6875f, 0.25f, 0.875f, 0.3046875f, 0.875f, 0.25f, 0.6875f,
                                                       0.3046875f, 0.6875f}))
            << size.first;
    }
}

TEST_F(TextTest, RenderSetsStateOnceThroughTheCacheAndDrawsOneCallPerPage)
{
    zel::Font* font = maker.make(spacedFont());
    FontMaker::texturesReady(font, 9);
    zel::Text text(font, "AB");
    text.setPosition(5, 7);
    text.setColor(0x80112233);
    // The cache is told that the colour array is on, so the first render has to switch it off, and
    // that call must appear in the list.
    zel::StatesCache::getInstance()->colorArray = true;

    text.render();
    const Calls first = {"enable BLEND", "blendFunc SRC_ALPHA ONE_MINUS_SRC_ALPHA", "loadIdentity",
                         "color4ub 17 34 51 128", "translatef 5 7 0", "scalef 1 1 1",
                         "enableClientState VERTEX_ARRAY", "enable TEXTURE_2D",
                         "enableClientState TEXTURE_COORD_ARRAY", "disableClientState COLOR_ARRAY",
                         "bindTexture TEXTURE_2D 9", "vertexPointer 2 FLOAT 0", "texCoordPointer 2 FLOAT 0",
                         "drawElements TRIANGLES 12 UNSIGNED_SHORT"};
    EXPECT_EQ(recording.calls, first);

    // Only the recording is cleared, not the cache. The second render therefore leaves out the
    // array and texture switches, while blending, colour and transform are sent again.
    recording = drawtest::Recording();
    text.render();
    const Calls again = {"enable BLEND", "blendFunc SRC_ALPHA ONE_MINUS_SRC_ALPHA", "loadIdentity",
                         "color4ub 17 34 51 128", "translatef 5 7 0", "scalef 1 1 1",
                         "bindTexture TEXTURE_2D 9", "vertexPointer 2 FLOAT 0", "texCoordPointer 2 FLOAT 0",
                         "drawElements TRIANGLES 12 UNSIGNED_SHORT"};
    EXPECT_EQ(recording.calls, again);

    recording = drawtest::Recording();
    zel::Text empty(font, "");
    empty.setPosition(5, 7);
    empty.setColor(0x80112233);
    empty.render();
    // The last four calls bind the page, set the two pointers and draw. A line without glyphs
    // drops those and still sets its colour and position.
    EXPECT_EQ(recording.calls, Calls(again.begin(), again.end() - 4));
}

TEST_F(TextTest, PagesAreDrawnInOrderAndOnlyWhenTheirTextureIsReady)
{
    FontRecipe recipe = spacedFont();
    recipe.pageSizes = {{128, 64}, {64, 64}, {256, 128}};
    // Page 1 gets no glyph of this text, so no bind for it may appear later.
    recipe.glyphs[1].page = 2;  // B
    zel::Font* font = maker.make(recipe);
    // Texture names count up from 4, which makes page 2's name 6.
    FontMaker::texturesReady(font, 4);
    // Page 2's upload failed: a texture name exists but was never filled.
    drawtest::fakeBitmaps[font->getPage(2)].uploaded = 0;

    zel::Text text(font, "ABA");
    text.render();
    ASSERT_EQ(recording.draws.size(), 1u);
    // Twelve indices are two quads, the two letters A; B is left out with its page.
    EXPECT_EQ(recording.draws[0].indices.size(), 12u);

    drawtest::fakeBitmaps[font->getPage(2)].uploaded = 6;
    recording = drawtest::Recording();
    text.render();
    ASSERT_EQ(recording.draws.size(), 2u);
    Calls binds;
    for (const std::string& c : recording.calls)
        if (c.rfind("bindTexture", 0) == 0)
            binds.push_back(c);
    EXPECT_EQ(binds, (Calls{"bindTexture TEXTURE_2D 4", "bindTexture TEXTURE_2D 6"}));
    // B's quad starts its own page's vertices, after A's advance.
    EXPECT_EQ(recording.draws[1].indices, (std::vector<int>{0, 1, 2, 1, 2, 3}));
    // B keeps its place in the line, 11 + 1 = 12, though it is the first quad of its page.
    EXPECT_EQ(recording.draws[1].vertices, (std::vector<float>{12, 3, 19, 3, 12, 15, 19, 15}));
    // This page is 256 x 128, so the same glyph gets other coordinates: its left edge is 32 / 256
    // = 0.125 and its top 1 - 8 / 128 = 0.9375.
    EXPECT_EQ(recording.draws[1].texCoords,
              (std::vector<float>{0.125f, 0.9375f, 0.15234375f, 0.9375f, 0.125f, 0.84375f, 0.15234375f, 0.84375f}));
}

TEST_F(TextTest, CurrentRasterMapsTheLineBeforeItsPosition)
{
    zel::Font* font = maker.make(spacedFont());
    zel::Raster raster(1024, 768, 2048, 1600, 0);
    zel::Canvas::setCurrentRaster(&raster);
    zel::Text text(font, "A");
    text.setPosition(3, 4);
    text.render();
    // The raster is a local, and a failed ASSERT below would leave the test at once, so it is
    // taken out first.
    zel::Canvas::setCurrentRaster(nullptr);
    ASSERT_GE(recording.calls.size(), 7u);
    // The first three calls set blending and load the identity. The raster's shift and scale must
    // come before the line's own translation, so that (3, 4) counts in the raster's units.
    EXPECT_EQ(Calls(recording.calls.begin() + 3, recording.calls.begin() + 7),
              (Calls{call("translatef", raster.toScreenX(0), raster.toScreenY(0), 0),
                     call("scalef", raster.toScreenWidth(1), raster.toScreenHeight(1), 1), "color4ub 255 255 255 255",
                     "translatef 3 4 0"}));
}

TEST_F(TextTest, AlignmentShiftsByTheUnscaledWidth)
{
    zel::Font* font = maker.make(texttest::monospaced(7, 20));
    // The line is 7 wide. Alignment 1 moves it left by half, 7 / 2 = 3 in integers, from 20 to 17;
    // alignment 2 moves it by all 7 to 13, and the value 5 acts like 2.
    const std::pair<int, const char*> cases[] = {
        {0, "translatef 20 9 0"}, {1, "translatef 17 9 0"}, {2, "translatef 13 9 0"}, {5, "translatef 13 9 0"}};
    for (const auto& c : cases) {
        recording = drawtest::Recording();
        zel::Text text(font, "A");
        text.setPosition(20, 9);
        text.setAlignment(c.first);
        text.render();
        ASSERT_GE(recording.calls.size(), 5u);
        EXPECT_EQ(recording.calls[4], c.second) << c.first;
    }
}

struct ColorCase {
    const char* title;
    std::function<void(zel::Text&)> change;
    const char* drawn;
};

TEST_F(TextTest, ColorAndAlphaSetters)
{
    zel::Font* font = maker.make(spacedFont());
    // Alpha is multiplied by 255 and cut to an integer: 0.999 gives 254.7 and so 254, while 1.5
    // gives 382, whose low byte is 126. The top byte passed to setRGB() is ignored.
    const ColorCase cases[] = {
        {"alpha 1.0", [](zel::Text& t) { t.setAlpha(1.0f); }, "color4ub 16 32 48 255"},
        {"alpha 0.999 truncates", [](zel::Text& t) { t.setAlpha(0.999f); }, "color4ub 16 32 48 254"},
        {"alpha 1.5 keeps the low byte of 382", [](zel::Text& t) { t.setAlpha(1.5f); }, "color4ub 16 32 48 126"},
        {"alpha byte 256 is 0", [](zel::Text& t) { t.setAlphaByte(256); }, "color4ub 16 32 48 0"},
        {"alpha byte 128", [](zel::Text& t) { t.setAlphaByte(128); }, "color4ub 16 32 48 128"},
        {"rgb keeps alpha", [](zel::Text& t) { t.setAlphaByte(64); t.setRGB(0x77ABCDEF); },
         "color4ub 171 205 239 64"},
    };
    for (const ColorCase& c : cases) {
        recording = drawtest::Recording();
        zel::Text text(font, "A");
        // The starting alpha of 192 appears in none of the expected calls, so a setter that does
        // nothing is noticed.
        text.setColor(0xC0102030);
        c.change(text);
        text.render();
        ASSERT_GE(recording.calls.size(), 4u);
        EXPECT_EQ(recording.calls[3], c.drawn) << c.title;
    }
}

// One step of a cross-fade: the clock is set, then something is done.
struct FadeStep {
    std::uint32_t milliseconds;  // since the line was made
    enum Action { Wait, Render, FadeToB, FadeToC, FadeToD, SetText } action;
    int alpha;                   // drawn alpha after a render, -1 otherwise
    const char* shown;           // the line's text afterwards
    bool fading;                 // isFading afterwards
};

// colorAlpha is the alpha of the line's own colour, which the fade scales down and which returns
// in full when the fade is over.
struct FadeCase {
    const char* title;
    std::uint32_t colorAlpha;
    std::vector<FadeStep> steps;
};

TEST_F(TextTest, CrossFadeFollowsTheClock)
{
    zel::Font* font = maker.make(spacedFont());
    using S = FadeStep;
    // A fade of 1 s spends 500 ms going out and 500 coming in. At 250 ms half is left, 127 of 255;
    // at 875 ms it is back to three quarters, 191. A new target at 400 ms restarts the count, so
    // 50 ms later 0.9 of 255 gives 229, where the unchanged target is down to 0.1 and 25. The text
    // changes in a second-half render only if an earlier render fell in the first half.
    const FadeCase cases[] = {
        {"out, switch, in, done", 255,
         {{0, S::FadeToB, -1, "A", true},
          {250, S::Render, 127, "A", true},
          {750, S::Render, 127, "B", true},
          {875, S::Render, 191, "B", true},
          {1001, S::Render, 255, "B", false}}},
        {"the fade factor scales the colour's alpha", 128,
         {{0, S::FadeToB, -1, "A", true}, {250, S::Render, 63, "A", true}}},
        {"no render in the first half keeps the old text", 255,
         {{0, S::FadeToB, -1, "A", true},
          {750, S::Render, 127, "A", true},
          {1200, S::Render, 255, "A", false}}},
        {"the same target again does not restart", 255,
         {{0, S::FadeToB, -1, "A", true},
          {400, S::FadeToB, -1, "A", true},
          {450, S::Render, 25, "A", true}}},
        {"another target restarts from the text shown", 255,
         {{0, S::FadeToB, -1, "A", true},
          {400, S::FadeToC, -1, "A", true},
          {450, S::Render, 229, "A", true}}},
        {"setText ends the fade at once", 200,
         {{0, S::FadeToB, -1, "A", true},
          {250, S::SetText, -1, "D", false},
          {300, S::Render, 200, "D", false}}},
        {"the text already shown is no fade", 255,
         {{0, S::SetText, -1, "D", false}, {5, S::FadeToD, -1, "D", false}, {10, S::Render, 255, "D", false}}},
        {"isFading ends a fade at its duration", 255,
         {{0, S::FadeToB, -1, "A", true},
          {250, S::Render, 127, "A", true},
          {750, S::Render, 127, "B", true},
          {1000, S::Wait, -1, "B", false}}},
    };
    for (const FadeCase& c : cases) {
        // The clock is shared by all cases, so it is set back for each. Steps are offsets from
        // this non-zero start.
        texttest::ticks = 5000;
        zel::Text text(font, "A");
        text.setColor((c.colorAlpha << 24) | 0xFFFFFF);
        for (const FadeStep& step : c.steps) {
            texttest::ticks = 5000 + step.milliseconds;
            // Cleared for each step, so that index 3 is the colour sent by this step's render and
            // not by an earlier one.
            recording = drawtest::Recording();
            switch (step.action) {
            case S::Render: text.render(); break;
            case S::FadeToB: text.fadeToText("B", 1.0f); break;
            case S::FadeToC: text.fadeToText("C", 1.0f); break;
            case S::FadeToD: text.fadeToText("D", 1.0f); break;
            case S::SetText: text.setText("D"); break;
            case S::Wait: break;
            }
            if (step.alpha >= 0) {
                ASSERT_GE(recording.calls.size(), 4u) << c.title;
                EXPECT_EQ(recording.calls[3], "color4ub 255 255 255 " + std::to_string(step.alpha))
                    << c.title << " at " << step.milliseconds;
            }
            EXPECT_EQ(text.getText().getText(), step.shown) << c.title << " at " << step.milliseconds;
            // This query can itself end a fade whose time is up, which the Wait step relies on, as
            // it renders nothing.
            EXPECT_EQ(text.isFading(), step.fading) << c.title << " at " << step.milliseconds;
        }
    }
}

TEST_F(TextTest, ZeroByteLastsUntilTheNextByteButItsGlyphStays)
{
    zel::Font* font = maker.make(spacedFont());
    FontMaker::texturesReady(font);
    zel::Text text(font, "");
    for (unsigned char c : {'A', 'B', '\0', 'D'})
        text.addChar(c);
    EXPECT_EQ(text.getText().getText(), "ABD");
    // A, B, the zero byte and D, each with the spacing of 1 added. The zero byte has left the text
    // by now, but its advance of 3 still counts.
    EXPECT_EQ(text.getWidth(), 11 + 10 + 4 + 10);
    text.render();
    ASSERT_EQ(recording.draws.size(), 1u);
    // Four quads of six indices each, so the zero byte's quad is among them.
    EXPECT_EQ(recording.draws[0].indices.size(), 24u);
}

// The program's own fonts and a font spread over small pages: every quad
// maps back onto exactly the rectangle of a glyph record of its page.
TEST_F(TextTest, RealFontsMapEveryQuadOntoItsGlyph)
{
    const std::string fonts[] = {std::string(ZEL_SOURCE_DIR) + "/data/Fonts/DejaVuSans-14.fnt",
                                 std::string(ZEL_SOURCE_DIR) + "/data/Fonts/DejaVuSerif-32.fnt",
                                 std::string(ZEL_FONT_FIXTURES) + "/multipage/Sans-24.fnt"};
    std::string all;
    // The control ranges 0 to 31 and 127 to 159 are left out, as a font need not have glyphs for
    // them.
    for (int c = 32; c < 256; ++c)
        if (c < 127 || c >= 160)
            all.push_back(static_cast<char>(c));

    for (const std::string& name : fonts) {
        zel::Font font{zel::String(name)};
        ASSERT_TRUE(font.isValid()) << name;
        // The mark is set for the render and put back to 0 straight after it.
        for (int p = 0; p < font.getPageCount(); ++p)
            font.getPage(static_cast<unsigned>(p))->queued = 1;
        FontMaker::texturesReady(&font, 100);

        using Rect = std::tuple<int, int, int, int>;
        // A multiset per page, because several characters may share one rectangle and each still
        // has to bring its own quad.
        std::vector<std::multiset<Rect>> expected(static_cast<std::size_t>(font.getPageCount()));
        int advance = 0;
        for (char c : all) {
            // A plain char may be signed, so bytes from 160 up would turn negative without the
            // cast.
            ASSERT_GE(font.getCharIndex(static_cast<unsigned char>(c)), 0) << name << " " << int(c);
            const zel::FontChar& r = font.getChar(font.getCharIndex(static_cast<unsigned char>(c)));
            expected[r.page].insert({r.x, r.y, r.width, r.height});
            advance += r.xadvance;
        }

        recording = drawtest::Recording();
        zel::Text text(&font, zel::String(all));
        text.render();
        for (int p = 0; p < font.getPageCount(); ++p)
            font.getPage(static_cast<unsigned>(p))->queued = 0;

        // This sum holds for fonts whose descriptions correct no single character; such a
        // correction would have to be added here.
        EXPECT_EQ(text.getWidth(), advance + font.getCharOffset() * static_cast<int>(all.size())) << name;
        std::size_t draw = 0;
        for (int p = 0; p < font.getPageCount(); ++p) {
            // A page without glyphs makes no draw call, so the draw index moves on only for pages
            // that are used. The check after the loop then rules out surplus draws.
            if (expected[p].empty())
                continue;
            ASSERT_LT(draw, recording.draws.size()) << name;
            const drawtest::Recording::Draw& d = recording.draws[draw++];
            zel::Bitmap* page = font.getPage(static_cast<unsigned>(p));
            const float tw = static_cast<float>(page->getTextureWidth());
            const float th = static_cast<float>(page->getTextureHeight());
            std::multiset<Rect> found;
            // Eight floats make a quad: the first pair is the top left corner, the last pair the
            // bottom right. Adding 0.5 before the cut rounds to the nearest texel, since a
            // division and multiplication in float may land just below the whole number.
            for (std::size_t q = 0; q + 8 <= d.texCoords.size(); q += 8) {
                const int x = static_cast<int>(d.texCoords[q] * tw + 0.5f);
                const int y = static_cast<int>((1.0f - d.texCoords[q + 1]) * th + 0.5f);
                const int right = static_cast<int>(d.texCoords[q + 6] * tw + 0.5f);
                const int bottom = static_cast<int>((1.0f - d.texCoords[q + 7]) * th + 0.5f);
                // The edge must lie within the image itself, not merely within the larger texture
                // around it.
                EXPECT_LE(right, page->getWidth()) << name;
                EXPECT_LE(bottom, page->getHeight()) << name;
                found.insert({x, y, right - x, bottom - y});
            }
            EXPECT_EQ(found, expected[p]) << name << " page " << p;
        }
        EXPECT_EQ(draw, recording.draws.size()) << name;
    }
}

// Real draws under Xvfb through the real OpenGL table. The page image is
// 100 x 50, so its texture is 128 x 64 with the image in one corner; each
// texel's colour says where it is, so a glyph cut from the wrong place shows.
class TextScreenTest : public platformtest::XvfbTest {
protected:
    using Pixel = testsupport::ScreenReader::Pixel;

    void SetUp() override
    {
        XvfbTest::SetUp();
        zel::Canvas::install();
        zel::StatesCache::resetAll();
    }
    void TearDown() override
    {
        // The font uses the page that the loader handed out and the fixture owns, so the font goes
        // first.
        font.reset();
        page.reset();
        zel::StatesCache::resetAll();
        zel::Platform::destroy();
    }

    // With x below 100 and y below 50 the values stay under 200 and fit a byte without repeating.
    // The constant blue tells even texel (0, 0) from the black background.
    static Pixel texel(int x, int y) { return {2 * x, 4 * y, 128}; }

    testsupport::ScratchFolder folder;
    std::unique_ptr<zel::Bitmap> page;
    std::unique_ptr<zel::Font> font;
};

TEST_F(TextScreenTest, GlyphsOfAPageSmallerThanItsTextureShowTheirOwnTexels)
{
    rendertest::Bytes pixels;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            // Full alpha lets blending pass the colour through unchanged, so the pixels can be
            // compared exactly.
            const Pixel p = texel(x, y);
            pixels.insert(pixels.end(), {static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
                                         static_cast<unsigned char>(p.b), 255});
        }
    testsupport::writeFile(folder / "page0", rendertest::pngFile(100, 50, 4, pixels));
    FontRecipe recipe;
    recipe.pageSizes = {{100, 50}};
    // Both glyphs lie inside the 100 x 50 image. B has offsets of 2 and 4, so that a mix-up of the
    // two would show on the screen.
    recipe.glyphs = {{65, 20, 10, 16, 8, 0, 0, 16}, {66, 70, 30, 12, 16, 2, 4, 14}};
    const std::string text = texttest::encodeFont(recipe);
    testsupport::writeFile(folder / "screen.fnt", rendertest::Bytes(text.begin(), text.end()));
    // The fixture keeps the page and the font gets the bare pointer; one owner is enough because
    // the recipe has a single page. The lambda holds the fixture's address, so the default loader
    // is put back as soon as the font is built.
    zel::Font::setPageLoader([this](const zel::String& path) -> zel::Bitmap* {
        page.reset(new zel::Bitmap(path, 1));
        return page.get();
    });
    font.reset(new zel::Font(zel::String(folder / "screen.fnt")));
    zel::Font::setPageLoader(zel::Font::defaultPageLoader());
    ASSERT_TRUE(font->isValid());
    ASSERT_EQ(page->getTextureWidth(), 128);

    zel::Window window(1024, 768, 32, false);
    ASSERT_TRUE(window.hasVideoMode());
    window.getCanvas()->set2DMode(true);
    glClearColor(0, 0, 0, 1);
    window.getCanvas()->clear();

    zel::Text line(font.get(), "AB");
    line.setPosition(200, 100);
    line.render();

    const testsupport::ScreenReader screen(1024, 768);
    // Glyphs are drawn one texel to one pixel with y growing downwards. ASSERT stops at the first
    // wrong pixel instead of reporting hundreds.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(screen.at(200 + x, 100 + y), texel(20 + x, 10 + y)) << "A " << x << "," << y;
    // B follows A's advance of 16, shifted by its own offsets.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(screen.at(218 + x, 104 + y), texel(70 + x, 30 + y)) << "B " << x << "," << y;
    // One pixel left of B, which begins at 200 + 16 + 2 = 218, and one pixel below A, whose last
    // row is 107: both must still be background, so neither quad is too large.
    EXPECT_EQ(screen.at(217, 110), (Pixel{0, 0, 0}));
    EXPECT_EQ(screen.at(200, 108), (Pixel{0, 0, 0}));
}

} // namespace
