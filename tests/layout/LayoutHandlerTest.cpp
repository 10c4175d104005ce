/*
 * Drives the layout registry through its static functions and checks what ends up in the layouts,
 * in the widgets and text areas made from them, and in the log. Definitions arrive in two ways:
 * define calls that write through a current layout and separate widget and text area cursors, or
 * an image whose coloured boxes are matched with the pick colours of an index file. The registry
 * is one shared instance, so the fixtures delete it before and after each test. Placement is
 * checked first as plain arithmetic and then through real widgets on a letterboxed screen.
 */
#include "layout/LayoutHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "layout/Layout.h"
#include "layout/LayoutElement.h"
#include "layout/TextAreaDefinition.h"
#include "layout/WidgetDefinition.h"
#include "render/Bitmap.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "widgets/AdBanner.h"
#include "widgets/InputTestSupport.h"
#include "widgets/TextArea.h"
#include "widgets/TextInput.h"
#include "widgets/Widget.h"

namespace {

using zel::LayoutHandler;
using zel::String;

// Turns the font list into standard strings, so that a whole list can be compared with an expected
// one in a single check.
std::vector<std::string> fonts(const std::vector<String>& list)
{
    std::vector<std::string> out;
    for (const String& s : list)
        out.push_back(s.c_str());
    return out;
}

// Looks for the text anywhere in a line, so expectations can leave out whatever else the line
// holds.
bool hasLine(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Counts lines and not occurrences: a line that holds the text twice counts once.
int countLines(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

// Each test starts from an empty registry.
class LayoutHandlerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Deleting the instance drops its layouts and cursors. The static functions work again
        // right afterwards on a new registry, so no test has to create one.
        delete LayoutHandler::getInstance();
        // Raised so that the messages the tests look for are written; TearDown() puts the level
        // back to 3.
        zel::Log::setDefaultMaxLevel(5);
    }
    void TearDown() override
    {
        delete LayoutHandler::getInstance();
        zel::Log::setDefaultMaxLevel(3);
    }
    // Runs the body with standard error captured and gives the log lines it wrote. gtest allows
    // one such capture at a time, so the body must not start another.
    static std::vector<std::string> captured(const std::function<void()>& body)
    {
        testing::internal::CaptureStderr();
        body();
        return testsupport::logLines(testing::internal::GetCapturedStderr());
    }
};

// Five define calls come before any layout exists, but only defineWidget() reports it. The
// position, text area and font calls pass silently.
TEST_F(LayoutHandlerTest, WidgetBeforeAnyLayoutLogsOnceAndChangesNothing)
{
    const auto lines = captured([] {
        LayoutHandler::defineWidget("a", 1);
        LayoutHandler::defineWidgetPosition(5, 6);
        LayoutHandler::defineTextArea("t");
        LayoutHandler::defineTextAreaPosition(1, 2);
        LayoutHandler::defineFont("f", 0);
    });
    EXPECT_EQ(countLines(lines, "[LayoutHandler] defineWidget() without layout"), 1);
    EXPECT_EQ(lines.size(), 1u);
    // A layout created afterwards has to be empty, which shows that nothing of the earlier calls
    // was kept for later.
    LayoutHandler::defineLayout("L");
    EXPECT_EQ(LayoutHandler::findWidgetDefinition("a"), nullptr);
    EXPECT_EQ(LayoutHandler::findTextAreaDefinition("t"), nullptr);
    EXPECT_TRUE(LayoutHandler::getLayout("L")->font.isEmpty());
}

// Selecting a layout changes where new definitions and lookups go, but not where the two cursors
// point. The position and text set after selecting L2 therefore land in L1, while defineFont()
// follows the current layout and lands in L2.
TEST_F(LayoutHandlerTest, CursorsStayOnTheirDefinitionsWhenAnotherLayoutIsSelected)
{
    LayoutHandler::defineLayout("L1");
    LayoutHandler::defineWidget("a", 1);
    LayoutHandler::defineTextArea("t");
    LayoutHandler::defineLayout("L2");
    LayoutHandler::defineWidgetPosition(5, 6);
    LayoutHandler::defineTextAreaText("moved");
    LayoutHandler::defineFont("f2", 0);

    zel::Layout* l1 = LayoutHandler::getLayout("L1");
    zel::Layout* l2 = LayoutHandler::getLayout("L2");
    ASSERT_NE(l1, nullptr);
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(l1->widgetDefinitions.at("a")->x, 5);
    EXPECT_EQ(l1->widgetDefinitions.at("a")->y, 6);
    EXPECT_EQ(l1->textAreaDefinitions.at("t")->text, "moved");
    EXPECT_TRUE(l2->widgetDefinitions.empty());
    EXPECT_EQ(l2->font, "f2");
    EXPECT_TRUE(l1->font.isEmpty());
    // Lookups go through the current layout, not the cursors.
    EXPECT_EQ(LayoutHandler::findWidgetDefinition("a"), nullptr);

    // A text-area selection leaves the widget cursor alone and the other way round.
    LayoutHandler::defineTextArea("u");
    // Sent after text area "u" was selected: the width 7 reaches widget "a" in L1 through the
    // widget cursor, and "u" keeps its -1.
    LayoutHandler::defineWidgetSize(7, 8);
    EXPECT_EQ(l1->widgetDefinitions.at("a")->width, 7);
    EXPECT_EQ(l2->textAreaDefinitions.at("u")->width, -1);
}

// Defining a widget under an existing name reuses its object: the pointer w stays good throughout,
// the kind changes from 1 to 2, and position, image and text survive.
TEST_F(LayoutHandlerTest, NewDefinitionsCarryTheirDefaultsAndRedefiningKeepsFields)
{
    LayoutHandler::defineLayout("L");
    LayoutHandler::defineWidget("w", 1);
    const zel::WidgetDefinition* w = LayoutHandler::findWidgetDefinition("w");
    ASSERT_NE(w, nullptr);
    // A size of -1 stands for "not given", and the text area factory relies on it further down.
    EXPECT_EQ(w->width, -1);
    EXPECT_EQ(w->height, -1);
    EXPECT_EQ(w->alignment, 1);
    EXPECT_EQ(w->scrollInTime, 1.0f);
    EXPECT_EQ(w->scrollOutTime, 1.0f);
    EXPECT_EQ(w->textColor, 0xFFFFFFFFu);

    LayoutHandler::defineWidgetPosition(3, 4);
    LayoutHandler::defineWidgetImage("img", 15);
    LayoutHandler::defineWidgetText("hello");
    LayoutHandler::defineWidget("w", 2);
    EXPECT_EQ(w->kind, 2);
    EXPECT_EQ(w->x, 3);
    EXPECT_EQ(w->activeImage, "img");
    EXPECT_EQ(w->text, "hello");

    LayoutHandler::defineTextArea("t");
    const zel::TextAreaDefinition* t = LayoutHandler::findTextAreaDefinition("t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, -1);
    EXPECT_EQ(t->height, -1);
    EXPECT_EQ(t->alignment, 1);
    EXPECT_EQ(LayoutHandler::getLayout("never"), nullptr);
    // Asked a second time because a lookup that created the missing entry would give null only
    // once.
    EXPECT_EQ(LayoutHandler::getLayout("never"), nullptr);
}

// Each bit of the mask selects one state: 1 active, 2 inactive, 4 pressed, 8 over. The mask 12 is
// 4 + 8 and so fills pressed and over, and 15 fills all four.
TEST_F(LayoutHandlerTest, ImageMaskFillsOnlyItsStates)
{
    struct Case {
        int mask;
        const char *active, *inactive, *pressed, *over;
    };
    const Case cases[] = {
        {15, "x", "x", "x", "x"}, {8, "", "", "", "x"}, {1, "x", "", "", ""},
        {2, "", "x", "", ""},     {4, "", "", "x", ""}, {12, "", "", "x", "x"},
    };
    LayoutHandler::defineLayout("L");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Every mask gets a widget of its own, so no image of an earlier case is left in the
        // states that should stay empty.
        LayoutHandler::defineWidget(String("w") + c.mask, 1);
        LayoutHandler::defineWidgetImage("x", c.mask);
        const zel::WidgetDefinition* w = LayoutHandler::findWidgetDefinition(String("w") + c.mask);
        EXPECT_EQ(w->activeImage, c.active);
        EXPECT_EQ(w->inactiveImage, c.inactive);
        EXPECT_EQ(w->pressedImage, c.pressed);
        EXPECT_EQ(w->overImage, c.over);
    }
}

// Index 0 sets the main font, and index n from 1 on sets entry n - 1 of the further fonts, with
// "0" filling the gaps. "F" at 3 in an empty list gives "0", "0", "F"; "G" at 1 then replaces the
// first "0" and leaves the length alone. A negative index or one above the maximum is refused and
// changes nothing. Layout, widget and text area follow the same rule.
TEST_F(LayoutHandlerTest, FontRuleFillsGapsAndRefusesIndicesItCannotHold)
{
    struct Step {
        const char* font;
        int index;
        const char* main;
        std::vector<std::string> further;
        bool refused;
    };
    const Step steps[] = {
        {"F", 3, "", {"0", "0", "F"}, false},
        {"M", 0, "M", {"0", "0", "F"}, false},
        {"G", 1, "M", {"G", "0", "F"}, false},
        {"N", -1, "M", {"G", "0", "F"}, true},
        {"H", 2000000000, "M", {"G", "0", "F"}, true},
        {"H", LayoutHandler::MAX_FONT_INDEX + 1, "M", {"G", "0", "F"}, true},
    };
    // The layout and both cursors are selected once, and the steps build on each other: each row
    // expects the state left by all rows before it.
    LayoutHandler::defineLayout("L");
    LayoutHandler::defineWidget("w", 1);
    LayoutHandler::defineTextArea("t");
    zel::Layout* layout = LayoutHandler::getLayout("L");
    zel::WidgetDefinition* w = LayoutHandler::findWidgetDefinition("w");
    zel::TextAreaDefinition* t = LayoutHandler::findTextAreaDefinition("t");
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.font << " at " << s.index);
        const auto lines = captured([&] {
            LayoutHandler::defineFont(s.font, s.index);
            LayoutHandler::defineWidgetFont(s.font, s.index);
            LayoutHandler::defineTextAreaFont(s.font, s.index);
        });
        // One refusal is logged by each of the three setters.
        EXPECT_EQ(countLines(lines, "refused"), s.refused ? 3 : 0);
        for (auto* target : {&layout->font, &w->font, &t->font})
            EXPECT_EQ(*target, s.main);
        EXPECT_EQ(fonts(layout->fonts), s.further);
        EXPECT_EQ(fonts(w->fonts), s.further);
        EXPECT_EQ(fonts(t->fonts), s.further);
    }
    // The largest accepted index still fits.
    LayoutHandler::defineFont("last", LayoutHandler::MAX_FONT_INDEX);
    // The size equals the index and not one more, because index 0 is the main font and takes no
    // entry in this list.
    EXPECT_EQ(layout->fonts.size(), static_cast<std::size_t>(LayoutHandler::MAX_FONT_INDEX));
    EXPECT_EQ(layout->fonts.back(), "last");
}

