/*
 * Runs the font reader over files on disk: samples with known contents, deliberately broken ones
 * and the fonts the program ships with. Each test calls the fixture's load, which fills logged
 * with the font's messages and requested with the page paths asked for, and then compares these
 * and the font's getters with the expected values. The page list grows over several loads, so
 * loops clear it before each one, whereas logged is expected to describe the latest load alone.
 */
#include "widgets/Font.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/DrawnText.h"
#include "widgets/FontTestSupport.h"

// The font reader against real files written by others, the fonts of our own
// generator and the program's fonts.
namespace {

namespace fs = std::filesystem;

using fonttest::filesIn;
using fonttest::FontTest;
using fonttest::generatedFonts;
using fonttest::glyph;
using fonttest::realFonts;

// ---- Real files written by others ----

TEST_F(FontTest, SmallSampleReadsAsItsExpectedValues)
{
    // A sample small enough to check by hand. The glyph arguments run id, x, y, width, height, x
    // offset, y offset, advance, page and channel, so the first record is character 10 at (281,
    // 9), 4 by 7 pixels.
    const std::string path = realFonts + "/ok/small.bin";
    std::unique_ptr<zel::Font> font = load(path);
    ASSERT_TRUE(font->isValid());
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(font->getLineHeight(), 32);
    EXPECT_EQ(font->getPageCount(), 1);
    EXPECT_EQ(requested, std::vector<std::string>{realFonts + "/ok/small_sheet_0.png"});
    ASSERT_EQ(font->getCharCount(), 2);
    expectRecord(font->getChar(0), glyph(10, 281, 9, 4, 7, 2, 24, 8, 0, 15));
    expectRecord(font->getChar(1), glyph(32, 0, 0, 7, 20, 4, 17, 9, 0, 4));
    EXPECT_EQ(font->getCharIndex(10), 0);
    EXPECT_EQ(font->getCharIndex(32), 1);
    // Id 33 lies just past the largest id, and 20 falls in the gap between 10 and 32. Both must
    // answer -1 and not a neighbour's index.
    EXPECT_EQ(font->getCharIndex(33), -1);
    EXPECT_EQ(font->getCharIndex(20), -1);
}

// The text form of the same font serves as the reference. It is parsed here line by line with a
// regular expression, independently of the reader under test, and the binary form must then agree
// record by record and in the same order.
TEST_F(FontTest, MediumSampleMatchesItsTextForm)
{
    const std::string text = testsupport::readFile(realFonts + "/ok/medium.txt");
    ASSERT_FALSE(text.empty());
    std::vector<zel::FontChar> expected;
    std::vector<std::string> pages;
    int lineHeight = -1;
    std::istringstream lines(text);
    std::string line;
    // Matches key=value, where the value is a quoted string or a whole number with an optional
    // minus. Of a list such as 1,2,3 just the first number is kept.
    const std::regex value("(\\w+)=(\"[^\"]*\"|-?\\d+)");
    while (std::getline(lines, line)) {
        std::map<std::string, std::string> fields;
        for (std::sregex_iterator m(line.begin(), line.end(), value), end; m != end; ++m)
            fields[(*m)[1]] = (*m)[2];
        auto number = [&fields](const char* key) { return std::stoi(fields.at(key)); };
        // A match of rfind at position 0 means the line starts with that word. The space belongs
        // to the test: without it a line starting with chars would be taken for a char record.
        if (line.rfind("common ", 0) == 0) {
            lineHeight = number("lineHeight");
        } else if (line.rfind("page ", 0) == 0) {
            const std::string file = fields.at("file");
            // Drops the quotes, which the expression leaves in the value: the first character and
            // the last.
            pages.push_back(realFonts + "/ok/" + file.substr(1, file.size() - 2));
        } else if (line.rfind("char ", 0) == 0) {
            expected.push_back(glyph(static_cast<std::uint32_t>(number("id")), number("x"), number("y"),
                                     number("width"), number("height"), number("xoffset"), number("yoffset"),
                                     number("xadvance"), number("page"), number("chnl")));
        }
    }
    // Guards the comparison itself: if the parser matched nothing, the loop below would have
    // nothing to check.
    ASSERT_EQ(expected.size(), 191u);

    std::unique_ptr<zel::Font> font = load(realFonts + "/ok/medium.bin");
    ASSERT_TRUE(font->isValid());
    EXPECT_EQ(font->getLineHeight(), lineHeight);
    EXPECT_EQ(font->getPageCount(), 2);
    EXPECT_EQ(requested, pages);
    ASSERT_EQ(font->getCharCount(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expectRecord(font->getChar(static_cast<int>(i)), expected[i]);
        // Looking an id up leads back to its own position, which holds because no id occurs twice
        // in this sample.
        EXPECT_EQ(font->getCharIndex(expected[i].id), static_cast<int>(i));
    }
}

// A font without pages and characters is still valid, and a font with two pages asks for them in
// the order of the file.
TEST_F(FontTest, OtherValidSamplesRead)
{
    const struct {
        const char* file;
        int pages;
        int chars;
        std::vector<std::string> pageNames;
    } cases[] = {
        {"empty.bin", 0, 0, {}},
        {"multi-page.bin", 2, 2, {"small_sheet_0.png", "small_sheet_1.png"}},
    };
    for (const auto& c : cases) {
        requested.clear();
        std::unique_ptr<zel::Font> font = load(realFonts + "/ok/" + c.file);
        EXPECT_TRUE(font->isValid()) << c.file;
        EXPECT_EQ(font->getPageCount(), c.pages) << c.file;
        EXPECT_EQ(font->getCharCount(), c.chars) << c.file;
        std::vector<std::string> expected;
        for (const std::string& name : c.pageNames)
            expected.push_back(realFonts + "/ok/" + name);
        EXPECT_EQ(requested, expected) << c.file;
    }
}

TEST_F(FontTest, MalformedSamplesAreRefused)
{
    const std::vector<std::string> files = filesIn(realFonts + "/bad", ".bin");
    // The fixed number makes the test fail if the folder is missing or a sample is lost, where the
    // loop alone would pass.
    ASSERT_EQ(files.size(), 5u);
    for (const std::string& file : files) {
        requested.clear();
        std::unique_ptr<zel::Font> font = load(file);
        expectRefused(*font, file);
        ASSERT_EQ(logged.size(), 1u) << file;
        // Compares the start of the message and leaves room for a reason after it.
        EXPECT_EQ(logged[0].rfind("Font " + file + " invalid", 0), 0u) << logged[0];
    }
}

// ---- Fonts of our own generator ----

TEST_F(FontTest, GeneratedMalformedFontsAreRefused)
{
    const std::string malformed = generatedFonts + "/malformed";
    const std::vector<std::string> files = filesIn(malformed, ".fnt");
    // Guards against an empty folder passing: the variants the reader must know.
    for (const char* kind : {"chars-size-not-multiple-of-20", "huge-char-id", "max-char-id", "page-out-of-range",
                             "page-name-absolute", "page-name-dotdot", "kerning-record-cut", "truncated-chars"})
        EXPECT_TRUE(fs::exists(malformed + "/" + kind + ".fnt")) << kind;

    for (const std::string& file : files) {
        requested.clear();
        std::unique_ptr<zel::Font> font = load(file);
        // The one sound file in the folder acts as a control: it shows that the others are refused
        // for their damage and not for something all the files share.
        if (fs::path(file).filename() == "good.fnt") {
            EXPECT_TRUE(font->isValid());
            EXPECT_EQ(font->getCharCount(), 191);
            EXPECT_EQ(requested, std::vector<std::string>{malformed + "/good_0.png"});
            continue;
        }
        expectRefused(*font, file);
        ASSERT_EQ(logged.size(), 1u) << file;
        EXPECT_EQ(logged[0].rfind("Font " + file + " invalid", 0), 0u) << logged[0];
    }
}

TEST_F(FontTest, GeneratedMultiPageFontNamesEveryPage)
{
    const std::string path = generatedFonts + "/multipage/Sans-24.fnt";
    std::unique_ptr<zel::Font> font = load(path);
    ASSERT_TRUE(font->isValid());
    ASSERT_GT(font->getPageCount(), 1);
    ASSERT_EQ(static_cast<int>(requested.size()), font->getPageCount());
    for (int page = 0; page < font->getPageCount(); ++page) {
        EXPECT_TRUE(fs::exists(requested[page])) << requested[page];
        // The fixture's loader answers with tokens in place of bitmaps, so this proves that page n
        // of the font is the result of the nth request.
        EXPECT_EQ(font->getPage(page), token(page));
    }
    // Counts the characters on each page to show that no page is idle. The at call throws if a
    // character names a page past the end.
    std::vector<int> glyphsOnPage(font->getPageCount(), 0);
    for (int i = 0; i < font->getCharCount(); ++i)
        ++glyphsOnPage.at(font->getChar(i).page);
    for (int page = 0; page < font->getPageCount(); ++page)
        EXPECT_GT(glyphsOnPage[page], 0) << "page " << page;
}

TEST_F(FontTest, ProgramFontsCoverTheCareerCharacters)
{
    const std::vector<std::string> files = filesIn(std::string(ZEL_SOURCE_DIR) + "/data/Fonts", ".fnt");
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        requested.clear();
        std::unique_ptr<zel::Font> font = load(file);
        ASSERT_TRUE(font->isValid()) << file;
        EXPECT_TRUE(logged.empty()) << file;
        EXPECT_GT(font->getLineHeight(), 0) << file;
        ASSERT_EQ(static_cast<int>(requested.size()), font->getPageCount()) << file;
        for (const std::string& page : requested)
            EXPECT_TRUE(fs::exists(page)) << page;
        // Covers 32 to 126 and 160 to 255; the codes 127 to 159 are skipped. The counter is wider
        // than a byte, because an unsigned char would wrap from 255 to 0 and the loop would not
        // end.
        for (unsigned c = 32; c <= 255; ++c) {
            if (c >= 127 && c < 160)
                continue;
            const int index = font->getCharIndex(c);
            ASSERT_GE(index, 0) << file << " lacks " << c;
            EXPECT_LT(font->getChar(index).page, font->getPageCount()) << file;
        }
        EXPECT_GE(font->getCharIndex('|'), 0) << file;
        // Every byte a page shows of a name from outside.
        for (unsigned c = 0; c <= 255; ++c)
            EXPECT_TRUE(!zel::DrawnText::drawn(static_cast<unsigned char>(c)) || font->getCharIndex(c) >= 0)
                << file << " lacks " << c;
    }
}

} // namespace
