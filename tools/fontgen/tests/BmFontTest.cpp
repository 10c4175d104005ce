/*
 * Holds encodeBmFont to sample files, byte for byte, and checks that the block spans it reports
 * match the bytes. The fonts to encode come from typed-in values, from the defaults of BmFont, or,
 * for the large sample, from its text form, which textFields splits into keys and
 * mediumFontFromText turns into records. A final test pins the byte order and the negative numbers
 * with extreme values.
 */
#include "BmFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

using namespace fontgen;

namespace {

// A file that cannot be opened gives an empty vector, so the caller has to check for that. The
// stream buffer iterators take each byte as it is, where formatted reading would skip white space.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// FONTGEN_REAL_FONTS has to be defined by the build as a string with the folder of the samples.
std::string bmfontPath(const std::string& name) { return std::string(FONTGEN_REAL_FONTS) + "/ok/" + name; }

// The values of small.json.
BmFont smallFont() {
    BmFont f;
    f.info.fontSize = 32;
    f.info.bitField = InfoSmooth | InfoUnicode;
    f.info.stretchH = 100;
    f.info.aa = 4;
    f.info.paddingUp = 1;
    f.info.paddingRight = 2;
    f.info.paddingDown = 3;
    f.info.paddingLeft = 4;
    f.info.spacingHoriz = 5;
    f.info.spacingVert = 6;
    f.info.outline = 7;
    f.info.fontName = "Small Test";
    // Filled by position: line height 32, base 24, page size 1024 x 2048, one page, not packed,
    // then the alpha, red, green and blue channel values.
    f.common = BmCommon{32, 24, 1024, 2048, 1, 0, 0, 2, 4, 3};
    f.pageNames = {"small_sheet_0.png"};
    // By position: id, x, y, width, height, xoffset, yoffset, xadvance, page, channel. The first
    // record is thus character 10 at 281, 9 with a size of 4 x 7.
    f.chars = {BmChar{10, 281, 9, 4, 7, 2, 24, 8, 0, 15}, BmChar{32, 0, 0, 7, 20, 4, 17, 9, 0, 4}};
    f.kernings = {BmKerning{10, 32, -2}, BmKerning{32, 10, 1}};
    return f;
}

// The page count and the list of names are separate fields and have to be changed together. The
// new name is as long as the first, as the format requires of all page names.
BmFont multiPageFont() {
    BmFont f = smallFont();
    f.common.pages = 2;
    f.pageNames.push_back("small_sheet_1.png");
    return f;
}

BmFont emptyFont() { return BmFont{}; }

// The BMFont text form of the same font, so the large binary sample can be rebuilt
// from values nobody typed in by hand.
std::map<std::string, std::string> textFields(const std::string& line) {
    std::map<std::string, std::string> fields;
    // Starts at the first space, which skips the tag: the line page id=0 file="a b.png" gives id
    // as 0 and file as a b.png.
    size_t i = line.find(' ');
    while (i != std::string::npos && i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        size_t eq = line.find('=', i);
        // Without a further "=" only trailing text is left, such as spaces at the end of the line.
        if (eq == std::string::npos)
            break;
        std::string key = line.substr(i, eq - i);
        size_t end;
        std::string value;
        // A quoted value may contain spaces, so it runs to the closing quote. The quotes are not
        // part of the value, and end moves past the second one.
        if (eq + 1 < line.size() && line[eq + 1] == '"') {
            end = line.find('"', eq + 2);
            value = line.substr(eq + 2, end - eq - 2);
            ++end;
        } else {
            // The last value on a line has no space behind it. The search then gives npos, which
            // takes the rest of the line as the value and also ends the loop.
            end = line.find(' ', eq);
            value = line.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
        }
        fields[key] = value;
        i = end;
    }
    return fields;
}

// Splits a list such as "1,2,3,4" into its numbers, in order.
std::vector<int> numbers(const std::string& list) {
    std::vector<int> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(std::stoi(item));
    return out;
}

BmFont mediumFontFromText() {
    BmFont f;
    std::ifstream in(bmfontPath("medium.txt"));
    std::string line;
    while (std::getline(in, line)) {
        // Lines that end in CR LF keep the CR after getline, and it would become part of the last
        // value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The tag is compared as a whole word, so a line that starts with "chars" or "kernings"
        // does not match "char" or "kerning" and is passed over. The record counts come from the
        // vectors instead.
        std::string tag = line.substr(0, line.find(' '));
        auto v = textFields(line);
        // Both at and stoi throw, so a missing key or a value that is not a number fails the test
        // instead of quietly becoming 0. It refers to v, which is new for each line.
        auto n = [&](const char* key) { return std::stoi(v.at(key)); };
        if (tag == "info") {
            f.info.fontName = v.at("face");
            f.info.fontSize = static_cast<int16_t>(n("size"));
            // The text form has one 0 or 1 per property, the binary form one bit each in a shared
            // byte.
            f.info.bitField = (n("smooth") ? InfoSmooth : 0) | (n("unicode") ? InfoUnicode : 0) |
                              (n("italic") ? InfoItalic : 0) | (n("bold") ? InfoBold : 0);
            f.info.stretchH = static_cast<uint16_t>(n("stretchH"));
            f.info.aa = static_cast<uint8_t>(n("aa"));
            // The list is in the order up, right, down, left; the spacing is horizontal, then
            // vertical.
            std::vector<int> pad = numbers(v.at("padding"));
            std::vector<int> spacing = numbers(v.at("spacing"));
            f.info.paddingUp = static_cast<uint8_t>(pad.at(0));
            f.info.paddingRight = static_cast<uint8_t>(pad.at(1));
            f.info.paddingDown = static_cast<uint8_t>(pad.at(2));
            f.info.paddingLeft = static_cast<uint8_t>(pad.at(3));
            f.info.spacingHoriz = static_cast<uint8_t>(spacing.at(0));
            f.info.spacingVert = static_cast<uint8_t>(spacing.at(1));
            f.info.outline = static_cast<uint8_t>(n("outline"));
        } else if (tag == "common") {
            f.common = BmCommon{static_cast<uint16_t>(n("lineHeight")), static_cast<uint16_t>(n("base")),
                                static_cast<uint16_t>(n("scaleW")),     static_cast<uint16_t>(n("scaleH")),
                                static_cast<uint16_t>(n("pages")),      static_cast<uint8_t>(n("packed")),
                                static_cast<uint8_t>(n("alphaChnl")),   static_cast<uint8_t>(n("redChnl")),
                                static_cast<uint8_t>(n("greenChnl")),   static_cast<uint8_t>(n("blueChnl"))};
        } else if (tag == "page") {
            f.pageNames.push_back(v.at("file"));
        } else if (tag == "char") {
            f.chars.push_back(BmChar{static_cast<uint32_t>(n("id")), static_cast<uint16_t>(n("x")),
                                     static_cast<uint16_t>(n("y")), static_cast<uint16_t>(n("width")),
                                     static_cast<uint16_t>(n("height")), static_cast<int16_t>(n("xoffset")),
                                     static_cast<int16_t>(n("yoffset")), static_cast<int16_t>(n("xadvance")),
                                     static_cast<uint8_t>(n("page")), static_cast<uint8_t>(n("chnl"))});
        } else if (tag == "kerning") {
            f.kernings.push_back(BmKerning{static_cast<uint32_t>(n("first")), static_cast<uint32_t>(n("second")),
                                           static_cast<int16_t>(n("amount"))});
        }
    }
    return f;
}

// Holds a function rather than a finished font, so the text sample is read when its test runs and
// not while the cases are being registered.
struct RealFileCase {
    const char* file;
    std::function<BmFont()> font;
    size_t blockCount;
};

class BmFontRealFileTest : public ::testing::TestWithParam<RealFileCase> {};

TEST_P(BmFontRealFileTest, EncodesTheSameBytesAsTheOriginalTool) {
    const RealFileCase& c = GetParam();
    const std::vector<uint8_t> expected = readFile(bmfontPath(c.file));
    // Reports a missing sample by its name, before the comparison would fail with a long list of
    // bytes.
    ASSERT_FALSE(expected.empty()) << c.file;

    std::vector<BmBlock> blocks;
    const std::vector<uint8_t> encoded = encodeBmFont(c.font(), &blocks);
    EXPECT_EQ(encoded, expected) << c.file;

    // The malformed variants are cut and patched at these spans.
    ASSERT_EQ(blocks.size(), c.blockCount);
    // Block 0 starts after the 4 bytes of signature and version, and each next one after 5 header
    // bytes plus the size. For the small font the info content is 14 fixed bytes, the 10 of "Small
    // Test" and a zero, 25 in all, so the common block starts at 4 + 5 + 25 = 34.
    size_t at = 4;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Types count up from 1 without a gap. The kerning block has the highest, so a font
        // without pairs simply has one block less.
        EXPECT_EQ(blocks[i].type, i + 1);
        EXPECT_EQ(blocks[i].start, at);
        ASSERT_LT(at, encoded.size());
        EXPECT_EQ(encoded[at], blocks[i].type);
        at += 5 + blocks[i].size;
    }
    // The last block must end exactly at the end of the file, with no bytes left over.
    EXPECT_EQ(at, encoded.size());
}