// ---- Placement of widgets and text areas made from definitions ----

class LayoutFactoryTest : public inputtest::ScreenTest {
protected:
    // The screen of the base class is set up first and taken down last, so the registry is gone
    // before the screen is.
    void SetUp() override
    {
        ScreenTest::SetUp();
        delete LayoutHandler::getInstance();
    }
    void TearDown() override
    {
        delete LayoutHandler::getInstance();
        ScreenTest::TearDown();
    }
};

// On a 1024 x 768 screen, with and without letterbox bars.
TEST(LayoutPlacement, AnchorsAndLetterboxPlaceElementsExactly)
{
    using L = LayoutHandler;
    // The offsets are the widths of the letterbox bars. Expected places are floats because
    // centring can give halves.
    struct Case {
        const char* what;
        std::uint32_t origin, handle;
        int x, y, width, height;
        float offsetX, offsetY;
        float expectedX, expectedY;
    };
    // An origin anchor picks the screen edge or middle to measure from, and a handle anchor picks
    // the point of the element that is placed there. Right by right at 10 with width 200 gives
    // 1024 - 10 - 200 = 814, and a bar of 128 moves it outward to 942. Vertical centring with
    // height 41 at 10 gives 384 + 10 - 20.5 = 373.5. Without an origin anchor the bars are left
    // out. If left and right are both set, left wins, and a size of -1 enters the sum as it is,
    // giving 1025.
    const Case cases[] = {
        {"no anchors", 0, 0, 100, 50, 30, 20, 0, 0, 100, 50},
        {"no anchors ignore the letterbox", 0, 0, 100, 50, 30, 20, 128, 64, 100, 50},
        {"right by right", L::RIGHT, L::RIGHT, 10, 0, 200, 10, 0, 0, 814, 0},
        {"center by center", L::CENTER, L::CENTER, 0, 0, 100, 40, 0, 0, 462, 364},
        {"hcenter by hcenter", L::HCENTER, L::HCENTER, 0, 0, 100, 40, 0, 0, 462, 0},
        {"bottom by top", L::BOTTOM, L::TOP, 0, 20, 10, 40, 0, 0, 0, 748},
        {"bottom by bottom", L::BOTTOM, L::BOTTOM, 0, 20, 10, 40, 0, 0, 0, 708},
        {"vcenter by vcenter", L::VCENTER, L::VCENTER, 0, 10, 10, 41, 0, 0, 0, 373.5f},
        {"left with letterbox", L::LEFT, 0, 0, 0, 10, 10, 128, 0, -128, 0},
        {"right with letterbox", L::RIGHT, L::RIGHT, 10, 0, 200, 10, 128, 0, 942, 0},
        {"top and bottom bars", L::TOP | L::LEFT, 0, 5, 5, 10, 10, 0, 40, 5, -35},
        {"bottom with bars", L::BOTTOM, L::BOTTOM, 0, 0, 10, 40, 0, 40, 0, 768},
        {"left wins over right", L::LEFT | L::RIGHT, 0, 7, 0, 10, 10, 0, 0, 7, 0},
        {"left handle wins over right", 0, L::LEFT | L::RIGHT, 7, 0, 10, 10, 0, 0, 7, 0},
        {"size -1 used as it is", L::RIGHT, L::RIGHT, 0, 0, -1, -1, 0, 0, 1025, 0},
        {"odd width gives a half", L::CENTER, L::CENTER, 0, 0, 101, 11, 0, 0, 461.5f, 378.5f},
        {"negative placement", 0, L::CENTER, 0, 0, 3, 3, 0, 0, -1.5f, -1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float x = 0;
        float y = 0;
        // The last two arguments are references that receive the place.
        L::placeOnScreen(c.origin, c.handle, c.x, c.y, c.width, c.height, 1024, 768, c.offsetX, c.offsetY, x, y);
        EXPECT_FLOAT_EQ(x, c.expectedX);
        EXPECT_FLOAT_EQ(y, c.expectedY);
    }
}

TEST_F(LayoutFactoryTest, SimulatedResolutionGivesTheSizeAndTheBarsItPlacesBy)
{
    using L = LayoutHandler;
    // The origin works on the simulated width of 768 and not on the window's 1024: right by right
    // gives 768 - 10 - 200 + 128 = 686. Centring width 101 gives 333.5, cut to 333, and centring
    // width 3 about 0 gives -1.5, cut to -1.
    struct Case {
        std::uint32_t origin, handle;
        int x, width;
        int expectedX;
    };
    // 768 x 768 letterboxed into 1024 x 768: bars of 128 pixels left and right.
    // A widget's place in whole pixels truncates toward zero.
    const Case cases[] = {{L::LEFT, 0, 0, 10, -128},
                          {L::RIGHT, L::RIGHT, 10, 200, 686},
                          {L::CENTER, L::CENTER, 0, 100, 334},
                          {0, 0, 25, 10, 25},
                          {L::CENTER, L::CENTER, 0, 101, 333},
                          {0, L::CENTER, 0, 3, -1}};
    window->setSimulatedResolution(true, 768, 768, true);
    // (1024 - 768) / 2 gives the bar of 128. The places expected below depend on it, so the test
    // stops here if it differs.
    ASSERT_EQ(window->getWindowCanvas()->getGlobalOffsetX(), 128.0f);
    L::defineLayout("L");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin << "/" << c.handle);
        // The same widget is redefined on each pass and keeps its old fields, so every field that
        // matters for placement is set again.
        L::defineWidget("w", 1);
        L::defineWidgetPosition(c.x, 0);
        L::defineWidgetSize(c.width, 10);
        L::defineWidgetOrigin(c.origin);
        L::defineWidgetHandle(c.handle);
        // The caller owns the widget the factory makes.
        std::unique_ptr<zel::Widget> widget(L::createWidgetFromLayout("w", L::getLayout("L")));
        EXPECT_EQ(widget->getX(), c.expectedX);
    }
    // Switches the simulation off and clears the canvas offset in a second step, so that no bars
    // stay behind on the window.
    window->setSimulatedResolution(false, 0, 0, false);
    window->getWindowCanvas()->setGlobalOffset(false, 0, 0);
}

