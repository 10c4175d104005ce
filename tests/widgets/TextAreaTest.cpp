/*
 * Checks how a text area breaks its text into lines, picks a font, places and colours the lines,
 * and draws and logs. Most tests configure an area first, then call internalUpdate() or render()
 * to lay it out, and read back the resulting line objects, current font, log entries or recorded
 * draw calls. Tables of cases carry the expected values, worked out from made-up monospaced fonts
 * so that widths and heights are simple sums. The fixture supplies those fonts in decreasing size,
 * which gives the fallback tests a predictable order. The final test instead loads font files
 * below ZEL_SOURCE_DIR and checks properties of the wrapping rather than fixed lines.
 */
#include "widgets/TextArea.h"

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Math.h"
#include "support/LogCapture.h"
#include "widgets/Font.h"
#include "widgets/FontHandler.h"
#include "widgets/Text.h"
#include "widgets/TextTestSupport.h"

namespace {

using texttest::FontMaker;
using texttest::FontRecipe;
using Lines = std::vector<std::string>;

// Copies the text of each line in layout order, so a whole layout compares with one expected list.
// An area without lines gives an empty list.
Lines lineTexts(const zel::TextArea& area)
{
    Lines texts;
    for (const zel::Text* line : area.getLines())
        texts.push_back(line->getText().getText());
    return texts;
}

// The test text "aaaa bbbb cccc dddd" at width 60 takes 4, 2, 2 and 1 lines in these fonts, so 80,
// 24, 16 and 4 pixels in height. The fallback cases choose their heights between those numbers.
class TextAreaTest : public testing::Test {
protected:
    TextAreaTest()
    {
        // Advances 10, 6, 4 and 2 with line heights 20, 12, 8 and 4: each
        // font fits about twice as much text as the one before.
        fonts = {maker.make(texttest::monospaced(10, 20)), maker.make(texttest::monospaced(6, 12)),
                 maker.make(texttest::monospaced(4, 8)), maker.make(texttest::monospaced(2, 4))};
    }

    // Gives the position in the fixture's list, not the slot the area holds the font in: a case
    // that puts fonts[3] into slot 1 still reports 3.
    int fontIndexOf(const zel::Font* font) const
    {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i] == font)
                return static_cast<int>(i);
        // Also the answer for a null pointer, so an area that ended up without a font fails the
        // comparison instead of crashing.
        return -1;
    }

    FontMaker maker;
    // Ordered from largest to smallest; the expected indices in the fallback table depend on this
    // order. The fixture never deletes these pointers itself.
    std::vector<zel::Font*> fonts;
};

struct WrapCase {
    // A std::string and not a char pointer, because some cases contain zero bytes and have to be
    // built with an explicit length.
    std::string text;
    // Width of the whole area in pixels, borders included. A line may fill it exactly: "abc def"
    // is 7 * 10 = 70 and stays in one piece at 70.
    int width;
    // Taken off on both sides: width 90 with border 10 leaves 70. Width 20 with border 15 leaves
    // -10, and a negative rest switches wrapping off, just as width -1 does.
    int borderX;
    // The space a line is broken at belongs to neither line. Further spaces survive, so a double
    // space can leave a trailing space or an empty line between two words.
    Lines lines;
};

