/*
 * Renders StandardMenuOverlay into a real window on a virtual X display and reads the screen's
 * pixels back; two further tests look only at the log and at the register of overlays by name. The
 * fixture installs the canvas before a test opens its window, and square() writes a one-colour PNG
 * and loads it under its path. addImage() then finds the picture by that same path. The image
 * registry is shared by the tests, so it is emptied before and after each one.
 */
#include "menu/StandardMenuOverlay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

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
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace {

using testsupport::LogCapture;
using testing::HasSubstr;

// An empty onEntered() leaves the tests with the base class's own behaviour.
class PlainOverlay : public zel::StandardMenuOverlay {
public:
    using StandardMenuOverlay::StandardMenuOverlay;
    void onEntered() override {}
};

class StandardMenuOverlayTest : public platformtest::XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        // Windows made from here on draw through the engine's canvas.
        zel::Canvas::install();
        zel::ImageHandler::getInstance()->unloadAll();
    }
    void TearDown() override { zel::ImageHandler::getInstance()->unloadAll(); }

    // A square of one colour, registered under its path.
    std::string square(const std::string& name, int size, unsigned char r, unsigned char g, unsigned char b)
    {
        rendertest::Bytes pixels;
        // Three bytes per pixel, to match the 3 channels given to pngFile(); 102 by 102 pixels
        // make 31212 bytes.
        for (int i = 0; i < size * size; ++i)
            pixels.insert(pixels.end(), {r, g, b});
        const std::string path = folder / name;
        testsupport::writeFile(path, rendertest::pngFile(size, size, 3, pixels));
        zel::ImageHandler::getInstance()->loadBitmap(zel::String(path.c_str()), 1, 0, 1.0f);
        return path;
    }

    testsupport::ScratchFolder folder;
};

TEST_F(StandardMenuOverlayTest, ImagesAreDrawnInTheOrderAdded)
{
    zel::Window window(640, 480, 32, false);
    ASSERT_NE(window.getCanvas(), nullptr);
    PlainOverlay overlay("overlaytest.order");
    const std::string red = square("red.png", 102, 255, 0, 0);
    const std::string blue = square("blue.png", 102, 0, 0, 255);
    {
        LogCapture log("ImageHandler", 3);
        EXPECT_EQ(overlay.addImage(red), 0);
        // Unknown to the registry: an image without bitmap, kept in the list.
        EXPECT_EQ(overlay.addImage("overlaytest_nowhere.png"), 1);
        EXPECT_EQ(overlay.addImage(blue), 2);
        EXPECT_THAT(log.text(), HasSubstr("Did not find image overlaytest_nowhere.png"));
    }
    ASSERT_NE(overlay.getImage(1), nullptr);
    EXPECT_FALSE(overlay.getImage(1)->hasBitmap());
    EXPECT_EQ(overlay.getImage(3), nullptr);
    EXPECT_EQ(overlay.getImage(-1), nullptr);
    // With sides of 102, red covers x 100 to 201 and blue 150 to 251. So 120 is red only, 180 lies
    // in both, 240 is blue only and 300 is bare background.
    overlay.getImage(0)->setPosition(100, 100);
    overlay.getImage(2)->setPosition(150, 100);

    window.getCanvas()->fillOpaque(0x000000u);
    overlay.render();
    const testsupport::ScreenReader screen(640, 480);
    EXPECT_EQ(screen.at(120, 150), (testsupport::ScreenReader::Pixel{255, 0, 0}));
    // Where both lie the later one covers the earlier.
    EXPECT_EQ(screen.at(180, 150), (testsupport::ScreenReader::Pixel{0, 0, 255}));
    EXPECT_EQ(screen.at(240, 150), (testsupport::ScreenReader::Pixel{0, 0, 255}));
    EXPECT_EQ(screen.at(300, 150), (testsupport::ScreenReader::Pixel{0, 0, 0}));
}

TEST_F(StandardMenuOverlayTest, AnOverlayWithoutImagesDrawsNothing)
{
    zel::Window window(640, 480, 32, false);
    ASSERT_NE(window.getCanvas(), nullptr);
    PlainOverlay overlay("overlaytest.empty");
    // The green filled in here must still be there after render(), so a clear or a stray picture
    // over the centre would show.
    window.getCanvas()->fillOpaque(0x00FF00u);
    overlay.render();
    const testsupport::ScreenReader screen(640, 480);
    EXPECT_EQ(screen.at(320, 240), (testsupport::ScreenReader::Pixel{0, 255, 0}));
}

TEST_F(StandardMenuOverlayTest, RunAndStopAreLoggedOnTheFirstAndLastHolder)
{
    PlainOverlay overlay("overlaytest.run");
    LogCapture log("StandardMenuOverlay", 5);
    overlay.run();
    overlay.run();
    overlay.stop();
    overlay.stop();
    const std::string text = log.text();
    const std::string run = "[StandardMenuOverlay] onRun()";
    const std::string stop = "[StandardMenuOverlay] onStop()";
    // Both lines must be there before find() and rfind() are compared: for a missing one both give
    // npos and the equality would pass. Equal positions then mean exactly one occurrence.
    ASSERT_THAT(text, HasSubstr(run));
    ASSERT_THAT(text, HasSubstr(stop));
    EXPECT_EQ(text.find(run), text.rfind(run));
    EXPECT_EQ(text.find(stop), text.rfind(stop));
    EXPECT_LT(text.find(run), text.find(stop));
}

TEST_F(StandardMenuOverlayTest, ASecondOverlayOfTheNameKeepsItsEntryWhenTheFirstGoes)
{
    // On the heap, so that it can go while the second still lives. The second takes over the name
    // when it is built; if the first removed the entry by name alone, the last lookup would no
    // longer give the second.
    auto* first = new PlainOverlay("overlaytest.twice");
    const std::string path = square("one.png", 6, 1, 2, 3);
    first->addImage(path);
    first->addImage(path);
    PlainOverlay second("overlaytest.twice");
    EXPECT_EQ(zel::MenuOverlay::getOverlay("overlaytest.twice"), &second);
    // Each of the first overlay's images is deleted once (the sanitizer
    // reports a second delete or a leak).
    delete first;
    EXPECT_EQ(zel::MenuOverlay::getOverlay("overlaytest.twice"), &second);
}

} // namespace