// Kind 2 makes a text input and kind 3 an ad banner. The other numbers tried, 7 among them, still
// make a widget that is neither of the two.
TEST_F(LayoutFactoryTest, KindChoosesTheObjectAndUnknownNamesGiveNull)
{
    LayoutHandler::defineLayout("L");
    for (int kind : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(kind);
        LayoutHandler::defineWidget("w", kind);
        std::unique_ptr<zel::Widget> widget(LayoutHandler::createWidgetFromLayout("w", LayoutHandler::getLayout("L")));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(dynamic_cast<zel::TextInput*>(widget.get()) != nullptr, kind == 2);
        EXPECT_EQ(dynamic_cast<zel::AdBanner*>(widget.get()) != nullptr, kind == 3);
    }
    // A missing layout and a missing name both give null.
    EXPECT_EQ(LayoutHandler::createWidgetFromLayout("w", nullptr), nullptr);
    EXPECT_EQ(LayoutHandler::createWidgetFromLayout("missing", LayoutHandler::getLayout("L")), nullptr);
}

TEST_F(LayoutFactoryTest, WidgetGetsTransitionAndAlignmentOfItsDefinition)
{
    LayoutHandler::defineLayout("L");
    LayoutHandler::defineWidget("w", 1);
    LayoutHandler::defineWidgetTransition("MenuMain");
    LayoutHandler::defineWidgetAlignment(2);
    // Defined after the settings of "w" and given none of its own, so it shows the defaults: no
    // transition and alignment 1.
    LayoutHandler::defineWidget("plain", 1);
    zel::Layout* layout = LayoutHandler::getLayout("L");
    std::unique_ptr<zel::Widget> widget(LayoutHandler::createWidgetFromLayout("w", layout));
    std::unique_ptr<zel::Widget> plain(LayoutHandler::createWidgetFromLayout("plain", layout));
    EXPECT_EQ(widget->getTransition(), "MenuMain");
    EXPECT_EQ(widget->getTextAlignment(), 2);
    EXPECT_EQ(plain->getTransition(), "");
    EXPECT_EQ(plain->getTextAlignment(), 1);
    // The factory reads the layout and changes nothing in it.
    EXPECT_EQ(layout->widgetDefinitions.size(), 2u);
}

