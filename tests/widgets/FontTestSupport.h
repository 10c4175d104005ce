/*
 * Builds bitmap font files in memory, loads them through zel::Font and checks the outcome. A test
 * adjusts a FontShape, encode turns it into bytes and can report where each block starts, and
 * patchU32 then damages chosen fields. The fixture writes those bytes to its scratch folder,
 * constructs the font with stderr captured, and keeps the page requests and log lines for the test
 * to inspect. Page requests add up over all loads of one test, while the log lines are replaced by
 * each load.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Files.h"
#include "support/LittleEndian.h"
#include "support/ScratchFolder.h"
#include "widgets/Font.h"

namespace fonttest {


inline const std::string realFonts = std::string(ZEL_EXTERNAL_TESTDATA) + "/bmfont";
inline const std::string generatedFonts = ZEL_FONT_FIXTURES;

// ---- A small encoder for fonts of exactly the shape a case needs ----

using testsupport::putU16;
using testsupport::putU32;
using testsupport::putU8;

// Overwrites four bytes in place, so later offsets stay valid. A block starts with a type byte and
// then its size, so the size field of the pages block is at layout.pages + 1. Four bytes must
// remain from that position, or the string grows; a position past the end throws
// std::out_of_range.
inline void patchU32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    std::string word;
    putU32(word, value);
    bytes.replace(at, 4, word);
}

// Takes plain ints so that cases need no casts. Values are narrowed without a check: an x of 65537
// would be stored as 1.
inline zel::FontChar glyph(std::uint32_t id, int x, int y, int width, int height, int xoffset, int yoffset,
                           int xadvance, int page = 0, int chnl = 15)
{
    zel::FontChar c;
    c.id = id;
    c.x = static_cast<std::uint16_t>(x);
    c.y = static_cast<std::uint16_t>(y);
    c.width = static_cast<std::uint16_t>(width);
    c.height = static_cast<std::uint16_t>(height);
    c.xoffset = static_cast<std::int16_t>(xoffset);
    c.yoffset = static_cast<std::int16_t>(yoffset);
    c.xadvance = static_cast<std::int16_t>(xadvance);
    c.page = static_cast<std::uint8_t>(page);
    c.chnl = static_cast<std::uint8_t>(chnl);
    return c;
}

struct Kerning {
    std::uint32_t first;
    std::uint32_t second;
    int amount;
};

// The defaults encode to a well-formed font of 129 bytes with its blocks at 4, 33, 53, 69 and 114.
// The fields are independent, so a case can make them disagree, for example a pageCount of 2 with
// one name.
struct FontShape {
    std::string face = "Test Face";
    unsigned lineHeight = 18;
    unsigned pageCount = 1;
    std::vector<std::string> pageNames = {"test_0.png"};
    std::string pagesPadding;  // bytes after the last name, counted by the block size
    std::vector<zel::FontChar> chars = {glyph(65, 1, 2, 9, 12, -1, 3, 10), glyph(66, 11, 2, 8, 12, 1, 3, 9)};
    // False leaves the whole block out; true with no kernings still writes a header with size 0.
    bool kerningBlock = true;
    std::vector<Kerning> kernings = {{65, 66, -1}};
};

// Byte positions of the block headers in an encoded font.
struct Layout {
    std::size_t info = 0, common = 0, pages = 0, chars = 0, kerning = 0;
};

// Appends the blocks in type order 1 to 5, noting the offset of each header just before writing
// it. Sizes count the bytes after the five-byte header, so they must be changed together with the
// fields written below them.
inline std::string encode(const FontShape& shape, Layout* layout = nullptr)
{
    Layout at;
    std::string out = "BMF";
    putU8(out, 3);

    at.info = out.size();
    putU8(out, 1);
    // 14 bytes of fixed fields, then the face and its terminator: 24 for the nine letters of "Test
    // Face".
    putU32(out, static_cast<std::uint32_t>(14 + shape.face.size() + 1));
    putU16(out, 18);   // font size
    putU8(out, 0xC0);  // bit field
    putU8(out, 0);     // char set
    putU16(out, 100);  // stretchH
    for (int i = 0; i < 8; ++i)
        putU8(out, 1);  // aa, padding, spacing, outline
    out += shape.face;
    putU8(out, 0);

    at.common = out.size();
    putU8(out, 2);
    putU32(out, 15);
    putU16(out, shape.lineHeight);
    putU16(out, 14);   // base
    putU16(out, 256);  // scaleW
    putU16(out, 128);  // scaleH
    putU16(out, shape.pageCount);
    for (int i = 0; i < 5; ++i)
        putU8(out, 0);

    at.pages = out.size();
    // The names are joined first because the block size precedes them and has to include the
    // terminators and the padding.
    std::string names;
    for (const std::string& name : shape.pageNames)
        names += name + std::string(1, '\0');
    names += shape.pagesPadding;
    putU8(out, 3);
    putU32(out, static_cast<std::uint32_t>(names.size()));
    out += names;

    at.chars = out.size();
    putU8(out, 4);
    putU32(out, static_cast<std::uint32_t>(shape.chars.size() * 20));
    for (const zel::FontChar& c : shape.chars) {
        putU32(out, c.id);
        putU16(out, c.x);
        putU16(out, c.y);
        putU16(out, c.width);
        putU16(out, c.height);
        // Signed values go out as their two's complement bits, so an offset of -1 becomes 0xFFFF.
        putU16(out, static_cast<std::uint16_t>(c.xoffset));
        putU16(out, static_cast<std::uint16_t>(c.yoffset));
        putU16(out, static_cast<std::uint16_t>(c.xadvance));
        putU8(out, c.page);
        putU8(out, c.chnl);
    }

    // Noted even when the block is left out; it then equals the size of the file.
    at.kerning = out.size();
    if (shape.kerningBlock) {
        putU8(out, 5);
        putU32(out, static_cast<std::uint32_t>(shape.kernings.size() * 10));
        for (const Kerning& k : shape.kernings) {
            putU32(out, k.first);
            putU32(out, k.second);
            putU16(out, static_cast<std::uint16_t>(k.amount));
        }
    }
    if (layout)
        *layout = at;
    return out;
}

// ---- Log lines ----

inline std::vector<std::string> fontLogLines(const std::string& captured)
{
    std::vector<std::string> lines;
    std::istringstream in(captured);
    std::string line;
    const std::string marker = "[Font] ";
    while (std::getline(in, line)) {
        // Whatever precedes the marker is cut off, and lines without it are dropped.
        const std::size_t at = line.find(marker);
        if (at != std::string::npos)
            lines.push_back(line.substr(at + marker.size()));
    }
    return lines;
}

inline std::vector<std::string> filesIn(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> paths;
    if (std::filesystem::is_directory(folder)) {
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == extension)
                paths.push_back(entry.path().string());
    }
    // Directory iteration has no specified order; sorting keeps the runs of a test comparable. A
    // folder that does not exist gives an empty list.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Every font of a test asks this loader for its pages. It answers a distinct
// token per request, never dereferenced, so tests see which page went where.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zel::Font::setPageLoader([this](const zel::String& path) {
            requested.push_back(path.getText());
            return token(requested.size() - 1);
        });
    }
    // The loader captures this fixture, so it must not outlive the test.
    void TearDown() override { zel::Font::setPageLoader(nullptr); }

    // An address inside tokens, so never null. The index wraps: request 256 gets the same token as
    // request 0.
    zel::Bitmap* token(std::size_t index) { return reinterpret_cast<zel::Bitmap*>(&tokens[index % sizeof tokens]); }

    // Reads a font and keeps the Font log lines it wrote.
    std::unique_ptr<zel::Font> load(const std::string& path)
    {
        // The capture spans the constructor alone, so captured holds nothing that the test wrote
        // before or after it.
        testing::internal::CaptureStderr();
        std::unique_ptr<zel::Font> font(new zel::Font(path));
        captured = testing::internal::GetCapturedStderr();
        logged = fontLogLines(captured);
        return font;
    }

    std::unique_ptr<zel::Font> loadBytes(const std::string& bytes, const std::string& name = "font.fnt")
    {
        fontPath = folder / name;
        testsupport::writeFile(fontPath, bytes);
        return load(fontPath);
    }

    static void expectRecord(const zel::FontChar& actual, const zel::FontChar& expected)
    {
        EXPECT_EQ(actual.id, expected.id);
        EXPECT_EQ(actual.x, expected.x) << "id " << expected.id;
        EXPECT_EQ(actual.y, expected.y) << "id " << expected.id;
        EXPECT_EQ(actual.width, expected.width) << "id " << expected.id;
        EXPECT_EQ(actual.height, expected.height) << "id " << expected.id;
        EXPECT_EQ(actual.xoffset, expected.xoffset) << "id " << expected.id;
        EXPECT_EQ(actual.yoffset, expected.yoffset) << "id " << expected.id;
        EXPECT_EQ(actual.xadvance, expected.xadvance) << "id " << expected.id;
        EXPECT_EQ(actual.page, expected.page) << "id " << expected.id;
        EXPECT_EQ(actual.chnl, expected.chnl) << "id " << expected.id;
    }

    // What an invalid font must look like: nothing of the file kept, nothing loaded.
    void expectRefused(const zel::Font& font, const std::string& what)
    {
        EXPECT_FALSE(font.isValid()) << what;
        EXPECT_EQ(font.getCharCount(), 0) << what;
        EXPECT_EQ(font.getPageCount(), 0) << what;
        EXPECT_EQ(font.getLineHeight(), 0) << what;
        EXPECT_EQ(font.getCharIndex('A'), -1) << what;
        EXPECT_TRUE(requested.empty()) << what;
        EXPECT_THROW(font.getPage(0), std::out_of_range) << what;
    }

    testsupport::ScratchFolder folder;
    std::string fontPath;
    std::vector<std::string> requested;
    std::string captured;
    std::vector<std::string> logged;
    unsigned char tokens[256] = {};
};

} // namespace fonttest
