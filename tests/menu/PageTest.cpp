/*
 * Checks how zel::Page lays out its lines and how it fades them. A recording GL table takes the
 * drawing calls and a settable tick count replaces the time, so a test sets a moment, draws one
 * frame and compares the alphas of the colour calls. Layout can be read from the page's texts
 * without drawing. A running change moves on only when the page is drawn, so a test that jumps in
 * time must draw before it looks.
 */
#include "menu/Page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/Text.h"
#include "widgets/TextTestSupport.h"

namespace {

using texttest::FontMaker;
using texttest::monospaced;

// The alpha is the top byte of the packed colour: 0xFF123456 gives 255. A null text gives -1,
// which no alpha can be.
int alphaByte(const zel::Text* text)
{
    return text ? static_cast<int>(text->getColor() >> 24) : -1;
}

std::string textOf(const zel::Text* text)
{
    return text ? text->getText().getText() : std::string("(none)");
}

// The alpha bytes of the colours drawn, in drawing order.
std::vector<int> drawnAlphas()
{
    std::vector<int> alphas;
    for (const std::string& call : drawtest::recording.calls) {
        // rfind with start 0 matches only at the beginning, a prefix test. The alpha follows the
        // last blank of the call.
        if (call.rfind("color4ub ", 0) == 0)
            alphas.push_back(std::stoi(call.substr(call.rfind(' ') + 1)));
    }
    return alphas;
}

class PageTest : public testing::Test {
protected:
    PageTest() { zel::GLDispatch::install(&texttest::textRecorder()); }

    void at(std::uint32_t millisecondsSinceStart) { texttest::ticks = 1000 + millisecondsSinceStart; }
    std::vector<int> draw(zel::Page& page)
    {
        drawtest::recording.calls.clear();
        page.render();
        return drawnAlphas();
    }