// A width or height of -1 counts as not given, and then neither is set: 300 x -1 leaves the area
// at -1 x -1. Zero is a given value, so 0 x 0 is set.
TEST_F(LayoutFactoryTest, TextAreaFactorySetsSizeOnlyWhenBothAreGivenAndReportsUnknownNames)
{
    struct Case {
        int width, height;
        int expectedWidth, expectedHeight;
    };
    const Case cases[] = {{-1, -1, -1, -1}, {300, -1, -1, -1}, {-1, 40, -1, -1}, {300, 40, 300, 40}, {0, 0, 0, 0}};
    LayoutHandler::defineLayout("L");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // Redefines the same text area on each pass; the size call then replaces both values of
        // the pass before.
        LayoutHandler::defineTextArea("t");
        LayoutHandler::defineTextAreaSize(c.width, c.height);
        LayoutHandler::defineTextAreaAlignment(0);
        std::unique_ptr<zel::TextArea> area(LayoutHandler::createTextAreaFromLayout("t", LayoutHandler::getLayout("L")));
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->getWidth(), c.expectedWidth);
        EXPECT_EQ(area->getHeight(), c.expectedHeight);
        EXPECT_EQ(area->getAlignment(), 0);
        EXPECT_EQ(area->getColor(), 0xFFFFFFFFu);
    }
    // This fixture does not raise the log level itself, so it is raised here for the two calls and
    // lowered again after them.
    zel::Log::setDefaultMaxLevel(5);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LayoutHandler::createTextAreaFromLayout("nope", LayoutHandler::getLayout("L")), nullptr);
    EXPECT_EQ(LayoutHandler::createTextAreaFromLayout("nope", nullptr), nullptr);
    const auto lines = testsupport::logLines(testing::internal::GetCapturedStderr());
    zel::Log::setDefaultMaxLevel(3);
    EXPECT_EQ(countLines(lines, "[LayoutHandler] createTextAreaFromLayout received unknown identifier nope"), 1);
    // Two calls, one line: the unknown name is reported, while the null layout gives null
    // silently.
    EXPECT_EQ(lines.size(), 1u);
}

// ---- Layout images with their index files ----

// A layout image painted by the test: a background of alpha 0 with
// rectangles of given colours, written as PNG beside its index file.
struct Box {
    int x0, y0, x1, y1; // inclusive
    // Alpha in the top byte, then red, green and blue: 0x800000FF is half-transparent blue.
    std::uint32_t argb;
};