TEST_F(TextAreaTest, WrapsAtSpacesThenBetweenFoldersAndBreaksWordsLongerThanALine)
{
    // Every byte advances 10 pixels, except W, which advances 50.
    FontRecipe recipe = texttest::monospaced(10, 20);
    // The advance has to be changed in the recipe before the font is made from it.
    for (texttest::Glyph& g : recipe.glyphs)
        if (g.id == 'W')
            g.xadvance = 50;
    zel::Font* font = maker.make(recipe);

    const WrapCase cases[] = {
        {"abc def ghi", 70, 0, {"abc def", "ghi"}},
        {"ab cd", 50, 0, {"ab cd"}},
        {"abcdefghij", 70, 0, {"abcdefg", "hij"}},
        {" abcdefghij", 70, 0, {"", "abcdefg", "hij"}},
        {"abc  def", 40, 0, {"abc ", "def"}},
        {"abc  def", 30, 0, {"abc", "", "def"}},
        {"abc  def", 50, 0, {"abc ", "def"}},
        {"abc def ghi", -1, 0, {"abc def ghi"}},
        {"abc def ghi", 20, 15, {"abc def ghi"}},
        {"abc def ghi", 90, 10, {"abc def", "ghi"}},
        {"a\tb\nc", 30, 0, {"a\tb\nc"}},
        {"", 70, 0, {}},
        // A glyph wider than the line stays alone on its own line.
        {"aWb", 30, 0, {"a", "W", "b"}},
        {"WW", 30, 0, {"W", "W"}},
        {" W", 30, 0, {"", "W"}},
        {"W a", 30, 0, {"W", " a"}},
        {"W", 0, 0, {"W"}},
        // A zero byte lasts only until the next byte, but a line set back
        // to its text before that byte gets it again.
        {std::string("abc\0d", 5), 30, 0, {std::string("abc\0", 4), "d"}},
        {std::string("ab\0 cdef", 8), 40, 0, {std::string("ab\0", 3), "cdef"}},
        {std::string("a\0b cd", 6), 30, 0, {"ab", "cd"}},
        // A word wider than the line breaks after its last path separator
        // that fits; a part without one that is wider still is split inside.
        {"/home/pilot/Vorn/Saves/save.vorn", 120, 0, {"/home/pilot/", "Vorn/Saves/", "save.vorn"}},
        {"/a/savegame_v03.kept", 70, 0, {"/a/", "savegam", "e_v03.k", "ept"}},
        {"/a/longfolder/b", 70, 0, {"/a/", "longfol", "der/b"}},
        {"abcdefg/hi", 70, 0, {"abcdefg", "/hi"}},
        {"a/W", 30, 0, {"a/", "W"}},
        {"kept as /home/pilot/Vorn/save.kept", 120, 0, {"kept as", "/home/pilot/", "Vorn/", "save.kept"}},
        {"ab /cd/ef", 60, 0, {"ab", "/cd/ef"}},
        {"C:\\Users\\pilot\\Vorn\\save.vorn", 120, 0, {"C:\\Users\\", "pilot\\Vorn\\", "save.vorn"}},
        {"ab/cd\\efgh", 70, 0, {"ab/cd\\", "efgh"}},
        {std::string("ab/\0cdefg", 9), 50, 0, {"ab/", "cdefg"}},
        // An escape a shown name carries for a character is broken before
        // or after, never inside, and its backslash separates no folders; one
        // wider than the line stays whole on a line of its own.
        {"ab\\u884C\\u58EB", 100, 0, {"ab\\u884C", "\\u58EB"}},
        {"/home/\\u884C\\u58EB/Vorn", 120, 0, {"/home/", "\\u884C\\u58EB", "/Vorn"}},
        {"abcdefg\\x41bc", 90, 0, {"abcdefg", "\\x41bc"}},
        {"a \\U0001F600b", 90, 0, {"a", "\\U0001F600", "b"}},
        {"\\U0001F600ab", 50, 0, {"\\U0001F600", "ab"}},
        {"ab\\u884C", 30, 0, {"ab", "\\u884C"}},
        {"C:\\Users\\x\\y.vorn", 90, 0, {"C:\\Users\\", "x\\y.vorn"}},
    };
    for (const WrapCase& c : cases) {
        zel::TextArea area(font, zel::String(c.text));
        // Height -1 sets no limit, so only the width shapes the result.
        area.setSize(c.width, -1);
        area.setBorderX(c.borderX);
        area.internalUpdate();
        EXPECT_EQ(lineTexts(area), c.lines) << '"' << c.text << "\" in " << c.width;
    }
}

struct FallbackCase {
    const char* title;
    // The stacked lines have to fit into this less the border at top and bottom. A negative rest
    // means no limit: height 30 with border 20 leaves -10, and the first font is taken although
    // its lines need 80.
    int height;
    // Fills the font slots and bounds of an area that already has fonts[0] as its main font and
    // its size set.
    std::function<void(zel::TextArea&, const std::vector<zel::Font*>&)> setUp;
    // Index into the fixture's fonts. When none of the tried fonts fits, the last one found stays
    // in use and its lines overflow.
    int chosen;
    std::size_t lineCount;
    std::vector<std::string> log;
};

