/*
 * Builds font files in memory, damages them in chosen places and checks what the reader makes of
 * them. A FontShape describes a sound font, encode turns it into bytes and reports in a Layout
 * where each block starts, and patchU32 overwrites single sizes at those places. The result goes
 * through loadBytes or load, after which the tests read the font, the page paths in requested and
 * the messages in logged. The later tests cover the description file, whose tables are filled even
 * when the font file itself cannot be used.
 */
#include "widgets/Font.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"
#include "widgets/FontTestSupport.h"

namespace {

namespace fs = std::filesystem;

using fonttest::encode;
using fonttest::FontShape;
using fonttest::FontTest;
using fonttest::glyph;
using fonttest::Layout;
using fonttest::patchU32;

// ---- Well-formed files ----

TEST_F(FontTest, ReadsEveryFieldOfAWellFormedFont)
{
    FontShape shape;
    shape.lineHeight = 23;
    shape.pageCount = 2;
    shape.pageNames = {"test_0.png", "test_1.png"};
    // The third record holds extremes: 65535 must not turn negative in the unsigned fields, while
    // -32768 and the advance of -1 must keep their sign.
    shape.chars = {glyph(32, 0, 0, 0, 0, 0, 17, 5), glyph(65, 300, 4, 12, 14, -2, 3, 11, 1, 4),
                  glyph(228, 65535, 65534, 65533, 1, -32768, 32767, -1, 0, 255)};
    std::unique_ptr<zel::Font> font = loadBytes(encode(shape));

    ASSERT_TRUE(font->isValid());
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(font->getLineHeight(), 23);
    ASSERT_EQ(font->getCharCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(font->getCharIndex(shape.chars[i].id), i);
        expectRecord(font->getChar(i), shape.chars[i]);
    }
    ASSERT_EQ(font->getPageCount(), 2);
    EXPECT_EQ(requested, (std::vector<std::string>{folder / "test_0.png", folder / "test_1.png"}));
    EXPECT_EQ(font->getPage(0), token(0));
    EXPECT_EQ(font->getPage(1), token(1));
    // A page index equal to the count throws, unlike an unknown character id, which answers -1.
    EXPECT_THROW(font->getPage(2), std::out_of_range);
    EXPECT_EQ(font->getFileName(), fontPath);
}

TEST_F(FontTest, CharacterIndexCoversExactlyTheIdsOfTheFile)
{
    FontShape shape;
    shape.chars = {glyph(10, 1, 1, 1, 1, 0, 0, 1), glyph(65, 2, 2, 2, 2, 0, 0, 2), glyph(66, 3, 3, 3, 3, 0, 0, 3),
                  glyph(65, 4, 4, 4, 4, 0, 0, 4)};
    std::unique_ptr<zel::Font> font = loadBytes(encode(shape));

    ASSERT_TRUE(font->isValid());
    EXPECT_EQ(font->getCharCount(), 4);
    // The later of two records with one id wins; the earlier stays in the list.
    EXPECT_EQ(font->getCharIndex(65), 3);
    EXPECT_EQ(font->getChar(1).x, 2);
    EXPECT_EQ(font->getCharIndex(10), 0);
    EXPECT_EQ(font->getCharIndex(66), 2);
    // The misses cover an id below the smallest, one in a gap, one just past the largest and the
    // largest 32-bit value, which must not be used as an index into a table.
    EXPECT_EQ(font->getCharIndex(0), -1);
    EXPECT_EQ(font->getCharIndex(32), -1);
    EXPECT_EQ(font->getCharIndex(67), -1);
    EXPECT_EQ(font->getCharIndex(0xFFFFFFFFu), -1);
}

TEST_F(FontTest, ReadsTheOptionalAndLooseShapesOfWellFormedFiles)
{
    struct Case {
        const char* name;
        FontShape shape;
        std::vector<std::string> pages;
    };
    FontShape noKerning;
    noKerning.kerningBlock = false;
    FontShape emptyKerning;
    emptyKerning.kernings.clear();
    FontShape paddedPages;
    // The length is given because the text starts with zero bytes; without it the string would end
    // at the first of them and be empty.
    paddedPages.pagesPadding = std::string("\0\0\0junk", 7);
    FontShape dotsInName;
    // Two points are harmless inside a name. They are refused as a whole path component, as the
    // malformed cases show.
    dotsInName.pageNames = {"sheet..0.png"};
    FontShape subFolderPage;
    subFolderPage.pageNames = {"pages/test_0.png"};
    FontShape noChars;
    noChars.chars.clear();
    noChars.kernings.clear();
    FontShape largestId;
    // Joins the two characters a default shape has, so it gets index 2, which the last check of
    // this test looks up.
    largestId.chars.push_back(glyph(zel::Font::maxCharId, 1, 1, 1, 1, 0, 0, 1));
    const Case cases[] = {
        {"no kerning block", noKerning, {"test_0.png"}},
        {"empty kerning block", emptyKerning, {"test_0.png"}},
        {"padding after the last page name", paddedPages, {"test_0.png"}},
        {"two points inside a page name", dotsInName, {"sheet..0.png"}},
        {"page in a subfolder", subFolderPage, {"pages/test_0.png"}},
        {"no characters", noChars, {"test_0.png"}},
        {"the largest character id", largestId, {"test_0.png"}},
    };
    for (const Case& c : cases) {
        requested.clear();
        std::unique_ptr<zel::Font> font = loadBytes(encode(c.shape));
        EXPECT_TRUE(font->isValid()) << c.name;
        EXPECT_TRUE(logged.empty()) << c.name;
        EXPECT_EQ(font->getCharCount(), static_cast<int>(c.shape.chars.size())) << c.name;
        std::vector<std::string> expected;
        for (const std::string& page : c.pages)
            expected.push_back(folder / page);
        EXPECT_EQ(requested, expected) << c.name;
    }

    // The last page name may end with the block instead of a zero byte.
    FontShape shape;
    Layout layout;
    std::string bytes = encode(shape, &layout);
    // Removes the byte just before the chars block, which is the zero that ends the page name, and
    // lowers the declared size to match. For test_0.png the block shrinks from 11 to 10 bytes.
    bytes.erase(layout.chars - 1, 1);
    patchU32(bytes, layout.pages + 1, static_cast<std::uint32_t>(shape.pageNames[0].size()));
    requested.clear();
    std::unique_ptr<zel::Font> font = loadBytes(bytes);
    EXPECT_TRUE(font->isValid());
    EXPECT_EQ(requested, std::vector<std::string>{folder / "test_0.png"});

    std::unique_ptr<zel::Font> largest = loadBytes(encode(largestId));
    EXPECT_EQ(largest->getCharIndex(zel::Font::maxCharId), 2);
}

// Without a loader the font remains valid and keeps its page count, so a caller has to expect null
// from getPage.
TEST_F(FontTest, WithoutAnImageRegistryPagesStayEmptySlots)
{
    zel::Font::setPageLoader(nullptr);
    FontShape shape;
    shape.pageCount = 2;
    shape.pageNames = {"a.png", "b.png"};
    std::unique_ptr<zel::Font> font = loadBytes(encode(shape));
    ASSERT_TRUE(font->isValid());
    ASSERT_EQ(font->getPageCount(), 2);
    EXPECT_EQ(font->getPage(0), nullptr);
    EXPECT_EQ(font->getPage(1), nullptr);
}

// ---- Refused files ----

TEST_F(FontTest, WrongSignatureIsRefusedWithTheFontsOwnMessage)
{
    const std::string good = encode(FontShape());
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"version 2", "BMF" + std::string(1, '\2') + good.substr(4)},
        {"BMG", "BMG" + good.substr(3)},
        {"text form", "info face=\"Arial\" size=32\n"},
        {"two bytes", "BM"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        requested.clear();
        std::unique_ptr<zel::Font> font = loadBytes(c.bytes);
        expectRefused(*font, c.name);
        EXPECT_EQ(logged, std::vector<std::string>{"Font " + fontPath + " invalid"}) << c.name;
    }
}