class LayoutImageTest : public LayoutHandlerTest {
protected:
    // Paints the boxes in order, so a later one covers an earlier one, writes the image and its
    // index file and returns the path of the image. An empty index text writes no index file,
    // which is how the test for a missing index gets its case.
    std::string paint(const std::string& name, int width, int height, const std::vector<Box>& boxes,
                      const std::string& index)
    {
        // All bytes start at zero, so every pixel outside the boxes has alpha 0 and matches no
        // pick colour, not even black.
        rendertest::Bytes pixels(static_cast<std::size_t>(width) * height * 4, 0);
        for (const Box& b : boxes)
            for (int y = b.y0; y <= b.y1; ++y)
                for (int x = b.x0; x <= b.x1; ++x) {
                    // Pixels lie row by row with four bytes each. The bytes are stored as red,
                    // green, blue, alpha, so the alpha from the top of the value goes last.
                    unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                    p[0] = static_cast<unsigned char>(b.argb >> 16);
                    p[1] = static_cast<unsigned char>(b.argb >> 8);
                    p[2] = static_cast<unsigned char>(b.argb);
                    p[3] = static_cast<unsigned char>(b.argb >> 24);
                }
        const std::string image = folder / (name + ".png");
        testsupport::writeFile(image, rendertest::pngFile(width, height, 4, pixels));
        if (!index.empty()) {
            // The index name is cut at the first point of the given name, while the image gets its
            // extension added: "many.layout.png" gives the image "many.layout.png.png" and the
            // index "many.idx".
            const std::string indexName = folder / (name.substr(0, name.find('.')) + ".idx");
            testsupport::writeFile(indexName, rendertest::Bytes(index.begin(), index.end()));
        }
        return image;
    }
    std::vector<std::string> load(const std::string& image)
    {
        return captured([&] { LayoutHandler::loadLayout(image.c_str(), 1); });
    }
    // A loaded layout is registered under the path of its image up to the point, folder included,
    // so tests need this name to select it.
    std::string layoutName(const std::string& name) const { return folder / name; }

    testsupport::ScratchFolder folder;
};

// The box covers columns 10 to 109 and rows 20 to 69, thus 100 x 50 pixels at (10, 20) of a 512 x
// 384 image. A resolution line scales it by resolution over image size: 1000 / 512 is 1.953, so x
// becomes 19.53, cut to 19, and the width 195.3 becomes 195. With several such lines the last one
// counts for all elements, including those listed before it.
TEST_F(LayoutImageTest, BoxesBecomeDefinitionsScaledByTheLastResolution)
{
    struct Case {
        const char* what;
        std::string index;
        int x, y, width, height;
        std::vector<std::string> logged;
    };
    const std::string element = "widget = ok\npickcolor = #ff0000\n";
    const Case cases[] = {
        {"no resolution", element, 10, 20, 100, 50, {}},
        {"resolution doubles", "resolution = 1024 768\n" + element, 20, 40, 200, 100,
         {"Resolution: 1024x768", "Scale: 2x2"}},
        {"last resolution counts, also for earlier elements", element + "resolution = 1024 768\nresolution = 256 192\n",
         5, 10, 50, 25, {"Scale: 0.5x0.5"}},
        {"uneven scale truncates", "resolution = 1000 700\n" + element, 19, 36, 195, 91, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh registry for each case, since all of them load a layout of the same name.
        delete LayoutHandler::getInstance();
        const std::string image = paint("screen", 512, 384, {{10, 20, 109, 69, 0xFFFF0000u}}, c.index);
        const auto lines = load(image);
        LayoutHandler::defineLayout(layoutName("screen").c_str());
        const zel::WidgetDefinition* w = LayoutHandler::findWidgetDefinition("ok");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->x, c.x);
        EXPECT_EQ(w->y, c.y);
        EXPECT_EQ(w->width, c.width);
        EXPECT_EQ(w->height, c.height);
        EXPECT_EQ(w->kind, 0);
        for (const std::string& text : c.logged)
            EXPECT_TRUE(hasLine(lines, "[LayoutHandler] " + text)) << text;
    }
}

// The index mixes spellings on purpose: "PickColor" works like "pickcolor", and the blanks around
// the equals sign may be missing. Two elements may share a colour and then get the same box.
// "ghost" names a colour that is not in the image and "hidden" one whose pixels all have alpha 0;
// both are reported and not defined.
TEST_F(LayoutImageTest, ElementsShareOnePassAndReportWhatIsMissing)
{
    const std::string index = "# painted by hand\n"
                              "\n"
                              "widget = a\npickcolor = #00FF00\n"
                              "textarea = b\nPickColor = #0000ff\n"
                              "widget = twin\npickcolor=#00ff00\n"
                              "widget = ghost\npickcolor = #123456\n"
                              "widget = hidden\npickcolor = #ff00ff\n"
                              "foo = 1\n";
    const std::string image = paint("many.layout.png", 64, 48,
                                    {{1, 2, 3, 4, 0xFF00FF00u},
                                     {30, 40, 31, 41, 0xFF00FF00u},
                                     {10, 10, 19, 14, 0x800000FFu},
                                     {50, 5, 55, 9, 0x00FF00FFu}},
                                    index);
    const auto lines = load(image);
    EXPECT_TRUE(hasLine(lines, "[LayoutHandler] Unknown line foo = 1"));
    const std::string name = layoutName("many");
    EXPECT_TRUE(hasLine(lines, "layout=" + name + " element=ghost defined, but not found in layout image"));
    EXPECT_TRUE(hasLine(lines, "layout=" + name + " element=hidden defined, but not found in layout image"));

    LayoutHandler::defineLayout(name.c_str());
    for (const char* id : {"a", "twin"}) {
        SCOPED_TRACE(id);
        const zel::WidgetDefinition* w = LayoutHandler::findWidgetDefinition(id);
        ASSERT_NE(w, nullptr);
        // Pixels of one colour need not touch: the box spans them all.
        EXPECT_EQ(w->x, 1);
        EXPECT_EQ(w->y, 2);
        // Green runs from column 1 to 31 and from row 2 to 41 over both rectangles, which gives 31
        // x 40.
        EXPECT_EQ(w->width, 31);
        EXPECT_EQ(w->height, 40);
    }
    const zel::TextAreaDefinition* b = LayoutHandler::findTextAreaDefinition("b");
    // Half-transparent pixels count: only alpha 0 excludes a pixel.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->x, 10);
    EXPECT_EQ(b->width, 10);
    EXPECT_EQ(b->height, 5);
    EXPECT_EQ(LayoutHandler::findWidgetDefinition("ghost"), nullptr);
    EXPECT_EQ(LayoutHandler::findWidgetDefinition("hidden"), nullptr);
}