TEST_F(TextAreaTest, TakesTheFirstFontThatFitsWithinTheIndexRangeAndPriorities)
{
    using F = std::vector<zel::Font*>;
    // Builds the exact debug entry for an empty slot that the search passed over.
    auto missing = [](int index) {
        return "d  [TextArea] Font with fontIndex=" + std::to_string(index) + " does not exist";
    };
    // A font set with some priority empties the slots above it that were set with a lower one,
    // while slots below it and slots of equal priority stay. The third argument of setFont() is
    // that priority; left out, it ranks above 2 and does not displace 3. An emptied slot is still
    // visited by the search, which is why it shows up in the log.
    const FallbackCase cases[] = {
        {"the main font is too tall, the next fits", 40,
         [](zel::TextArea& a, const F& f) { a.setFont(f[1], 1); a.setFont(f[2], 2); }, 1, 2, {}},
        {"max index 0 keeps the main font overflowing", 40,
         [](zel::TextArea& a, const F& f) { a.setFont(f[1], 1); a.setMaxFontIndex(0); }, 0, 4, {}},
        {"min index 2 never tries the main font", 40,
         [](zel::TextArea& a, const F& f) { a.setFont(f[1], 1); a.setFont(f[2], 2); a.setFont(f[3], 3);
                                            a.setMinFontIndex(2); }, 2, 2, {}},
        {"min index 2 without max tries 2 and 3 only", 2,
         [](zel::TextArea& a, const F& f) { a.setFont(f[1], 1); a.setFont(f[2], 2); a.setFont(f[3], 3);
                                            // Heights are 16 for slot 2 and 4 for slot 3, both
                                            // over the limit of 2, so the search ends on the last
                                            // slot.
                                            a.setMinFontIndex(2); }, 3, 1, {}},
        {"min above max tries only min", 2,
         [](zel::TextArea& a, const F& f) { a.setFont(f[1], 1); a.setFont(f[2], 2); a.setFont(f[3], 3);
                                            a.setMinFontIndex(2); a.setMaxFontIndex(1); }, 2, 2, {}},
        {"a negative bound is switched off", 40,
         [](zel::TextArea& a, const F& f) { a.setFont(f[1], 1); a.setMaxFontIndex(0); a.setMaxFontIndex(-1); },
         1, 2, {}},
        {"an empty slot is logged and passed over", 40,
         [](zel::TextArea& a, const F& f) { a.setFont(f[2], 2); }, 2, 2, {missing(1)}},
        {"a theme's main font empties the layout's fonts", 40,
         [](zel::TextArea& a, const F& f) { a.setFont(f[1], 1, 1); a.setFont(f[2], 2, 1); a.setFont(f[0], 0, 2); },
         0, 4, {missing(1), missing(2)}},
        {"a theme's font at 2 keeps the layout's 1 and empties its 3", 5,
         [](zel::TextArea& a, const F& f) { a.setFont(f[1], 1, 1); a.setFont(f[3], 2, 1); a.setFont(f[3], 3, 1);
                                            // Slots 1 and 2 need 24 and 16 pixels where 5 are
                                            // allowed. Slot 3 would have fitted with 4, but its
                                            // priority 1 is below 2, so it was emptied and slot 2
                                            // remains.
                                            a.setFont(f[2], 2, 2); }, 2, 2, {missing(3)}},
        {"a direct font empties the theme's above it", 3,
         [](zel::TextArea& a, const F& f) { a.setFont(f[2], 2, 2); a.setFont(f[3], 1); }, 3, 1, {missing(2)}},
        {"equal priority stays", 3,
         [](zel::TextArea& a, const F& f) { a.setFont(f[1], 2, 3); a.setFont(f[3], 1); }, 1, 2, {}},
        {"no height limit takes the first font", -1,
         [](zel::TextArea& a, const F& f) { a.setFont(f[1], 1); }, 0, 4, {}},
        {"borders taller than the area take the first font", 30,
         [](zel::TextArea& a, const F& f) { a.setFont(f[1], 1); a.setBorderY(20); }, 0, 4, {}},
    };
    for (const FallbackCase& c : cases) {
        zel::TextArea area(fonts[0], "aaaa bbbb cccc dddd");
        area.setSize(60, c.height);
        c.setUp(area, fonts);
        // Starts after the setup, so the captured entries come from the layout alone.
        testsupport::LogCapture log("TextArea", 5);
        area.internalUpdate();
        EXPECT_EQ(fontIndexOf(area.getCurrentFont()), c.chosen) << c.title;
        EXPECT_EQ(area.getLines().size(), c.lineCount) << c.title;
        EXPECT_EQ(log.lines(), c.log) << c.title;
    }
}