TEST_F(FontTest, MalformedBlocksAreRefusedWithTheReason)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    std::vector<Case> cases;
    Layout at;
    const FontShape base;
    const std::string good = encode(base, &at);
    // Takes the shape by value, so each change works on its own copy and base stays sound for the
    // next case.
    auto with = [](FontShape shape, auto change) {
        change(shape);
        return encode(shape);
    };

    {
        std::string b = good;
        // Adds seven bytes at the end of the chars block and declares them, 2 * 20 + 7 = 47. The
        // blocks still line up, so the odd size is the one thing wrong.
        b.insert(at.kerning, 7, '\0');
        patchU32(b, at.chars + 1, 2 * 20 + 7);
        cases.push_back({"chars size 20 x records + 7", b, "has 47 bytes, not a whole number of 20-byte records"});
    }
    {
        std::string b = good;
        // 4294967280 is 20 times 214748364, a whole number of records, so the size has to be
        // caught against the length of the file and not by its remainder.
        patchU32(b, at.chars + 1, 0xFFFFFFF0u);
        cases.push_back({"chars size past the end", b, "declares 4294967280 bytes"});
    }
    cases.push_back({"id 2147483647",
                     with(base, [](FontShape& s) { s.chars.back().id = 0x7FFFFFFF; }),
                     "has the id 2147483647, past the largest 1114111"});
    cases.push_back({"id 4294967295",
                     with(base, [](FontShape& s) { s.chars.back().id = 0xFFFFFFFF; }),
                     "has the id 4294967295"});
    cases.push_back({"id one past the last code point",
                     with(base, [](FontShape& s) { s.chars.back().id = zel::Font::maxCharId + 1; }),
                     "has the id 1114112"});
    // Pages count from 0, so with one page the first wrong number is 1. The record starts at chars
    // + 5, after one type byte and four size bytes.
    cases.push_back({"page equal to the page count",
                     with(base, [](FontShape& s) { s.chars[0].page = 1; }),
                     "character 65 at byte " + std::to_string(at.chars + 5) + " is on page 1 of a font with 1 page(s)"});
    cases.push_back({"page far above the page count",
                     with(base, [](FontShape& s) { s.chars[1].page = 255; }), "is on page 255"});
    cases.push_back({"no pages but characters",
                     with(base, [](FontShape& s) {
                         s.pageCount = 0;
                         s.pageNames.clear();
                     }),
                     "is on page 0 of a font with 0 page(s)"});
    // The common block's count and the names in the pages block are separate statements that must
    // agree. Trusting the count alone would mean looking for 65534 names that are not there.
    cases.push_back({"65535 pages counted, one named",
                     with(base, [](FontShape& s) { s.pageCount = 65535; }),
                     "names 1 page(s), the common block counts 65535"});
    {
        std::string b = good;
        patchU32(b, at.pages + 1, 0x7FFFFFFF);
        cases.push_back({"pages size past the end", b, "declares 2147483647 bytes, only"});
    }
    // Covers absolute paths, drive letters with and without a separator, and a parent step at the
    // start, in the middle or at the end, with both kinds of slash. Page names come from the font
    // file, so none may point outside its folder.
    const char* escaping[] = {"/tmp/test_0.png", "\\tmp\\test_0.png", "C:\\fonts\\test_0.png", "c:test_0.png",
                              "../test_0.png", "..\\test_0.png", "pages/../../test_0.png", "pages\\..", ".."};
    for (const char* name : escaping) {
        cases.push_back({name, with(base, [name](FontShape& s) { s.pageNames = {name}; }),
                         "the name of page 0 leaves the font's folder"});
    }
    // The escape \x1f takes in every hex digit that follows, so the next letter must not be one of
    // a to f; here it is i. The byte is 31, the last one below the space.
    cases.push_back({"control byte in a page name",
                     with(base, [](FontShape& s) { s.pageNames = {"\x1finary_0.png"}; }),
                     "the name of page 0 holds the control byte 31"});
    cases.push_back({"control byte in the face name",
                     with(base, [](FontShape& s) { s.face = "\x1frial"; }),
                     "the font name holds the control byte 31"});
    {
        std::string b = good;
        // The fixed fields take 14 bytes and the font name 10; the added 1 declares 25 where 24
        // are used.
        patchU32(b, at.info + 1, 14 + 10 + 1);
        cases.push_back({"info size one too large", b,
                         "the info block at byte 4 declares 25 bytes, its fields and font name take 24"});
    }
    {
        std::string b = good;
        // Inserts the sixteenth byte where the pages block began, which is the end of the common
        // block, so the blocks after it still follow one another correctly.
        b.insert(at.pages, 1, '\0');
        patchU32(b, at.common + 1, 16);
        cases.push_back({"common block of 16 bytes", b, "declares 16 bytes, not 15"});
    }
    {
        std::string b = good;
        // The base font has one pair of 10 bytes, so a size of 16 is no multiple and also runs
        // past the end. The expected reason is the multiple.
        patchU32(b, at.kerning + 1, 16);
        cases.push_back({"kerning size 16", b, "has 16 bytes, not a whole number of 10-byte pairs"});
    }
    {
        FontShape shape = base;
        shape.kernings.push_back({66, 65, 2});
        const std::string two = encode(shape);
        // A pair is two four-byte ids and a two-byte amount. Cutting 2 bytes leaves the ids
        // without their amount, and cutting 7 leaves three bytes of the first id.
        cases.push_back({"file ends after the ids of the last kerning pair", two.substr(0, two.size() - 2),
                         "inside kerning pair 2 of 2"});
        cases.push_back({"file ends inside an id of the last kerning pair", two.substr(0, two.size() - 7),
                         "inside kerning pair 2 of 2"});
        // Keeps the type byte and two of the four size bytes. The position from the base font
        // still fits, because the two files differ from the kerning block on.
        cases.push_back({"file ends inside the kerning header", two.substr(0, at.kerning + 3),
                         "inside the kerning block's header"});
    }

    for (const Case& c : cases) {
        requested.clear();
        std::unique_ptr<zel::Font> font = loadBytes(c.bytes);
        expectRefused(*font, c.name);
        // Has to stop the test, because the checks below index the first message.
        ASSERT_EQ(logged.size(), 1u) << c.name;
        const std::string prefix = "Font " + fontPath + " invalid: ";
        EXPECT_EQ(logged[0].compare(0, prefix.size(), prefix), 0) << c.name << ": " << logged[0];
        EXPECT_NE(logged[0].find(c.reason), std::string::npos) << c.name << ": " << logged[0];
    }
}