// Rows of runs of every length, colours from a small palette (some pixels
// clear), against boxes taken pixel by pixel.
TEST_F(LayoutImageTest, TheScanGivesTheBoxesAPixelByPixelPassGives)
{
    // The fifth colour is red with alpha 0 and must not count as red; the sixth is green with a
    // partial alpha and must count as green.
    const std::uint32_t palette[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u, 0x00FF0000u, 0x7F00FF00u};
    const int width = 37;
    const int height = 23;
    for (int components : {4, 3}) {
        SCOPED_TRACE(components);
        std::vector<std::uint32_t> argb;
        // A fixed start value gives the same picture on every run, so a failure can be repeated.
        std::uint32_t seed = 12345;
        while (argb.size() < static_cast<std::size_t>(width) * height) {
            seed = seed * 1103515245u + 12345u;
            // A picture with three components stores no alpha, so its pixels are all made opaque
            // here. The clear red of the palette then counts as red.
            const std::uint32_t colour = palette[(seed >> 16) % 6] | (components == 3 ? 0xFF000000u : 0u);
            // Runs are 1 to 9 pixels long and pass over row ends, since the picture is filled as
            // one long sequence. Runs that touch or cross the edge of a row are thus covered too.
            const std::size_t run = 1 + (seed >> 8) % 9;
            argb.insert(argb.end(), run, colour);
        }
        // The last run may reach past the picture and is cut off.
        argb.resize(static_cast<std::size_t>(width) * height);
        rendertest::Bytes pixels;
        for (std::uint32_t p : argb) {
            const unsigned char bytes[4] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                            static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 24)};
            // Copies the first three or all four bytes, so the alpha at the end is dropped for
            // pictures without it.
            pixels.insert(pixels.end(), bytes, bytes + components);
        }
        const std::string image = folder / ("runs" + std::to_string(components) + ".png");
        testsupport::writeFile(image, rendertest::pngFile(width, height, components, pixels));
        zel::Bitmap bitmap(zel::String(image), 1);

        std::vector<zel::LayoutElement> elements;
        // 0x123456 is not in the palette and has to stay unfound, and green appears twice so that
        // two elements share one box.
        for (std::uint32_t colour : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0x808080u, 0x123456u, 0x00FF00u}) {
            zel::LayoutElement e;
            e.red = static_cast<int>(colour >> 16);
            e.green = static_cast<int>((colour >> 8) & 0xFF);
            e.blue = static_cast<int>(colour & 0xFF);
            elements.push_back(e);
        }
        // Copied before the scan, so both lists start with the same colours and nothing found.
        std::vector<zel::LayoutElement> expected = elements;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = argb[static_cast<std::size_t>(y) * width + x];
                for (zel::LayoutElement& e : expected) {
                    if ((p >> 24) == 0 || (p & 0xFFFFFFu) != (static_cast<std::uint32_t>(e.red) << 16 |
                                                              static_cast<std::uint32_t>(e.green) << 8 |
                                                              static_cast<std::uint32_t>(e.blue)))
                        continue;
                    // The first matching pixel sets all four bounds, and later ones only widen
                    // them.
                    e.minX = e.found ? std::min(e.minX, x) : x;
                    e.maxX = e.found ? std::max(e.maxX, x) : x;
                    e.minY = e.found ? std::min(e.minY, y) : y;
                    e.maxY = e.found ? std::max(e.maxY, y) : y;
                    e.found = true;
                }
            }
        LayoutHandler::scanImage(&bitmap, elements);
        for (std::size_t i = 0; i < elements.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(elements[i].found, expected[i].found);
            // The bounds have no meaning for an element that was not found, so they are compared
            // only for found ones.
            if (!expected[i].found)
                continue;
            EXPECT_EQ(elements[i].minX, expected[i].minX);
            EXPECT_EQ(elements[i].maxX, expected[i].maxX);
            EXPECT_EQ(elements[i].minY, expected[i].minY);
            EXPECT_EQ(elements[i].maxY, expected[i].maxY);
        }
    }
}

