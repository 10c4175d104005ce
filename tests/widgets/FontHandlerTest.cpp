/*
 * Checks a static registry that hands out fonts by file name and loads each name once. Every
 * request runs inside logged, which shows through the log whether a font was created, taken from
 * the registry or found invalid. The registry, the image handler's bitmaps and the log level are
 * shared by the whole process, so the fixture resets them around each test; the absolute font
 * counts depend on that.
 */
#include "widgets/FontHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Log.h"
#include "render/ImageHandler.h"
#include "render/ReaderTestSupport.h"
#include "support/LogCapture.h"
#include "widgets/Font.h"

namespace {

using testsupport::logLines;

const std::string fonts = std::string(ZEL_SOURCE_DIR) + "/data/Fonts/";

// Runs the step with stderr captured and returns the lines that carry the FontHandler tag, so
// messages from other parts cannot upset the exact comparisons.
template <class Step>
std::vector<std::string> logged(Step step)
{
    testing::internal::CaptureStderr();
    step();
    std::vector<std::string> lines;
    for (const std::string& line : logLines(testing::internal::GetCapturedStderr()))
        if (line.find("[FontHandler]") != std::string::npos)
            lines.push_back(line);
    return lines;
}

class FontHandlerTest : public testing::Test {
protected:
    // The page loader is static too and may have been replaced by another test, so the default is
    // put back. Level 5 applies while these tests compare whole log lines; TearDown sets 3.
    void SetUp() override
    {
        zel::FontHandler::unloadAll();
        zel::Font::setPageLoader(zel::Font::defaultPageLoader());
        zel::Log::setTagMaxLevel("FontHandler", 5);
    }
    void TearDown() override
    {
        // Fonts go before the bitmaps, because their pages point into the image handler.
        zel::FontHandler::unloadAll();
        zel::ImageHandler::getInstance()->unloadAll();
        zel::Log::setTagMaxLevel("FontHandler", 3);
    }
};

TEST_F(FontHandlerTest, AValidFontIsLoadedOnceAndItsPagesArePersistentBitmaps)
{
    const std::string name = fonts + "DejaVuSans-14.fnt";
    zel::Font* first = nullptr;
    EXPECT_EQ(logged([&] { first = zel::FontHandler::getFont(zel::String(name)); }),
              std::vector<std::string>{"   [FontHandler] Successfully created new font " + name});
    ASSERT_TRUE(first->isValid());
    zel::Font* second = nullptr;
    EXPECT_EQ(logged([&] { second = zel::FontHandler::getFont(zel::String(name)); }), std::vector<std::string>{});
    EXPECT_EQ(first, second);
    EXPECT_EQ(zel::FontHandler::getFontCount(), 1);

    ASSERT_EQ(first->getPageCount(), 1);
    zel::Bitmap* page = first->getPage(0);
    ASSERT_NE(page, nullptr);
    const auto& bitmaps = zel::ImageHandler::getInstance()->getBitmaps();
    const auto entry = bitmaps.find(zel::String(fonts + "DejaVuSans-14_0.png"));
    ASSERT_NE(entry, bitmaps.end());
    EXPECT_EQ(entry->second.bitmap, page);
    EXPECT_EQ(entry->second.lifetime, zel::ImageHandler::LIFETIME_PERSISTENT);
}

// Invalid fonts are registered as well: six requests for three names end with three entries, and
// the second request for a name returns the same pointer but warns again.
TEST_F(FontHandlerTest, AnInvalidFontIsKeptAndWarnedAboutAtEveryRequest)
{
    const std::vector<std::string> names = {fonts + "missing.fnt", fonts + "DejaVuSans-14.cfg", ""};
    for (const std::string& name : names) {
        const std::string warning = " w [FontHandler] Invalid font " + name;
        zel::Font* first = nullptr;
        EXPECT_EQ(logged([&] { first = zel::FontHandler::getFont(zel::String(name)); }),
                  std::vector<std::string>{warning})
            << name;
        ASSERT_NE(first, nullptr);
        EXPECT_FALSE(first->isValid());
        EXPECT_EQ(logged([&] { EXPECT_EQ(zel::FontHandler::getFont(zel::String(name)), first); }),
                  std::vector<std::string>{warning});
    }
    EXPECT_EQ(zel::FontHandler::getFontCount(), 3);
}

TEST_F(FontHandlerTest, UnloadAllEmptiesTheRegistryAndTheNextRequestLoadsAfresh)
{
    zel::FontHandler::unloadAll();
    EXPECT_EQ(zel::FontHandler::getFontCount(), 0);
    const std::string name = fonts + "DejaVuSerif-18.fnt";
    zel::FontHandler::getFont(zel::String(name));
    zel::FontHandler::unloadAll();
    EXPECT_EQ(zel::FontHandler::getFontCount(), 0);
    // The success line appears a second time, which a font still in the registry would not
    // produce.
    EXPECT_EQ(logged([&] { zel::FontHandler::getFont(zel::String(name)); }),
              std::vector<std::string>{"   [FontHandler] Successfully created new font " + name});
}

} // namespace