TEST_F(TextAreaTest, EmptyTextHasNoLinesAndTakesTheFirstFont)
{
    zel::TextArea area(fonts[0], "");
    area.setFont(fonts[1], 1);
    area.setMinFontIndex(1);
    // One line of fonts[1] is 12 high and would not fit into 10; without lines there is nothing to
    // overflow.
    area.setSize(100, 10);
    area.internalUpdate();
    EXPECT_TRUE(area.getLines().empty());
    EXPECT_EQ(area.getTextWidth(), 0);
    EXPECT_EQ(area.getCurrentFont(), fonts[1]);
}

struct PlaceCase {
    const char* title;
    const char* text;
    float x, y;
    // Alignment 0 is left, 1 centred, and the other values used here act as right.
    int width, height, borderX, borderY, alignment;
    float offsetX, offsetY;
    // One x and y for each line, top to bottom. The x is the point the line is aligned to, not its
    // left edge: a centred line in a 200 wide area has x 100.
    std::vector<std::pair<float, float>> positions;
};

TEST_F(TextAreaTest, PlacesTheBlockOfLinesAroundTheMiddle)
{
    const PlaceCase cases[] = {
        {"left", "ab", 0, 0, 200, 100, 10, 0, 0, 0, 0, {{10, 39}}},
        {"centred", "ab", 0, 0, 200, 100, 10, 0, 1, 0, 0, {{100, 39}}},
        {"right", "ab", 0, 0, 200, 100, 10, 0, 2, 0, 0, {{190, 39}}},
        {"any other alignment is right", "ab", 0, 0, 200, 100, 10, 0, 7, 0, 0, {{190, 39}}},
        {"a border y shifts by about half", "ab", 0, 0, 200, 100, 10, 10, 0, 0, 0, {{10, 44}}},
        {"odd height truncates", "ab", 0, 0, 200, 101, 0, 0, 0, 0, 0, {{0, 39}}},
        {"position and offset", "ab", 30, 50, 200, 100, 10, 0, 1, 3, 4, {{133, 93}}},
        {"no size: the centre is one above y", "ab", 5, 50, -1, -1, 0, 0, 1, 0, 0, {{5, 39}}},
        {"three lines stack", "aa bb cc", 0, 0, 20, 100, 0, 0, 0, 0, 0, {{0, 19}, {0, 39}, {0, 59}}},
    };
    for (const PlaceCase& c : cases) {
        zel::TextArea area(fonts[0], c.text);
        area.setSize(c.width, c.height);
        area.setBorderX(c.borderX);
        area.setBorderY(c.borderY);
        area.setAlignment(c.alignment);
        area.setPosition(c.x, c.y);
        area.setOffset(c.offsetX, c.offsetY);
        area.internalUpdate();
        std::vector<std::pair<float, float>> positions;
        for (const zel::Text* line : area.getLines()) {
            positions.push_back({line->getX(), line->getY()});
            EXPECT_EQ(line->getAlignment(), c.alignment) << c.title;
        }
        EXPECT_EQ(positions, c.positions) << c.title;
    }
}

TEST_F(TextAreaTest, MovingPlacesAgainOnlyWhenThePositionChanges)
{
    // No alignment is set, and x comes out at 100, the middle of 200: a new area is centred.
    zel::TextArea area(fonts[0], "ab");
    area.setSize(200, 100);
    area.setBorderX(10);
    area.internalUpdate();
    // The pointer is kept through the moves below, which is valid only as long as none of them
    // rebuilds the lines.
    const zel::Text* line = area.getLines().at(0);
    ASSERT_EQ(line->getX(), 100);

    // The alignment acts on the lines where they stand ...
    area.setAlignment(2);
    EXPECT_EQ(line->getAlignment(), 2);
    EXPECT_EQ(line->getX(), 100);
    // ... until a move that really moves places them at the right edge.
    area.setPosition(0, 0);
    area.setOffset(0, 0);
    EXPECT_EQ(line->getX(), 100);
    // Right edge with the new position: 1 + 200 - 10 = 191. The alignment set earlier takes effect
    // on x only here.
    area.setPosition(1, 0);
    EXPECT_EQ(line->getX(), 191);
    // The y was 39 and the offset adds 5.
    area.setOffset(0, 5);
    EXPECT_EQ(line->getY(), 44);
    // Moving never lays the text out again: the same line object stays.
    EXPECT_EQ(area.getLines().at(0), line);
}

struct ColorCase {
    const char* title;
    // Applied after the base colour has been set, so it works on that colour and is not
    // overwritten by it.
    std::function<void(zel::TextArea&)> change;
    std::uint32_t expected;
};