// An alignment line also holds for the elements after it: "first" gets right from the line above
// it, and "fourth" gets left from "third". The words are case-sensitive, so "Left" is not taken as
// left and gives 1. Scroll values belong to one element: the scrollout of "first" does not reach
// "second". Missing scroll numbers become 0 for y and 1 for the time, so "scrollout = 5" means 5,
// 0 and 1.0.
TEST_F(LayoutImageTest, ScrollAlignmentAndLayoutLinesCarryAsTheFormatSays)
{
    const std::string index = "align = right\n"
                              "scrollin = 99 99\n"
                              "widget = first\npickcolor = #010101\nscrollin = 10 20\nscrollout = 5\n"
                              "widget = second\npickcolor = #020202\nscrollin = 10 20 3\nalign = Left\n"
                              "textarea = third\npickcolor = #030303\nalignment = left\n"
                              "widget = fourth\npickcolor = #040404\nscrollout = -7 8 2\n"
                              "layout = Other\n";
    const std::string image = paint("scroll", 16, 16,
                                    {{0, 0, 1, 1, 0xFF010101u},
                                     {2, 2, 3, 3, 0xFF020202u},
                                     {4, 4, 5, 5, 0xFF030303u},
                                     {6, 6, 7, 7, 0xFF040404u}},
                                    index);
    load(image);

    struct Expect {
        const char* name;
        int alignment;
        int inX, inY;
        float inTime;
        int outX, outY;
        float outTime;
    };
    const Expect widgets[] = {
        {"first", 2, 10, 20, 1.0f, 5, 0, 1.0f},
        {"second", 1, 10, 20, 3.0f, 0, 0, 1.0f},
    };
    LayoutHandler::defineLayout(layoutName("scroll").c_str());
    for (const Expect& e : widgets) {
        SCOPED_TRACE(e.name);
        const zel::WidgetDefinition* w = LayoutHandler::findWidgetDefinition(e.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->alignment, e.alignment);
        EXPECT_EQ(w->scrollInX, e.inX);
        EXPECT_EQ(w->scrollInY, e.inY);
        EXPECT_EQ(w->scrollInTime, e.inTime);
        EXPECT_EQ(w->scrollOutX, e.outX);
        EXPECT_EQ(w->scrollOutY, e.outY);
        EXPECT_EQ(w->scrollOutTime, e.outTime);
    }
    const zel::TextAreaDefinition* third = LayoutHandler::findTextAreaDefinition("third");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->alignment, 0);
    // The layout line after the last element moves that element only.
    EXPECT_EQ(LayoutHandler::findWidgetDefinition("fourth"), nullptr);
    LayoutHandler::defineLayout("Other");
    const zel::WidgetDefinition* fourth = LayoutHandler::findWidgetDefinition("fourth");
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->alignment, 0);
    EXPECT_EQ(fourth->scrollOutX, -7);
    EXPECT_EQ(fourth->scrollOutY, 8);
    EXPECT_EQ(fourth->scrollOutTime, 2.0f);
    EXPECT_EQ(fourth->scrollInTime, 1.0f);
    // The box still comes from the image, although the definition went to another layout.
    EXPECT_EQ(fourth->x, 6);
}

// Loading into a layout that already holds "w" writes the kind and the box and leaves image, text
// and scrolling alone, because the index has no lines for them. It does so although another layout
// was selected before the load.
TEST_F(LayoutImageTest, LoadKeepsScriptFieldsAndLeavesCursorsOnTheLastElements)
{
    LayoutHandler::defineLayout(layoutName("keep").c_str());
    LayoutHandler::defineWidget("w", 2);
    LayoutHandler::defineWidgetImage("button", 15);
    LayoutHandler::defineWidgetText("Start");
    LayoutHandler::defineWidgetScrollInOffset(40, 50, 2.0f);
    LayoutHandler::defineLayout("Elsewhere");
    const std::string image =
        paint("keep", 8, 8, {{1, 1, 2, 2, 0xFFAA0000u}, {4, 4, 4, 4, 0xFF00BB00u}},
              "widget = w\npickcolor = #aa0000\ntextarea = t\npickcolor = #00bb00\n");
    load(image);

    // Script lines after the load go on with the loaded definitions.
    LayoutHandler::defineWidgetTransition("Next");
    LayoutHandler::defineTextAreaText("Body");
    zel::Layout* layout = LayoutHandler::getLayout(layoutName("keep").c_str());
    // at() throws when the name is missing, so the test cannot go on with a null definition.
    const zel::WidgetDefinition* w = layout->widgetDefinitions.at("w");
    // The script had set kind 2; an element loaded from an index gets kind 0.
    EXPECT_EQ(w->kind, 0);
    EXPECT_EQ(w->activeImage, "button");
    EXPECT_EQ(w->text, "Start");
    EXPECT_EQ(w->scrollInX, 40);
    EXPECT_EQ(w->scrollInTime, 2.0f);
    EXPECT_EQ(w->transition, "Next");
    EXPECT_EQ(w->x, 1);
    EXPECT_EQ(w->width, 2);
    EXPECT_EQ(layout->textAreaDefinitions.at("t")->text, "Body");
    // The lookup without a layout name finds "w", so the load has also made its layout the current
    // one.
    EXPECT_EQ(LayoutHandler::findWidgetDefinition("w"), w);
}

