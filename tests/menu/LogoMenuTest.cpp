/*
 * Checks where a logo menu puts its picture, how far it scales it, where it looks for the file and
 * how it fades. The arithmetic is tested alone through place(), then again in a real window, where
 * onFirstEnter() loads the image and the tests read its scale and position back. Those tests write
 * their own PNG files into a scratch working folder. The window has to exist before
 * onFirstEnter(), since without a box its size is what the logo is fitted to. The fade test sets
 * alpha, calls render() and reads pixels from the screen.
 */
#include "menu/LogoMenu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "loop/HighLevelScheduler.h"
#include "menu/MenuTestSupport.h"
#include "platform/TestSupport.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Canvas.h"
#include "render/Image.h"
#include "render/ImageHandler.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace {

using testsupport::LogCapture;
using testing::HasSubstr;

// Makes alpha public, so that a test can choose a fade strength directly instead of running the
// state through its transition.
class ShownLogo : public zel::LogoMenu {
public:
    using LogoMenu::LogoMenu;
    using zel::State::alpha;
};

// Logos live in a scratch working folder: the second attempt looks under
// "Bitmaps/" relative to it.
class LogoMenuTest : public platformtest::XvfbTest {
protected:
    LogoMenuTest() : here(folder.path) { ::mkdir((folder / "Bitmaps").c_str(), 0755); }

    void SetUp() override
    {
        XvfbTest::SetUp();
        // Windows made from here on draw through the engine's canvas.
        zel::Canvas::install();
        // The image handler outlives the fixture, so images are dropped both here and in
        // TearDown() to keep one test's pictures from turning up in the next.
        zel::ImageHandler::getInstance()->unloadAll();
    }
    void TearDown() override { zel::ImageHandler::getInstance()->unloadAll(); }

    // Images keep a one-texel margin of their bitmap, so a picture of w x h
    // pixels is written two larger each way.
    void writeLogo(const std::string& name, int width, int height)
    {
        // The margin is one texel on each side: a 64 x 32 logo is written as a 66 x 34 file.
        const int w = width + 2;
        const int h = height + 2;
        // Three bytes a pixel, all 255, make a plain white picture; the fade test relies on that
        // when it judges brightness.
        rendertest::Bytes pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 255);
        testsupport::writeFile(folder / name, rendertest::pngFile(w, h, 3, pixels));
    }

    static int taskCount() { return zel::HighLevelScheduler::getInstance()->getTaskCount(); }

    // Declared before the working-folder guard, which is built from its path. Members are
    // destroyed in reverse order, so the guard is gone before this folder is.
    testsupport::ScratchFolder folder;
    testsupport::ScopedWorkingFolder here;
};

struct PlaceCase {
    const char* what;
    float boxWidth;
    float boxHeight;
    bool wholePixels; // a window's box
    int logoWidth;
    int logoHeight;
    float sizeFactor;
    bool scaled;
    float scale;
    float x;
    float y;
};

TEST(LogoPlacement, TheLogoIsCentredAndFittedOnTheTighterSide)
{
    // The scale is the smaller of box width / logo width and box height / logo height, times the
    // factor. In the first case 1024 / 512 = 2 and 768 / 128 = 6, so 2 * 0.8 = 1.6; the tall logo
    // has 10.24 against 768 / 400 = 1.92. The position is half the box, cut to whole pixels for a
    // window: 1023 / 2 gives 511 there and 511.5 in a box. A logo without pixels has nothing to
    // divide by, so it stays at 1 and reports scaled as false.
    const PlaceCase cases[] = {
        {"window, factor 0.8", 1024, 768, true, 512, 128, 0.8f, true, 1.6f, 512, 384},
        {"box", 800, 600, false, 400, 100, 1.0f, true, 2.0f, 400, 300},
        {"odd window halves truncate", 1023, 767, true, 1023, 767, 1.0f, true, 1.0f, 511, 383},
        {"odd box halves do not", 1023, 767, false, 1023, 767, 1.0f, true, 1.0f, 511.5f, 383.5f},
        {"equal factors", 1024, 768, true, 256, 192, 1.0f, true, 4.0f, 512, 384},
        {"tall logo fits the height", 1024, 768, true, 100, 400, 1.0f, true, 1.92f, 512, 384},
        {"no pixels keep their scale", 1024, 768, true, 0, 0, 1.0f, false, 1.0f, 512, 384},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const zel::LogoMenu::Placement placement =
            zel::LogoMenu::place(c.boxWidth, c.boxHeight, c.wholePixels, c.logoWidth, c.logoHeight, c.sizeFactor);
        EXPECT_EQ(placement.scaled, c.scaled);
        EXPECT_FLOAT_EQ(placement.scale, c.scale);
        EXPECT_FLOAT_EQ(placement.x, c.x);
        EXPECT_FLOAT_EQ(placement.y, c.y);
    }
}

