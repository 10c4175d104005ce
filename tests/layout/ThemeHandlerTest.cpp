/*
 * Checks how theme rules are recorded through the static ThemeHandler calls and then applied to
 * widgets and text areas. Half of the tests read the recorded entries and layer fields straight
 * from the Theme; the rest apply a theme to a ProbeWidget or TextArea and read the resulting
 * colours, tints, offsets or image requests. The handler, the log level, the widget image source
 * and the request list are shared by the whole process, so the fixture resets them around each
 * test. Within a test a theme has to be defined before its rules, because rules go to the current
 * theme.
 */
#include "layout/ThemeHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "layout/Theme.h"
#include "render/Image.h"
#include "render/ReaderTestSupport.h"
#include "support/LogCapture.h"
#include "widgets/TextArea.h"
#include "widgets/Widget.h"

namespace {

using zel::String;
using zel::Theme;
using zel::ThemeHandler;

// A widget whose styled properties can be read back.
class ProbeWidget : public zel::Widget {
public:
    // Name and size are the parameters because they are what a targeted rule matches on; the
    // remaining base arguments stay fixed.
    ProbeWidget(const char* name, int width, int height)
        : Widget(0, 0, width, height, nullptr, String("label"), 0xFFFFFFFFu, nullptr)
    {
        setName(name);
    }
    // Gives 0 when no colour has been set for this look, so a test that wants to see a colour
    // applied must use a non-zero one.
    std::uint32_t textColor(int look) const { return textColorSet[look] ? textColors[look] : 0; }
    // Has no "set" check, unlike textColor(): an untouched look reads as 0xFFFFFFFF, which the
    // name and size test relies on for its unmatched cases.
    std::uint32_t tint(int look) const { return imageTints[look]; }
};

// Kept behind a function and returned by reference, so the image source, the fixture and the tests
// all work on the same list. recordingSource is installed as a plain function pointer and can't
// carry a list of its own.
std::vector<std::string>& imageRequests()
{
    static std::vector<std::string> requests;
    return requests;
}

// Stands in for image loading: it logs the name asked for and hands out a new image on each call,
// so repeated requests for one name show up as repeated entries.
zel::Image* recordingSource(const String& name)
{
    imageRequests().push_back(name.c_str());
    return new zel::Image(nullptr, 0, 0, 10, 10);
}

class ThemeHandlerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Drops the handler with its themes, so that rules from an earlier test can't match here.
        // The next define call works on a fresh one.
        delete ThemeHandler::getInstance();
        imageRequests().clear();
        // Raised for the tests that count log lines; TearDown puts the level back to 3.
        zel::Log::setDefaultMaxLevel(5);
    }
    void TearDown() override
    {
        // Without this, widgets in later tests would go on asking recordingSource for their
        // images.
        zel::Widget::setImageSource(nullptr);
        delete ThemeHandler::getInstance();
        zel::Log::setDefaultMaxLevel(3);
    }
    // Runs the body with stderr redirected and returns what was logged meanwhile. GoogleTest
    // allows one stderr capture at a time, so calls to this must not be nested.
    static std::vector<std::string> captured(const std::function<void()>& body)
    {
        testing::internal::CaptureStderr();
        body();
        return testsupport::logLines(testing::internal::GetCapturedStderr());
    }
    // Counts lines that contain the text anywhere, not occurrences: a line holding it twice counts
    // once, and a longer theme name starting with the same letters would count too.
    static int count(const std::vector<std::string>& lines, const std::string& text)
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
};