// Each broken line stands for one rule. The first pick colour comes before any element, and its
// lone carriage return ends the line. "ff0000" lacks the # and "#ff00f" has only five digits.
// "#102030ZZ" is accepted, as six digits are read and the rest is ignored. The indented comment
// still counts as a comment, which the missing "Unknown line" message shows.
TEST_F(LayoutImageTest, BrokenIndexLinesAreReportedAndTheRestStillCounts)
{
    const std::string image = paint("broken", 8, 8, {{0, 0, 0, 0, 0xFF000000u}, {3, 3, 4, 4, 0xFF102030u}},
                                    "pickcolor = #102030\r"
                                    "widget = nohash\r\npickcolor = ff0000\r\n"
                                    "widget = short\npickcolor = #ff00f\n"
                                    "widget = good\npickcolor = #102030ZZ\n"
                                    "scrollin = 5\n   # comment = x\n");
    const auto lines = load(image);
    const std::string where = "[LayoutHandler] loadLayout index " + layoutName("broken") + ".idx";
    EXPECT_EQ(countLines(lines, where + " pickcolor without element"), 1);
    EXPECT_EQ(countLines(lines, where + " pickcolor must start with #"), 1);
    EXPECT_EQ(countLines(lines, where + " pickcolor expects # with a 6-digit hex"), 1);
    EXPECT_FALSE(hasLine(lines, "Unknown line"));

    LayoutHandler::defineLayout(layoutName("broken").c_str());
    // A refused colour stays black and matches the black pixel only.
    for (const char* id : {"nohash", "short"}) {
        const zel::WidgetDefinition* w = LayoutHandler::findWidgetDefinition(id);
        ASSERT_NE(w, nullptr) << id;
        // The only black pixel with alpha lies at (0, 0). The black background around it has alpha
        // 0, so the box is one pixel wide.
        EXPECT_EQ(w->x, 0);
        EXPECT_EQ(w->width, 1);
    }
    const zel::WidgetDefinition* good = LayoutHandler::findWidgetDefinition("good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->x, 3);
    EXPECT_EQ(good->width, 2);
    EXPECT_EQ(good->scrollInX, 5);
    EXPECT_EQ(good->scrollInY, 0);
    EXPECT_EQ(good->scrollInTime, 1.0f);
}

TEST_F(LayoutImageTest, MissingFilesStopTheLoadWithTheirMessages)
{
    // Missing image: stops before the index file.
    auto lines = load(folder / "absent.png");
    EXPECT_TRUE(hasLine(lines, "[LayoutHandler] loadLayout image " + (folder / "absent.png") + " failed: "));
    // No index message may follow a failed image.
    EXPECT_FALSE(hasLine(lines, "loadLayout index"));

    // Missing index: the image is read, nothing defined.
    const std::string image = paint("noindex", 4, 4, {{0, 0, 3, 3, 0xFFFFFFFFu}}, "");
    lines = load(image);
    EXPECT_TRUE(hasLine(lines, "[LayoutHandler] loadLayout index " + layoutName("noindex") + ".idx failed"));
    // A load that fails at the index must not leave an empty layout behind under the name of the
    // image.
    EXPECT_EQ(LayoutHandler::getLayout(layoutName("noindex").c_str()), nullptr);

    // An index without elements defines nothing and reports nothing.
    const std::string empty = paint("empty", 4, 4, {{0, 0, 3, 3, 0xFFFFFFFFu}}, "align = left\nlayout = X\n");
    lines = load(empty);
    EXPECT_FALSE(hasLine(lines, "[LayoutHandler] loadLayout"));
    EXPECT_FALSE(hasLine(lines, "not found"));
    // The layout line alone does not create "X", because a layout is only defined for elements
    // that are found.
    EXPECT_EQ(LayoutHandler::getLayout("X"), nullptr);
}

TEST_F(LayoutImageTest, NameWithoutPointGivesIndexAndLayoutOfTheWholeName)
{
    const std::string base = folder / "plain";
    rendertest::Bytes pixels(4 * 4 * 4, 0xFF);
    // Written directly and not with paint(), which would add an extension to the name.
    testsupport::writeFile(base, rendertest::pngFile(4, 4, 4, pixels));
    const std::string index = "widget = all\npickcolor = #ffffff\n";
    testsupport::writeFile(base + ".idx", rendertest::Bytes(index.begin(), index.end()));
    // The folder itself has no point in its name.
    ASSERT_EQ(base.find('.'), std::string::npos);
    load(base);
    LayoutHandler::defineLayout(base.c_str());
    const zel::WidgetDefinition* w = LayoutHandler::findWidgetDefinition("all");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->width, 4);
}

// Calls readIndexFile() directly with the image size as numbers, so no image without pixels has to
// be made. When width or height is zero, both scales stay 1, the wish for 1024 x 768 is still
// recorded, and the log says it was ignored.
TEST_F(LayoutImageTest, ResolutionOfAnEmptyImageDoesNotDivideByZero)
{
    const std::string indexName = folder / "zero.idx";
    const std::string index = "widget = w\npickcolor = #ffffff\nresolution = 1024 768\n";
    testsupport::writeFile(indexName, rendertest::Bytes(index.begin(), index.end()));
    for (auto size : {std::pair<int, int>{0, 10}, {10, 0}, {0, 0}}) {
        SCOPED_TRACE(testing::Message() << size.first << "x" << size.second);
        std::vector<std::string> lines = captured([&] {
            // Inside the lambda a failed ASSERT only leaves the lambda and not the test; the size
            // check after it stops the test if nothing was read.
            ASSERT_TRUE(LayoutHandler::readIndexFile(indexName.c_str(), "zero", size.first, size.second));
        });
        // One element on every pass, so each read replaces the elements of the one before.
        ASSERT_EQ(LayoutHandler::getElements().size(), 1u);
        EXPECT_EQ(LayoutHandler::getElements()[0].scaleX, 1.0f);
        EXPECT_EQ(LayoutHandler::getElements()[0].scaleY, 1.0f);
        EXPECT_EQ(LayoutHandler::getElements()[0].resolutionWidth, 1024);
        EXPECT_TRUE(hasLine(lines, "resolution ignored: the layout image has no pixels"));
    }
}

} // namespace