// Two alphas are involved. setColorAlpha() replaces the top byte of the colour itself, while
// setAlpha() fills the top byte of a separate white colour that is multiplied in.
TEST_F(TextAreaTest, LineColourIsTheColourTimesTheAlphaColour)
{
    const std::uint32_t base = 0xFF336699;
    // Both setters take either a fraction or a byte. Fractions are scaled by 255 and cut off: 0.5
    // gives 127.5 and so 0x7F, 0.999 gives 254.7 and so 0xFE. Of the integer 256 only the low byte
    // counts, which is 0.
    const ColorCase cases[] = {
        {"alpha 0.5 is 127", [](zel::TextArea& a) { a.setAlpha(0.5f); },
         zel::Math::multiplyColors(base, 0x7FFFFFFF)},
        {"alpha byte", [](zel::TextArea& a) { a.setAlpha(128); }, zel::Math::multiplyColors(base, 0x80FFFFFF)},
        {"colour alpha 0.999 truncates", [](zel::TextArea& a) { a.setColorAlpha(0.999f); }, 0xFE336699},
        {"colour alpha keeps the low byte", [](zel::TextArea& a) { a.setColorAlpha(256); }, 0x00336699},
        {"rgb keeps alpha", [](zel::TextArea& a) { a.setColorAlpha(0x40); a.setRGB(0xFFABCDEF); }, 0x40ABCDEF},
    };
    for (const ColorCase& c : cases) {
        // Before the first layout: the new lines must get the colour too.
        zel::TextArea early(fonts[0], "ab cd");
        // "ab cd" needs 50 pixels, so 30 forces two lines and shows that the colour reaches more
        // than the first.
        early.setSize(30, -1);
        early.setColor(base);
        c.change(early);
        early.internalUpdate();
        ASSERT_EQ(early.getLines().size(), 2u) << c.title;
        for (const zel::Text* line : early.getLines())
            EXPECT_EQ(line->getColor(), c.expected) << c.title << " before layout";

        // After it: the existing lines are recoloured at once.
        zel::TextArea late(fonts[0], "ab cd");
        late.setSize(30, -1);
        late.internalUpdate();
        late.setColor(base);
        c.change(late);
        for (const zel::Text* line : late.getLines())
            EXPECT_EQ(line->getColor(), c.expected) << c.title << " after layout";
    }
    // Pins one product to a literal, because the expected values above come from multiplyColors()
    // itself: full alpha times 0x7F has to stay 0x7F.
    EXPECT_EQ(zel::Math::multiplyColors(base, 0x7FFFFFFF) >> 24, 0x7Fu);
}

TEST_F(TextAreaTest, NoMainFontDrawsNothingAndLogsOncePerChange)
{
    drawtest::Fakes fakes;
    zel::GLDispatch::install(&texttest::textRecorder());
    // The cast selects the constructor that takes a font object, as an area can also be built from
    // a font name.
    zel::TextArea area(static_cast<zel::Font*>(nullptr), "abc");
    area.setFont(fonts[1], 1);
    // Slot 1 holds a usable font and is the lowest allowed index, yet a missing main font still
    // stops the layout.
    area.setMinFontIndex(1);
    testsupport::LogCapture log("TextArea", 5);
    area.render();
    area.render();
    area.setText("def");
    area.render();
    // Three renders give two warnings: the second one has nothing new to lay out and stays silent,
    // and setText() makes the third try again.
    EXPECT_EQ(log.lines(), (Lines{" w [TextArea] internalUpdate() has no font",
                                  " w [TextArea] internalUpdate() has no font"}));
    EXPECT_TRUE(area.getLines().empty());
    EXPECT_TRUE(drawtest::recording.calls.empty());
}

TEST_F(TextAreaTest, PlacementWithoutAnyFontLaysOutOnceMoreThenGivesUp)
{
    zel::TextArea area(fonts[0], "abc");
    // Excludes the valid main font in slot 0, and slot 1 was never filled, so the search finds
    // nothing.
    area.setMinFontIndex(1);
    testsupport::LogCapture log("TextArea", 5);
    area.internalUpdate();
    area.internalUpdate();
    // The missing slot is reported twice, once for each search, before the warning that ends the
    // attempts. Both updates together produce just these entries.
    EXPECT_EQ(log.lines(), (Lines{"d  [TextArea] Font with fontIndex=1 does not exist",
                                  "d  [TextArea] Font with fontIndex=1 does not exist",
                                  " w [TextArea] Font cannot be loaded"}));
    EXPECT_EQ(area.getCurrentFont(), nullptr);
}