    drawtest::Fakes fakes;
    texttest::ScopedClock clock;
    FontMaker fonts;
    // fonts must stand above these two, whose initialisers use it. The second number is the line
    // height the layout test counts with: 20 for small, 30 for large.
    zel::Font* small = fonts.make(monospaced(10, 20));
    zel::Font* large = fonts.make(monospaced(10, 30));
};

// Heights with a spacing of 4: 24 for One, 10 for the spacer, 34 for Three, 34 for the empty text,
// 0 without a font and 34 for Last, 136 in all.
TEST_F(PageTest, LinesStackByLineHeightPlusSpacingAndSpacersByTheirHeight)
{
    zel::Page page;
    EXPECT_EQ(page.getHeight(), 0);
    page.setLineSpacing(4);
    page.setPosition(5.0f, 100.0f);
    page.setFont(small);
    EXPECT_EQ(page.addLine("One"), 0);
    EXPECT_EQ(page.addSpace(10), 1);
    page.setFont(large);
    // Offset, alignment and colour count for lines added after them: the first line keeps x 5, the
    // third gets 5 + 7 = 12.
    page.setLineOffset(7);
    page.setAlignment(2);
    page.setColor(0x123456);
    EXPECT_EQ(page.addLine("Three"), 2);
    // An empty text still takes its height but draws nothing.
    EXPECT_EQ(page.addLine(""), 3);
    page.setFont(nullptr);
    EXPECT_EQ(page.addLine("no font"), 4);
    page.setFont(large);
    EXPECT_EQ(page.addLine("Last"), 5);

    const zel::Text* first = page.getLineText(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getX(), 5.0f);
    EXPECT_EQ(first->getY(), 100.0f);
    EXPECT_EQ(first->getAlignment(), 0);
    EXPECT_EQ(first->getColor(), 0xFFFFFFFFu);

    const zel::Text* third = page.getLineText(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getX(), 12.0f);
    EXPECT_EQ(third->getY(), 100.0f + 24 + 10);
    EXPECT_EQ(third->getAlignment(), 2);
    EXPECT_EQ(third->getColor(), 0xFF123456u);

    EXPECT_EQ(page.getLineText(1), nullptr);
    EXPECT_EQ(page.getLineText(3), nullptr);
    EXPECT_EQ(page.getLineText(4), nullptr) << "a line without a font never gets a text";
    ASSERT_NE(page.getLineText(5), nullptr);
    EXPECT_EQ(page.getLineText(5)->getY(), 100.0f + 24 + 10 + 34 + 34) << "the font-less line counts 0";
    EXPECT_EQ(page.getHeight(), 24 + 10 + 34 + 34 + 0 + 34);

    // A new position moves the lines at once, here to 24 + 10 = 34, while the new spacing shows
    // only after layoutLine(): 20 + 10 = 30.
    page.setPosition(0.0f, 0.0f);
    EXPECT_EQ(page.getLineText(2)->getY(), 34.0f);
    page.setLineSpacing(0);
    EXPECT_EQ(page.getLineText(2)->getY(), 34.0f) << "spacing waits for the next layout";
    page.layoutLine(2);
    EXPECT_EQ(page.getLineText(2)->getY(), 30.0f);
}

TEST_F(PageTest, AChangeFadesTheOldTextOutThenTheNewOneInWithinOneSecond)
{
    zel::Page page;
    page.setFont(small);
    page.addLine("Old");
    page.setAlpha(0.8f);
    // The time is set first because the change is measured from the changeLine() call, not from
    // the first frame drawn.
    at(0);
    page.changeLine(0, "New");

    struct Step {
        std::uint32_t milliseconds;
        int oldAlpha;
        int newAlpha;
    };
    // 0.8 of 255 is 204; half of that 102.
    const Step steps[] = {{0, 204, 0}, {250, 102, 0}, {500, 0, 0}, {750, 0, 102}, {999, 0, 203}};
    // Before 500 ms only the old text has alpha, after it only the new one, yet both are drawn in
    // each frame. At 999 ms 0.8 * 0.998 * 255 is 203.6, cut to 203.
    for (const Step& step : steps) {
        at(step.milliseconds);
        EXPECT_EQ(draw(page), (std::vector<int>{step.oldAlpha, step.newAlpha})) << step.milliseconds << " ms";
        EXPECT_EQ(textOf(page.getLineText(0)), "Old");
        EXPECT_EQ(textOf(page.getIncomingLineText(0)), "New");
    }

    // Not drawn meanwhile: the change waits, then ends at the next frame.
    at(3000);
    EXPECT_EQ(textOf(page.getIncomingLineText(0)), "New");
    EXPECT_EQ(draw(page), (std::vector<int>{204}));
    EXPECT_EQ(textOf(page.getLineText(0)), "New");
    EXPECT_EQ(page.getIncomingLineText(0), nullptr);
    const zel::Text* settled = page.getLineText(0);
    draw(page);
    EXPECT_EQ(page.getLineText(0), settled) << "drawing a steady line builds nothing";
}

TEST_F(PageTest, AChangeDuringAChangeRestartsWithTheNewestText)
{
    zel::Page page;
    page.setFont(small);
    page.addLine("A");
    at(0);
    page.changeLine(0, "B");
    // The frame at 700 ms lies in B's fade-in. The restart drops B and counts from 700, so 1700 is
    // exactly 1000 ms later and already ends the change.
    at(700);
    draw(page);
    page.changeLine(0, "C");
    EXPECT_EQ(textOf(page.getLineText(0)), "A");
    EXPECT_EQ(textOf(page.getIncomingLineText(0)), "C");
    EXPECT_EQ(alphaByte(page.getLineText(0)), 255) << "the restarted change begins with the old text whole";
    at(1200);
    draw(page);
    EXPECT_EQ(textOf(page.getLineText(0)), "A") << "0.5 s into the restarted change";
    at(1700);
    draw(page);
    EXPECT_EQ(textOf(page.getLineText(0)), "C");
}

TEST_F(PageTest, IndexesOutsideTheLinesAreIgnored)
{
    zel::Page page;
    page.setFont(small);
    page.addLine("only");
    for (int index : {-1, 1, 1000}) {
        page.setLine(index, "x");
        page.changeLine(index, "y");
        page.layoutLine(index);
        page.updateLine(index);
        EXPECT_EQ(page.getLineText(index), nullptr);
    }
    EXPECT_EQ(page.getLineCount(), 1);
    EXPECT_EQ(textOf(page.getLineText(0)), "only");
    EXPECT_EQ(page.getIncomingLineText(0), nullptr);

    page.setLine(0, "");
    EXPECT_EQ(page.getLineText(0), nullptr);
    EXPECT_TRUE(draw(page).empty());
    page.clear();
    EXPECT_EQ(page.getLineCount(), 0);
    EXPECT_EQ(page.getHeight(), 0);
}

TEST_F(PageTest, PageFadesRunOneSecondAndHoldTheirEnd)
{
    zel::Page page;
    page.setFont(small);
    page.addLine("text");
    at(0);
    page.fadeOut();
    struct Step {
        std::uint32_t milliseconds;
        int alpha;
    };
    // Values are cut, not rounded: 127.5 becomes 127 here, and 63.75 becomes 63 in the fade-in.
    // Times past 1000 ms check that the end value holds.
    for (const Step& step : {Step{0, 255}, Step{500, 127}, Step{1000, 0}, Step{1500, 0}, Step{9000, 0}}) {
        at(step.milliseconds);
        EXPECT_EQ(draw(page), (std::vector<int>{step.alpha})) << "out, " << step.milliseconds << " ms";
    }
    at(10000);
    page.fadeIn();
    for (const Step& step : {Step{10000, 0}, Step{10250, 63}, Step{11000, 255}, Step{20000, 255}}) {
        at(step.milliseconds);
        EXPECT_EQ(draw(page), (std::vector<int>{step.alpha})) << "in, " << step.milliseconds << " ms";
    }
    // The page alpha scales the fade and reaches the lines at once.
    page.setAlpha(0.5f);
    EXPECT_EQ(alphaByte(page.getLineText(0)), 127);
}

// 51 / 255 gives 0.2, but 0.5 * 255 is cut to 127, so a fraction need not survive the way through
// bytes.
TEST_F(PageTest, AlphaInBytesAndFractions)
{
    zel::Page page;
    page.setAlpha255(255);
    EXPECT_FLOAT_EQ(page.getAlpha(), 1.0f);
    page.setAlpha(0.5f);
    EXPECT_EQ(page.getAlpha255(), 127);
    page.setAlpha255(51);
    EXPECT_FLOAT_EQ(page.getAlpha(), 0.2f);
}

} // namespace
