#include "TextFit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "widgets/Font.h"
#include "widgets/Widget.h"

namespace {

class TextFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zel::Font::setPageLoader(zel::Font::PageLoader());
        small = std::make_unique<zel::Font>(zel::String(TEXTFIT_FONTS "/DejaVuSans-14.fnt"));
        large = std::make_unique<zel::Font>(zel::String(TEXTFIT_FONTS "/DejaVuSerif-32.fnt"));
        ASSERT_TRUE(small->isValid() && large->isValid());
    }

    // A box that holds two lines of the small font; "wide" is the width of
    // the text "Esc 103" in it.
    std::unique_ptr<zel::Widget> box(int width, int height, const std::string& text, bool fallback = false)
    {
        auto widget = std::make_unique<zel::Widget>(0, 0, width, height, fallback ? large.get() : small.get(),
                                                    zel::String(text), 0xFFFFFFFFu, nullptr);
        if (fallback)
            widget->setFont(small.get(), 1);
        return widget;
    }

    std::unique_ptr<zel::Font> small;
    std::unique_ptr<zel::Font> large;
};

TEST_F(TextFitTest, ATextFitsWhenItsLinesFitTheBoxWithoutACutWord)
{
    const int line = small->getLineHeight();
    const int word = TextFit::width(small.get(), "Marine-Feldjagdstaffel");
    struct Case {
        const char* what;
        int width;
        int height;
        std::string text;
        bool fallback;
        const char* why;  // empty: fits
    };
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
    };
    for (const Case& c : cases) {
        auto widget = box(c.width, c.height, c.text, c.fallback);
        const std::string why = TextFit::misfit(widget.get());
        if (std::string(c.why).empty())
            EXPECT_EQ(why, "") << c.what;
        else
            EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
}

TEST_F(TextFitTest, WidthsGrowWithTheTextAndTheFont)
{
    EXPECT_EQ(TextFit::width(small.get(), ""), 0);
    EXPECT_LT(TextFit::width(small.get(), "Esc 3"), TextFit::width(small.get(), "Esc 103"));
    EXPECT_LT(TextFit::width(small.get(), "Esc 103"), TextFit::width(large.get(), "Esc 103"));
}

} // namespace
