/*
 * Checks text fitting against real font and image files. The first test builds a widget per table
 * row and compares the reason TextFit::misfit returns, the second measures button frames in an
 * image, and the third compares text widths. The fixture loads the fonts before each test, and
 * widgets get raw pointers to them, so a widget must not outlive its test.
 */
#include "TextFit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/Bitmap.h"
#include "widgets/Font.h"
#include "widgets/Widget.h"

namespace {

class TextFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The loader is set on the class, not on one font, so it is reset before either font is
        // built.
        zel::Font::setPageLoader(zel::Font::PageLoader());
        small = std::make_unique<zel::Font>(zel::String(TEXTFIT_FONTS "/DejaVuSans-14.fnt"));
        large = std::make_unique<zel::Font>(zel::String(TEXTFIT_FONTS "/DejaVuSerif-32.fnt"));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use both fonts
        // without checking them.
        ASSERT_TRUE(small->isValid() && large->isValid());
    }

    // A box that holds two lines of the small font; "wide" is the width of
    // the text "Esc 103" in it.
    std::unique_ptr<zel::Widget> box(int width, int height, const std::string& text, bool fallback = false)
    {
        auto widget = std::make_unique<zel::Widget>(0, 0, width, height, fallback ? large.get() : small.get(),
                                                    zel::String(text), 0xFFFFFFFFu, nullptr);
        // With fallback the large font is the main one and the small font follows at index 1;
        // otherwise the small font is the only one set here.
        if (fallback)
            widget->setFont(small.get(), 1);
        return widget;
    }

    std::unique_ptr<zel::Font> small;
    std::unique_ptr<zel::Font> large;
};

TEST_F(TextFitTest, ATextFitsWhenItsLinesFitTheBoxWithoutACutWord)
{
    // Box sizes are derived from the font's own measurements, so these rows state limits relative
    // to the text rather than fixed pixel counts.
    const int line = small->getLineHeight();
    const int word = TextFit::width(small.get(), "Marine-Feldjagdstaffel");
    const int twoWords = TextFit::width(small.get(), "Votre patrouille");
    // A button's stamped frame: its inner rule ends 7 px in from each edge.
    const FrameRoom button{300, 40, 7, 7, 7, 7};
    // Centred on a 300 px box, this frame sticks out 10 px on each side, so its rule ends 3 px
    // outside the box. A centred 285 px line stays 10.5 px clear of it, against 0.5 px with the
    // 300 px frame.
    const FrameRoom wider{320, 40, 7, 7, 7, 7};
    struct Case {
        const char* what;
        int width;
        int height;
        std::string text;
        bool fallback;
        // Otherwise a fragment that the returned reason must contain.
        const char* why;  // empty: fits
        FrameRoom frame = FrameRoom();
    };
    // A width of word + 4 holds one word but not two, so 2 * line is just high enough and one
    // pixel less fails. Accented letters are single bytes, and their literals are split after \xE9
    // because a hex escape would swallow a following e or c as another digit.
    const Case cases[] = {
        {"one line", 400, line, "Current base: Near Dunkerque", false, ""},
        {"empty text", 1, 1, "", false, ""},
        {"wrapped into two lines that fit", word + 4, 2 * line, "Marine-Feldjagdstaffel Marine-Feldjagdstaffel",
         false, ""},
        {"wrapped into more lines than the box holds", word + 4, 2 * line - 1,
         "Marine-Feldjagdstaffel Marine-Feldjagdstaffel", false, "needs 2 line(s)"},
        {"a word wider than the box", word - 8, 4 * line, "Marine-Feldjagdstaffel", false, "a word is cut"},
        {"too tall for the main font, the next font fits", 800, line, "No mission was written.", true, ""},
        {"no font of the list fits", 60, line, "No mission was written.", true, "needs"},
        {"one line inside a button's frame", 300, 40, "Not flown: write a new mission", false, "", button},
        {"two lines that fit the box, not the frame", 300, 40, "Pas effectu\xE9" "e : \xE9" "crire une nouvelle mission",
         false, "runs over the frame of its image: 2 line(s)", button},
        {"a line that comes within half a pixel of the rule", 300, 40, "Nicht geflogen: neuen Einsatz schreiben",
         false, "runs over the frame of its image: 1 line(s) up to 285 px wide", button},
        {"the same line in a wider frame centred on the box", 300, 40, "Nicht geflogen: neuen Einsatz schreiben",
         false, "", wider},
        // The text areas break at blanks only: a no-break space (0xA0) takes
        // the sign along with the word before it.
        {"a sign after a blank begins the second line", twoWords + 2, 2 * line, "Votre patrouille :", false,
         "line 2 begins with \":\""},
        {"a sign after a no-break space stays with its word", twoWords + 2, 2 * line, "Votre patrouille\xA0:", false,
         ""},
    };
    for (const Case& c : cases) {
        auto widget = box(c.width, c.height, c.text, c.fallback);
        const std::string why = TextFit::misfit(widget.get(), c.frame);
        // An empty reason needs an exact comparison, since find("") succeeds in any string and
        // would let a misfit pass.
        if (std::string(c.why).empty())
            EXPECT_EQ(why, "") << c.what;
        else
            EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
}

// Measured on the program's own buttons: the room begins just inside the
// inner rule, 6 px in and 1 px wide, whatever the button's size.
TEST_F(TextFitTest, TheButtonsLeaveRoomInsideTheirInnerRule)
{
    zel::Bitmap buttons(zel::String(TEXTFIT_IMAGES "/Buttons.png"), 1);
    ASSERT_TRUE(buttons.setLoaded(0, true, true)) << buttons.getError().getText();
    struct Case {
        const char* image;
        int x;
        int y;
        int width;
    };
    // The x and y values are each button's corner in the shared image; in the top row 8 px
    // separate neighbours, as in 300 + 8 = 308.
    const Case cases[] = {{"ButtonActive", 0, 0, 300}, {"ButtonSmallActive", 308, 0, 150},
                          {"ButtonSquareActive", 466, 0, 40}, {"ButtonInactive", 0, 144, 300}};
    for (const Case& c : cases) {
        // The first row must yield the same numbers as the hand-written button frame in the
        // fitting test, so keep the two in step if the image changes.
        const FrameRoom room = FrameRoom::measure(buttons, c.x, c.y, c.width, 40);
        EXPECT_EQ(room.width, c.width) << c.image;
        EXPECT_EQ(room.height, 40) << c.image;
        EXPECT_EQ(room.left, 7) << c.image;
        EXPECT_EQ(room.right, 7) << c.image;
        EXPECT_EQ(room.top, 7) << c.image;
        EXPECT_EQ(room.bottom, 7) << c.image;
    }
}

TEST_F(TextFitTest, WidthsGrowWithTheTextAndTheFont)
{
    EXPECT_EQ(TextFit::width(small.get(), ""), 0);
    EXPECT_LT(TextFit::width(small.get(), "Esc 3"), TextFit::width(small.get(), "Esc 103"));
    EXPECT_LT(TextFit::width(small.get(), "Esc 103"), TextFit::width(large.get(), "Esc 103"));
}

} // namespace