TEST_F(ThemeHandlerTest, DefiningAgainSelectsTheThemeAndAppendsToIt)
{
    const auto lines = captured([] {
        // These three calls come before any theme exists. They must neither crash, log, nor leave
        // anything behind for theme "a" to pick up.
        ThemeHandler::defineWidgetImage("early", "x", 15u);
        ThemeHandler::clearTheme();
        ThemeHandler::defineBackgroundImage("bg", 1);
        ThemeHandler::defineTheme("a");
        ThemeHandler::defineTextColorARGB(0xFF000001u, 15u);
        ThemeHandler::defineTheme("b");
        ThemeHandler::defineTextColorARGB(0xFF000002u, 15u);
        ThemeHandler::defineTheme("a");
        ThemeHandler::defineTextColorARGB(0xFF000003u, 15u);
    });
    EXPECT_EQ(count(lines, "[ThemeHandler] Added theme a"), 1);
    EXPECT_EQ(count(lines, "[ThemeHandler] Added theme b"), 1);
    // Two lines in total shows that selecting "a" again logs nothing, and that the calls made
    // without a theme were silent.
    EXPECT_EQ(lines.size(), 2u);

    Theme* a = ThemeHandler::getTheme("a");
    Theme* b = ThemeHandler::getTheme("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // "a" holds the first and third colours in call order, while the second went to "b", which was
    // current in between.
    ASSERT_EQ(a->widgetEntries.size(), 2u);
    EXPECT_EQ(a->widgetEntries[0].value, 0xFF000001u);
    EXPECT_EQ(a->widgetEntries[1].value, 0xFF000003u);
    ASSERT_EQ(b->widgetEntries.size(), 1u);
    EXPECT_TRUE(a->backgroundName.isEmpty());
    EXPECT_EQ(ThemeHandler::getTheme("A"), nullptr);
    EXPECT_EQ(ThemeHandler::getCurrentTheme(), a);
}

// Nine calls yield twelve widget entries, since the font index, border offset and text offset
// setters each split into two, one per value. The table lists them in call order.
TEST_F(ThemeHandlerTest, SettersAppendOneOrTwoEntriesWithTheirTargetAndProperty)
{
    using W = zel::WidgetThemeEntry;
    ThemeHandler::defineTheme("t");
    ThemeHandler::defineWidgetImage("ok", "img", 12u);
    ThemeHandler::defineWidgetImageColorARGB("ok", 0x11223344u, 1u);
    ThemeHandler::defineWidgetTextColorARGB("ok", 0x55667788u, 2u);
    ThemeHandler::defineWidgetFont("ok", "f", 2);
    ThemeHandler::defineWidgetFontIndex("ok", 1, 3);
    ThemeHandler::defineWidgetTextBorderOffset("ok", 4, 5);
    ThemeHandler::defineWidgetTextOffset("ok", -6, 7);
    ThemeHandler::defineWidgetTextColorARGB(100, 40, 0xFF0000FFu, 15u);
    ThemeHandler::defineFont("g", 2);

    struct Expect {
        // Points to the one flag that should be true in the entry; the loop expects all the others
        // to be false.
        bool W::*flag;
        bool all, byName;
        int width, height;
        std::uint32_t states, value;
        const char* resource;
    };
    const Expect expected[] = {
        {&W::hasImage, false, true, -1, -1, 12u, 0u, "img"},
        {&W::hasImageColor, false, true, -1, -1, 1u, 0x11223344u, ""},
        {&W::hasTextColor, false, true, -1, -1, 2u, 0x55667788u, ""},
        {&W::hasFont, false, true, -1, -1, 0xFFFFFFFFu, 2u, "f"},
        {&W::hasMinFontIndex, false, true, -1, -1, 0xFFFFFFFFu, 1u, ""},
        {&W::hasMaxFontIndex, false, true, -1, -1, 0xFFFFFFFFu, 3u, ""},
        {&W::hasTextBorderOffsetX, false, true, -1, -1, 0xFFFFFFFFu, 4u, ""},
        {&W::hasTextBorderOffsetY, false, true, -1, -1, 0xFFFFFFFFu, 5u, ""},
        {&W::hasTextOffsetX, false, true, -1, -1, 0xFFFFFFFFu, static_cast<std::uint32_t>(-6), ""},
        {&W::hasTextOffsetY, false, true, -1, -1, 0xFFFFFFFFu, 7u, ""},
        {&W::hasTextColor, false, false, 100, 40, 15u, 0xFF0000FFu, ""},
        {&W::hasFont, true, false, -1, -1, 0xFFFFFFFFu, 2u, "g"},
    };
    // Every flag checked on each entry. A flag added to WidgetThemeEntry has to be listed here
    // too, or an entry that sets it by mistake would go unnoticed.
    const bool W::*flags[] = {&W::hasImage,       &W::hasFont,       &W::hasMinFontIndex,   &W::hasMaxFontIndex,
                              &W::hasImageColor,  &W::hasTextColor,  &W::hasTextBorderOffsetX,
                              &W::hasTextBorderOffsetY, &W::hasTextOffsetX, &W::hasTextOffsetY};
    const Theme* theme = ThemeHandler::getTheme("t");
    // Has to be an ASSERT: with fewer entries than expected, the loop below would index past the
    // end.
    ASSERT_EQ(theme->widgetEntries.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const W& e = theme->widgetEntries[i];
        const Expect& x = expected[i];
        EXPECT_EQ(e.appliesToAll, x.all);
        EXPECT_EQ(e.matchByName, x.byName);
        EXPECT_EQ(e.targetName, x.byName ? "ok" : "");
        // -1 in both sizes marks an entry that isn't targeted by size. Only the 100 by 40 rule
        // carries real ones.
        EXPECT_EQ(e.width, x.width);
        EXPECT_EQ(e.height, x.height);
        EXPECT_EQ(e.states, x.states);
        // The value is unsigned, so the text offset of -6 is stored wrapped as 0xFFFFFFFA.
        EXPECT_EQ(e.value, x.value);
        EXPECT_EQ(e.resourceName, x.resource);
        for (const bool W::*flag : flags)
            EXPECT_EQ(e.*flag, flag == x.flag);
    }
    // defineFont is the one call here that feeds both lists: it made the last widget entry above
    // and this one.
    ASSERT_EQ(theme->textAreaEntries.size(), 1u);
    EXPECT_TRUE(theme->textAreaEntries[0].appliesToAll);
    EXPECT_TRUE(theme->textAreaEntries[0].hasFont);
    EXPECT_EQ(theme->textAreaEntries[0].fontName, "g");
    EXPECT_EQ(theme->textAreaEntries[0].value, 2u);
}

// The range is 0 to MAX_FONT_INDEX inclusive at its top end. The four calls outside it, below and
// above, log one line each and append nothing; the last call sits exactly on the limit and is
// kept.
TEST_F(ThemeHandlerTest, FontIndicesNoListCanHoldAreRefusedWithALine)
{
    ThemeHandler::defineTheme("t");
    const auto lines = captured([] {
        ThemeHandler::defineFont("f", -1);
        ThemeHandler::defineWidgetFont("ok", "f", 100000);
        ThemeHandler::defineTextAreaFont("body", "f", -5);
        ThemeHandler::defineWidgetFont(10, 10, "f", ThemeHandler::MAX_FONT_INDEX + 1);
        ThemeHandler::defineTextAreaFont(10, 10, "f", ThemeHandler::MAX_FONT_INDEX);
    });
    EXPECT_EQ(count(lines, "refused"), 4);
    const Theme* theme = ThemeHandler::getTheme("t");
    EXPECT_TRUE(theme->widgetEntries.empty());
    ASSERT_EQ(theme->textAreaEntries.size(), 1u);
    EXPECT_EQ(theme->textAreaEntries[0].value, static_cast<std::uint32_t>(ThemeHandler::MAX_FONT_INDEX));
}

TEST_F(ThemeHandlerTest, ClearDropsWidgetRulesAndLayersButKeepsTextAreaRules)
{
    ThemeHandler::defineTheme("t");
    ThemeHandler::defineBackgroundMenuOverlay("stars", "wide");
    ThemeHandler::defineForegroundImage("frame", 1);
    ThemeHandler::defineTextColorARGB(1u, 15u);
    ThemeHandler::defineTextAreaColorARGB(2u);
    // Empties the theme in place: it stays registered and current, so later rules still land in
    // it.
    ThemeHandler::clearTheme();
    const Theme* theme = ThemeHandler::getTheme("t");
    EXPECT_TRUE(theme->widgetEntries.empty());
    EXPECT_EQ(theme->textAreaEntries.size(), 1u);
    EXPECT_TRUE(theme->backgroundName.isEmpty());
    EXPECT_TRUE(theme->backgroundRasterName.isEmpty());
    EXPECT_FALSE(theme->backgroundIsMenuOverlay);
    EXPECT_TRUE(theme->foregroundName.isEmpty());
    EXPECT_EQ(theme->foregroundImageMode, 0);
    EXPECT_EQ(ThemeHandler::getCurrentTheme(), theme);
}

// Each background call rewrites the whole group of fields, so nothing of the previous kind
// survives. Going from overlay to image drops the raster name and the overlay flag; going back
// returns the image mode from 1 to 0.
TEST_F(ThemeHandlerTest, BackgroundImageAndOverlayReplaceEachOther)
{
    ThemeHandler::defineTheme("t");
    const Theme* theme = ThemeHandler::getTheme("t");
    ThemeHandler::defineBackgroundMenuOverlay("stars", "wide");
    ThemeHandler::defineBackgroundImage("sky", 1);
    EXPECT_EQ(theme->backgroundName, "sky");
    EXPECT_EQ(theme->backgroundImageMode, 1);
    EXPECT_TRUE(theme->backgroundRasterName.isEmpty());
    EXPECT_FALSE(theme->backgroundIsMenuOverlay);
    ThemeHandler::defineBackgroundMenuOverlay("stars", "");
    EXPECT_EQ(theme->backgroundName, "stars");
    EXPECT_EQ(theme->backgroundImageMode, 0);
    EXPECT_TRUE(theme->backgroundIsMenuOverlay);
    // The foreground is its own pair.
    ThemeHandler::defineForegroundMenuOverlay("rain", "r");
    EXPECT_EQ(theme->foregroundRasterName, "r");
    EXPECT_EQ(theme->backgroundName, "stars");
}

// ---- Applying themes ----

TEST_F(ThemeHandlerTest, LaterRulesWinWhateverTheirTarget)
{
    struct Case {
        const char* what;
        bool allFirst;
        // ok's colours for active, inactive, down, over; then another widget's active colour.
        std::uint32_t ok[4];
        std::uint32_t other;
    };
    const std::uint32_t all = 0xFF0000AAu;
    const std::uint32_t own = 0xFF00BB00u;
    const Case cases[] = {
        {"all then name", true, {own, all, all, all}, all},
        {"name then all", false, {all, all, all, all}, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Defining "t" again would append to the existing theme, so each case starts from a new
        // handler to have just its own two rules.
        delete ThemeHandler::getInstance();
        ThemeHandler::defineTheme("t");
        if (c.allFirst)
            ThemeHandler::defineTextColorARGB(all, 15u);
        ThemeHandler::defineWidgetTextColorARGB("ok", own, 1u);
        if (!c.allFirst)
            ThemeHandler::defineTextColorARGB(all, 15u);
        ProbeWidget ok("ok", 50, 20);
        ProbeWidget other("cancel", 50, 20);
        EXPECT_TRUE(ThemeHandler::applyToWidget(ThemeHandler::getTheme("t"), &ok));
        EXPECT_TRUE(ThemeHandler::applyToWidget(ThemeHandler::getTheme("t"), &other));
        for (int look = 0; look < 4; ++look)
            EXPECT_EQ(ok.textColor(look), c.ok[look]) << look;
        EXPECT_EQ(other.textColor(0), c.other);
    }
}

TEST_F(ThemeHandlerTest, NamesMatchExactlyAndSizesToThePixel)
{
    struct Case {
        const char* name;
        int width, height;
        bool matched;
    };
    const Case cases[] = {
        {"other", 100, 40, true},  {"other", 101, 40, false}, {"other", 100, 39, false},
        {"other", 99, 41, false},  {"OK", 10, 10, false},     {"ok", 10, 10, true},
        {"ok ", 10, 10, false},
    };
    ThemeHandler::defineTheme("t");
    ThemeHandler::defineWidgetImageColorARGB("ok", 0xFF111111u, 15u);
    // Both rules use the same colour, as only whether something matched matters here. "other" can
    // match by size alone, and the "ok" cases at 10 by 10 by name alone.
    ThemeHandler::defineWidgetImageColorARGB(100, 40, 0xFF111111u, 15u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.width << "x" << c.height);
        ProbeWidget widget(c.name, c.width, c.height);
        EXPECT_EQ(ThemeHandler::applyToWidget(ThemeHandler::getTheme("t"), &widget), c.matched);
        for (int look = 0; look < 4; ++look)
            EXPECT_EQ(widget.tint(look), c.matched ? 0xFF111111u : 0xFFFFFFFFu);
    }
}

TEST_F(ThemeHandlerTest, TextOffsetsSetBothAxesByNameAndBySize)
{
    ThemeHandler::defineTheme("t");
    ThemeHandler::defineWidgetTextOffset("ok", 5, 7);
    ThemeHandler::defineWidgetTextOffset(80, 30, -3, 9);
    struct Case {
        const char* name;
        int width, height;
        float x, y;
    };
    // The third case fits both rules, and the later one by size wins on both axes. The last fits
    // neither and keeps the 2, 3 set beforehand.
    const Case cases[] = {{"ok", 10, 10, 5, 7}, {"sized", 80, 30, -3, 9}, {"ok", 80, 30, -3, 9}, {"none", 1, 1, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeWidget widget(c.name, c.width, c.height);
        widget.setTextOffset(2, 3);
        ThemeHandler::applyToWidget(ThemeHandler::getTheme("t"), &widget);
        EXPECT_EQ(widget.getTextOffsetX(), c.x);
        EXPECT_EQ(widget.getTextOffsetY(), c.y);
    }
}

TEST_F(ThemeHandlerTest, ImageRulesAskForEveryStateOfTheirMaskAndStatesZeroChangeNothing)
{
    zel::Widget::setImageSource(&recordingSource);
    ThemeHandler::defineTheme("t");
    ThemeHandler::defineWidgetImage("ok", "btn", 0u);
    ProbeWidget widget("ok", 10, 10);
    // A rule with an empty state mask still counts as a match, so the result is true even though
    // no image is requested.
    EXPECT_TRUE(ThemeHandler::applyToWidget(ThemeHandler::getTheme("t"), &widget));
    EXPECT_TRUE(imageRequests().empty());

    ThemeHandler::defineWidgetImage("ok", "btn", 15u);
    ThemeHandler::applyToWidget(ThemeHandler::getTheme("t"), &widget);
    EXPECT_EQ(imageRequests(), std::vector<std::string>(4, "btn"));
    ThemeHandler::defineWidgetImage("ok", "over", 8u);
    imageRequests().clear();
    ThemeHandler::applyToWidget(ThemeHandler::getTheme("t"), &widget);
    // All three rules run again: mask 0 asks for nothing, mask 15 for four images and mask 8 for
    // one more. The "btn" that "over" replaces is still requested first.
    EXPECT_EQ(imageRequests(), (std::vector<std::string>{"btn", "btn", "btn", "btn", "over"}));
}

TEST_F(ThemeHandlerTest, NothingMatchesGivesFalse)
{
    ProbeWidget widget("ok", 10, 10);
    // The cast gives the null a type, so that the call picks the constructor taking a Font
    // pointer.
    zel::TextArea area(static_cast<zel::Font*>(nullptr), String("x"));
    area.setName("body");
    EXPECT_FALSE(ThemeHandler::applyToWidget(nullptr, &widget));
    ThemeHandler::defineTheme("t");
    Theme* theme = ThemeHandler::getTheme("t");
    EXPECT_FALSE(ThemeHandler::applyToWidget(theme, nullptr));
    EXPECT_FALSE(ThemeHandler::applyToTextArea(theme, nullptr));
    ThemeHandler::defineTextAreaColorARGB(0xFF123456u);
    // Only text-area rules: the widget is left alone.
    EXPECT_FALSE(ThemeHandler::applyToWidget(theme, &widget));
    // Now the theme does have a widget rule, but for another name, so the result must still be
    // false and the colour unset.
    ThemeHandler::defineWidgetTextColorARGB("other", 1u, 15u);
    EXPECT_FALSE(ThemeHandler::applyToWidget(theme, &widget));
    EXPECT_EQ(widget.textColor(0), 0u);
}

// The rule for all matches every case, so each call returns true and the colour shows which rule
// came last. "body" at 300 by 40 passes through all three and ends on 3; at 10 by 10 it stops at
// 2; "Body" misses the name but fits the size; 300 by 41 gets only the first.
TEST_F(ThemeHandlerTest, TextAreaRulesMatchByAllNameAndSizeInOrder)
{
    struct Case {
        const char* name;
        int width, height;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"body", 300, 40, 0xFF000003u}, {"body", 10, 10, 0xFF000002u}, {"Body", 300, 40, 0xFF000003u},
        {"x", 300, 41, 0xFF000001u},
    };
    ThemeHandler::defineTheme("t");
    ThemeHandler::defineTextAreaColorARGB(0xFF000001u);
    ThemeHandler::defineTextAreaColorARGB("body", 0xFF000002u);
    ThemeHandler::defineTextAreaColorARGB(300, 40, 0xFF000003u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zel::TextArea area(static_cast<zel::Font*>(nullptr), String("x"));
        area.setName(c.name);
        // Name and size have to be set before the theme is applied, since matching reads them at
        // that moment.
        area.setSize(c.width, c.height);
        EXPECT_TRUE(ThemeHandler::applyToTextArea(ThemeHandler::getTheme("t"), &area));
        EXPECT_EQ(area.getColor(), c.colour);
    }
}

} // namespace