// Tries every length from 0 to one byte short of the whole file, so each check for the end of the
// data is met at each field. One length is valid, the exact end of the chars block; a single byte
// more starts a kerning header that must be complete.
TEST_F(FontTest, EveryCutOfTheFileIsRefusedExceptAfterTheCharsBlock)
{
    FontShape shape;
    shape.pageCount = 2;
    shape.pageNames = {"test_0.png", "test_1.png"};
    shape.chars.push_back(glyph(67, 5, 5, 5, 5, 0, 0, 5, 1));
    shape.kernings.push_back({66, 67, -2});
    Layout at;
    const std::string bytes = encode(shape, &at);
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        requested.clear();
        std::unique_ptr<zel::Font> font = loadBytes(bytes.substr(0, length));
        if (length == at.kerning) {
            // A font may end with its chars block: it simply has no kerning.
            EXPECT_TRUE(font->isValid());
            EXPECT_EQ(font->getCharCount(), 3);
        } else {
            expectRefused(*font, "cut after " + std::to_string(length) + " bytes");
            EXPECT_EQ(logged.size(), 1u) << length;
        }
    }
}

TEST_F(FontTest, OversizedFileIsRefusedBeforeItIsRead)
{
    fontPath = folder / "huge.fnt";
    testsupport::writeFile(fontPath, encode(FontShape()));
    // Lengthens a sound font to one byte over the limit of 67108864, so the size is the sole
    // reason to refuse it. The message appears in the whole captured output and not among the
    // font's own lines in logged.
    fs::resize_file(fontPath, static_cast<std::uintmax_t>(zel::Font::maxFileSize) + 1);
    std::unique_ptr<zel::Font> font = load(fontPath);
    expectRefused(*font, "oversized file");
    EXPECT_TRUE(logged.empty());
    EXPECT_NE(captured.find(fontPath + " not read: it holds 67108865 bytes"), std::string::npos) << captured;
}