// In a real window: the window's size, or the box when one is set.
TEST_F(LogoMenuTest, TheLogoIsPlacedInTheWindowOrItsBox)
{
    zel::Window window(1024, 768, 32, false);
    // The expected numbers below hold for this window size only, so the test stops if the window
    // came up with another.
    ASSERT_EQ(zel::Window::getCurrentWidth(), 1024);
    struct Case {
        const char* what;
        float boxWidth; // 0: no box
        float boxHeight;
        int logoWidth;
        int logoHeight;
        float sizeFactor;
        float scale;
        float x;
        float y;
    };
    const Case cases[] = {
        {"window, factor 0.8", 0, 0, 512, 128, 0.8f, 1.6f, 512, 384},
        {"box", 800, 600, 400, 100, 1.0f, 2.0f, 400, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The size is part of the name, so each case loads a file of its own and not the picture
        // of the case before.
        const std::string file = "logo" + std::to_string(c.logoWidth) + "x" + std::to_string(c.logoHeight) + ".png";
        writeLogo(file, c.logoWidth, c.logoHeight);
        ShownLogo logo(std::string("LogoPlace") + (c.boxWidth > 0 ? "Box" : "Window"), file, c.sizeFactor);
        if (c.boxWidth > 0)
            logo.setOverwriteDims(c.boxWidth, c.boxHeight);
        // Started after setOverwriteDims(), so the line counted below was logged by
        // onFirstEnter().
        LogCapture log("LogoMenu", 5);
        logo.onFirstEnter();
        const std::string text = log.text();
        zel::Image* image = logo.getLogoImage();
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->getWidth(), c.logoWidth);
        EXPECT_FLOAT_EQ(image->getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(image->getScaleY(), c.scale);
        EXPECT_FLOAT_EQ(image->getX(), c.x);
        EXPECT_FLOAT_EQ(image->getY(), c.y);
        const std::uint32_t wanted = zel::Image::FLAG_BLEND | zel::Image::FLAG_SCALE | zel::Image::FLAG_LINEAR |
                                     zel::Image::FLAG_COLORS;
        // These four flags must be set; the mask leaves any others out of the comparison.
        EXPECT_EQ(image->getFlags() & wanted, wanted);
        const std::string boxLine = "[LogoMenu] overwriteDims enabled";
        if (c.boxWidth > 0) {
            ASSERT_THAT(text, HasSubstr(boxLine));
            // First and last match at the same place means that the line was logged exactly once.
            EXPECT_EQ(text.find(boxLine), text.rfind(boxLine));
        } else {
            EXPECT_THAT(text, testing::Not(HasSubstr(boxLine)));
        }
    }
}

TEST_F(LogoMenuTest, AMissingFileIsLookedForUnderBitmapsAndNamedOnceWhenNowhere)
{
    zel::Window window(1024, 768, 32, false);
    // The file exists only under Bitmaps/, so the plain name fails first. Its 64 x 32 pixels then
    // fit the window at min(1024 / 64, 768 / 32) = min(16, 24) = 16.
    writeLogo("Bitmaps/only_there.png", 64, 32);
    {
        ShownLogo logo("LogoFallback", "only_there.png", 1.0f);
        LogCapture log("LogoMenu", 3);
        logo.onFirstEnter();
        EXPECT_THAT(log.text(), testing::Not(HasSubstr("not found")));
        ASSERT_NE(logo.getLogoImage(), nullptr);
        EXPECT_EQ(logo.getLogoImage()->getWidth(), 64);
        EXPECT_FLOAT_EQ(logo.getLogoImage()->getScaleX(), 16.0f);
    }
    {
        const int tasksBefore = taskCount();
        ShownLogo logo("LogoNowhere", "nowhere.png", 1.0f);
        LogCapture log("LogoMenu", 3);
        logo.onFirstEnter();
        const std::string text = log.text();
        EXPECT_EQ(logo.getLogoImage(), nullptr);
        const std::string line = "[LogoMenu] Logo file nowhere.png not found";
        ASSERT_THAT(text, HasSubstr(line));
        EXPECT_EQ(text.find(line), text.rfind(line));
        // A missing picture does not cut onFirstEnter() short: making and entering the menu still
        // adds one scheduler task.
        EXPECT_EQ(taskCount(), tasksBefore + 1);
        EXPECT_FALSE(logo.query());
        // Drawing without a logo is the black fill alone.
        logo.render();
    }
    {
        // An empty name means no logo is wanted, so it is not reported as a file that was not
        // found.
        ShownLogo logo("LogoEmpty", "", 1.0f);
        LogCapture log("LogoMenu", 5);
        logo.onFirstEnter();
        EXPECT_EQ(log.text(), "");
        EXPECT_EQ(logo.getLogoImage(), nullptr);
    }
}

TEST_F(LogoMenuTest, APictureWithoutSizeIsPlacedButNotScaled)
{
    zel::Window window(1024, 768, 32, false);
    // Two pixels wide and high: nothing is left inside the texel margin.
    writeLogo("speck.png", 0, 0);
    ShownLogo logo("LogoSpeck", "speck.png", 1.0f);
    logo.onFirstEnter();
    zel::Image* image = logo.getLogoImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getWidth(), 0);
    // No scale can be worked out from a width of 0, so it stays at 1, while the position is still
    // set to the window's centre. The render() call at the end shows that an image without size
    // can be drawn.
    EXPECT_FLOAT_EQ(image->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(image->getScaleY(), 1.0f);
    EXPECT_FLOAT_EQ(image->getX(), 512.0f);
    EXPECT_FLOAT_EQ(image->getY(), 384.0f);
    logo.render();
}

TEST_F(LogoMenuTest, TheLogoAndItsBlackFadeWithTheState)
{
    zel::Window window(1024, 768, 32, false);
    ASSERT_NE(window.getCanvas(), nullptr);
    writeLogo("white.png", 256, 192);
    // The window allows min(1024 / 256, 768 / 192) = 4, which the factor halves to 2. The logo is
    // then 512 x 384 around (512, 384), so its top edge is at row 192: row 200 is inside it and
    // row 150 is outside.
    ShownLogo logo("LogoFade", "white.png", 0.5f);
    logo.onFirstEnter();
    ASSERT_NE(logo.getLogoImage(), nullptr);

    logo.alpha = 0.5f;
    logo.render();
    // The fade sits in the top byte of the image's colour: 0.5 * 255 = 127.5, cut to 127.
    EXPECT_EQ(logo.getLogoImage()->getColor(0) >> 24, 127u);
    // Half the window's height, centred: a white box over a black frame
    // drawn at half strength.
    const testsupport::ScreenReader screen(1024, 768);
    const auto centre = screen.at(512, 384);
    const auto corner = screen.at(10, 10);
    // White at half strength over black comes out near 127; the range leaves room for rounding in
    // the renderer.
    EXPECT_GT(centre.r, 100);
    EXPECT_LT(centre.r, 160);
    EXPECT_EQ(corner.r, 0);
    EXPECT_EQ(screen.at(512, 150).r, 0);

    // Drawn once more at full strength, the logo must be pure white with nothing of the half-faded
    // frame left in it.
    logo.alpha = 1.0f;
    logo.render();
    const testsupport::ScreenReader opaque(1024, 768);
    EXPECT_EQ(opaque.at(512, 384).r, 255);
    EXPECT_EQ(opaque.at(512, 200).r, 255);
    EXPECT_EQ(opaque.at(512, 150).r, 0);
}

} // namespace