TEST_F(TextAreaTest, RenderLaysOutOnceAndDrawsEveryLine)
{
    drawtest::Fakes fakes;
    zel::GLDispatch::install(&texttest::textRecorder());
    FontMaker::texturesReady(fonts[0]);
    zel::TextArea area(fonts[0], "ab cd");
    area.setSize(30, 100);
    area.setAlignment(0);
    area.render();
    // A copy of the line pointers, so the comparison after the second render shows that the same
    // objects were reused.
    const std::vector<zel::Text*> first = area.getLines();
    area.render();
    EXPECT_EQ(area.getLines(), first);
    // Two lines, drawn in two renders.
    EXPECT_EQ(drawtest::recording.draws.size(), 4u);
    std::vector<std::string> moves;
    for (const std::string& c : drawtest::recording.calls)
        if (c.rfind("translatef", 0) == 0)
            moves.push_back(c);
    // Two lines of 20 in a height of 100 start at 50 - 20 - 1 = 29, and the second is 20 lower.
    // The pair repeats for the second render.
    EXPECT_EQ(moves, (Lines{"translatef 0 29 0", "translatef 0 49 0", "translatef 0 29 0", "translatef 0 49 0"}));
}

// With the program's fonts: each line is as full as the width allows, no
// line is wider than the width, and the lines with the spaces they were
// broken at give back the text. The area found through the registry by name
// lays out like the font object itself.
TEST_F(TextAreaTest, ProgramFontsWrapGreedily)
{
    // Words are separated by single spaces only; the comparison of the rejoined lines relies on
    // that.
    const std::string text =
        "Lieutenant Pierre Dubois of N.3 shot down an Albatros over Verdun on the morning of 12 March 1916, "
        "his fifth victory; the squadron moved to Cachy two days later.";
    const char* names[] = {"DejaVuSans-14", "DejaVuSerif-18", "DejaVuSans-32"};
    const int widths[] = {120, 200, 333, 1000};
    for (const char* name : names) {
        const std::string path = std::string(ZEL_SOURCE_DIR) + "/data/Fonts/" + name + ".fnt";
        zel::Font* font = zel::FontHandler::getFont(zel::String(path));
        ASSERT_TRUE(font->isValid()) << path;
        // Measures with a separate Text object, independent of the area's own line breaking.
        auto widthOf = [font](const std::string& s) { return zel::Text(font, zel::String(s)).getWidth(); };
        for (int width : widths) {
            // Braces are needed: with parentheses C++ would read this as the declaration of a
            // function with two String parameters.
            zel::TextArea area{zel::String(path), zel::String(text)};
            area.setSize(width, -1);
            area.internalUpdate();
            // Compares pointers: the name has to lead to the very font object the registry handed
            // out above.
            EXPECT_EQ(area.getCurrentFont(), font);
            const Lines lines = lineTexts(area);
            ASSERT_FALSE(lines.empty());
            std::string joined;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                // Puts back one space at each break. A word split in the middle would gain a space
                // it never had, hence the check on word widths further down.
                joined += (i ? " " : "") + lines[i];
                // A line without a space offers no place to break at, so its width is not checked.
                const bool oneWord = lines[i].find(' ') == std::string::npos;
                if (!oneWord) {
                    EXPECT_LE(widthOf(lines[i]), width) << name << " " << width << ": " << lines[i];
                }
                if (i + 1 < lines.size()) {
                    // The first word of the next line, or that whole line if it has no space,
                    // since substr() then runs to the end.
                    const std::string next = lines[i + 1].substr(0, lines[i + 1].find(' '));
                    // The greedy rule: had this word still fitted, it would have to stand on the
                    // current line.
                    EXPECT_GT(widthOf(lines[i] + " " + next), width) << name << " " << width << ": " << lines[i];
                }
            }
            if (widthOf(text) <= width) {
                EXPECT_EQ(lines.size(), 1u);
            }
            // Words wider than the line are broken between characters, so
            // only compare where every word fits.
            bool wordsFit = true;
            std::istringstream words(text);
            for (std::string w; words >> w;)
                wordsFit = wordsFit && widthOf(w) <= width;
            if (wordsFit) {
                EXPECT_EQ(joined, text) << name << " " << width;
            }
        }
    }
}

} // namespace