TEST_F(FontTest, MissingFontFileLeavesAnInvalidFontWithoutALogLine)
{
    testsupport::writeFile(folder / "absent.cfg", "charoffset 2\nwidthofchar A 7\n");
    std::unique_ptr<zel::Font> font = load(folder / "absent.fnt");
    expectRefused(*font, "missing file");
    EXPECT_TRUE(logged.empty());
    // The description file is read all the same.
    EXPECT_EQ(font->getCharOffset(), 2);
    EXPECT_EQ(font->getWidthOfChar('A'), 7);

    // A folder in place of a file must give an invalid font as well, not an exception.
    std::unique_ptr<zel::Font> folderFont = load(folder.path);
    EXPECT_FALSE(folderFont->isValid());
}

// ---- Description file ----

TEST_F(FontTest, DescriptionLinesSetTheSpacingTables)
{
    struct Case {
        const char* lines;
        int charOffset;
        unsigned char code;
        int width;
        int offset;
        int advance;
    };
    const Case cases[] = {
        {"charoffset 1", 1, 'A', -1, 0, 0},
        {"CHAROFFSET 2", 2, 'A', -1, 0, 0},
        {"charoffset", 0, 'A', -1, 0, 0},
        {"charoffset (5)", 0, 'A', -1, 0, 0},
        {"charoffset -3\ncharoffset 4", 4, 'A', -1, 0, 0},
        {"widthofchar (65) 7", 0, 'A', 7, 0, 0},
        {"widthofchar (321) 9", 0, 'A', 9, 0, 0},
        {"widthofchar (32) 6", 0, ' ', 6, 0, 0},
        {"widthofchar \" \" 4", 0, ' ', 4, 0, 0},
        {"widthofchar ' ' 4", 0, ' ', 4, 0, 0},
        {"widthofchar A 0", 0, 'A', 0, 0, 0},
        {"widthofchar A", 0, 'A', -1, 0, 0},
        {"WidthOfChar\tA\t5", 0, 'A', 5, 0, 0},
        {"widthofchar A 5\r\n\r\nwidthofchar A 3\r\n", 0, 'A', 3, 0, 0},
        {"singlecharoffset i 1 -1", 0, 'i', -1, 1, -1},
        {"singlecharoffset A 2", 0, 'A', -1, 2, 0},
        {"singlecharoffset A", 0, 'A', -1, 0, 0},
        {"singlecharoffset (228) -2 3", 0, 228, -1, -2, 3},
        {"singlecharoffset \"Ab\" 4 5", 0, 'A', -1, 4, 5},
        {"kerning A B 3\n# widthofchar A 3", 0, 'A', -1, 0, 0},
        {"widthofchar (255) 11", 0, 255, 11, 0, 0},
    };
    testsupport::writeFile(folder / "font.fnt", "");
    for (const Case& c : cases) {
        testsupport::writeFile(folder / "font.cfg", c.lines);
        std::unique_ptr<zel::Font> font = load(folder / "font.fnt");
        EXPECT_EQ(font->getCharOffset(), c.charOffset) << c.lines;
        EXPECT_EQ(font->getWidthOfChar(c.code), c.width) << c.lines;
        EXPECT_EQ(font->getSingleCharOffset(c.code), c.offset) << c.lines;
        EXPECT_EQ(font->getSingleCharAdvance(c.code), c.advance) << c.lines;
        // Neighbours keep their defaults.
        const unsigned char below = static_cast<unsigned char>(c.code - 1);
        EXPECT_EQ(font->getWidthOfChar(below), -1) << c.lines;
        EXPECT_EQ(font->getSingleCharOffset(below), 0) << c.lines;
        EXPECT_EQ(font->getSingleCharAdvance(below), 0) << c.lines;
    }
}