INSTANTIATE_TEST_SUITE_P(Samples, BmFontRealFileTest,
                         ::testing::Values(RealFileCase{"small.bin", smallFont, 5},
                                           RealFileCase{"multi-page.bin", multiPageFont, 5},
                                           RealFileCase{"empty.bin", emptyFont, 4},
                                           RealFileCase{"medium.bin", mediumFontFromText, 5}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the extension and the hyphens go: "multi-page.bin"
                             // becomes "multipage".
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST(BmFontTest, SignedFieldsAreWrittenInTwosComplement) {
    // With no kerning pairs the chars block comes last, so the final 20 bytes of the file are the
    // one record.
    BmFont f;
    f.info.fontSize = -12;  // the original tool's "match char height" form
    f.chars = {BmChar{0x12345678u, 0xFFFF, 1, 2, 3, -1, -32768, 32767, 255, 15}};
    const std::vector<uint8_t> bytes = encodeBmFont(f);
    // The font size is the first info field, behind 4 file header bytes and 5 block header bytes.
    // -12 is 0xFFF4 in 16 bits, stored low byte first.
    EXPECT_EQ(bytes[9], 0xF4);
    EXPECT_EQ(bytes[10], 0xFF);
    const std::vector<uint8_t> record(bytes.end() - 20, bytes.end());
    // The id comes out with its bytes reversed. After the four 16-bit position and size values
    // come the signed ones: -1 as FF FF, -32768 as 00 80 and 32767 as FF 7F.
    const std::vector<uint8_t> expected = {0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0x01, 0x00, 0x02, 0x00,
                                           0x03, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0x0F};
    EXPECT_EQ(record, expected);
}

}  // namespace