// The tables reach no further than the highest code set, and reads past the end answer the
// default: 101 gives -1 after 100 was set. The entries created below the code must hold that
// default too, as 99 and 199 show.
TEST_F(FontTest, SettersGrowTheirTablesUpToTheCode)
{
    testsupport::writeFile(folder / "font.fnt", "");
    std::unique_ptr<zel::Font> font = load(folder / "font.fnt");
    EXPECT_EQ(font->getWidthOfChar(255), -1);
    font->setWidthOfChar(100, 3);
    EXPECT_EQ(font->getWidthOfChar(99), -1);
    EXPECT_EQ(font->getWidthOfChar(100), 3);
    EXPECT_EQ(font->getWidthOfChar(101), -1);
    font->setSingleCharOffset(200, -4, 6);
    EXPECT_EQ(font->getSingleCharOffset(10), 0);
    EXPECT_EQ(font->getSingleCharAdvance(199), 0);
    EXPECT_EQ(font->getSingleCharOffset(200), -4);
    EXPECT_EQ(font->getSingleCharAdvance(200), 6);
    EXPECT_EQ(font->getSingleCharAdvance(255), 0);
}

// The description name is the given name through its point, then cfg; without a point, cfg is
// added to the whole name. The point may belong to a folder, so Fonts.v2/big leads to Fonts.cfg.
// The page folder is what stands before the last forward slash, even though a name with a
// backslash still opens the file in Fonts.
TEST_F(FontTest, PageFolderAndDescriptionNameComeFromTheFileName)
{
    struct Case {
        const char* name;       // as handed to the font
        const char* stored;     // where the font file lies in the working folder
        const char* description;
        const char* page;       // path the page is asked for
    };
    const Case cases[] = {
        {"Fonts/big.fnt", "Fonts/big.fnt", "Fonts/big.cfg", "Fonts/big_0.png"},
        {"big.fnt", "big.fnt", "big.cfg", "big_0.png"},
        // A backslash does not start the page folder.
        {"Fonts\\big.fnt", "Fonts/big.fnt", "Fonts/big.cfg", "big_0.png"},
        {"./Fonts/big", "Fonts/big", ".cfg", "./Fonts/big_0.png"},
        {"Fonts/big", "Fonts/big", "Fonts/bigcfg", "Fonts/big_0.png"},
        {"Fonts.v2/big", "Fonts.v2/big", "Fonts.cfg", "Fonts.v2/big_0.png"},
    };
    FontShape shape;
    shape.pageNames = {"big_0.png"};
    const std::string bytes = encode(shape);
    for (const Case& c : cases) {
        testsupport::ScratchFolder work;
        fs::create_directories(work / "Fonts");
        fs::create_directories(work / "Fonts.v2");
        testsupport::writeFile(work / c.stored, bytes);
        testsupport::writeFile(work / c.description, "charoffset 3\n");
        // Entered after the files are written. Being declared after work, it is destroyed first,
        // so the working folder is left before the scratch folder goes.
        testsupport::ScopedWorkingFolder inside(work.path);
        requested.clear();
        std::unique_ptr<zel::Font> font = load(c.name);
        EXPECT_TRUE(font->isValid()) << c.name;
        EXPECT_EQ(font->getCharOffset(), 3) << c.name;
        EXPECT_EQ(requested, std::vector<std::string>{c.page}) << c.name;
        // The name is kept exactly as handed in, with its backslash or leading point.
        EXPECT_EQ(font->getFileName(), c.name);
    }
}

} // namespace
