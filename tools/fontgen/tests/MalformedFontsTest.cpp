/*
 * Checks the damaged font files that makeMalformedFonts derives from a valid BmFont. Each test
 * encodes the same font with encodeBmFont as a reference, looks variants up by kind and compares
 * bytes at offsets worked out by hand from the block layout. Those offsets depend on the font
 * name, page name and character count in validFont, so a change there moves them.
 */
#include "MalformedFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace fontgen;

namespace {

BmFont validFont() {
    BmFont f;
    f.info.fontSize = 14;
    f.info.fontName = "Face";
    f.common.lineHeight = 16;
    f.common.pages = 1;
    f.common.scaleW = f.common.scaleH = 64;
    f.pageNames = {"good_0.png"};
    // Three characters make a 60 byte block, with a middle and a last record for the variants to
    // alter. They share one rectangle, as only the encoded bytes matter here.
    for (uint32_t id : {32u, uint32_t{'A'}, uint32_t{'B'}})
        f.chars.push_back(BmChar{id, 1, 1, 5, 7, 0, 2, 6, 0, 15});
    return f;
}

std::map<std::string, std::vector<uint8_t>> byKind(const std::vector<MalformedFont>& fonts) {
    std::map<std::string, std::vector<uint8_t>> out;
    for (const MalformedFont& m : fonts)
        out[m.kind] = m.bytes;
    return out;
}

// Reads a little-endian value; the caller must leave four bytes from the offset on. The top byte
// is cast before the shift because a byte of 0x80 or more, as in 0xFFFFFFFF, would not fit a
// signed int.
uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(MalformedFontsTest, TruncationsAreShortPrefixesOfTheValidFile) {
    std::string error;
    BmFont valid = validFont();
    // With a kerning pair of its own the font needs none added, so the variants can be compared
    // directly with this encoding.
    valid.kernings = {BmKerning{'A', 'B', -1}};
    const std::vector<uint8_t> good = encodeBmFont(valid);
    const auto fonts = byKind(makeMalformedFonts(valid, error));
    struct Case {
        const char* kind;
        size_t length;  // bytes kept
    };
    // Signature 4, info 5 + 14 + "Face" + 0, common 5 + 15, pages 5 + "good_0.png" + 0, chars 5 + 3 x 20.
    const size_t info = 4, common = info + 24, pages = common + 20, chars = pages + 16, kerning = chars + 65;
    const Case cases[] = {
        {"empty", 0},
        {"truncated-signature", 2},
        {"truncated-info", info + 5 + 14 + 2},
        {"truncated-common", common + 5 + 7},
        {"truncated-pages", pages + 5 + 3},
        {"truncated-chars", chars + 5 + 29},
        {"kerning-record-cut", kerning + 5 + 8},
        {"kerning-record-cut-in-ids", kerning + 5 + 3},
    };
    ASSERT_EQ(good.size(), kerning + 15);
    for (const Case& c : cases) {
        ASSERT_TRUE(fonts.count(c.kind)) << c.kind;
        const std::vector<uint8_t>& bytes = fonts.at(c.kind);
        EXPECT_EQ(bytes.size(), c.length) << c.kind;
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), good.begin())) << c.kind;
    }
}

TEST(MalformedFontsTest, EachVariantCarriesItsOneFault) {
    std::string error;
    const BmFont valid = validFont();
    const auto fonts = byKind(makeMalformedFonts(valid, error));
    ASSERT_TRUE(error.empty()) << error;

    // The valid font had no kerning: a pair was added so the block can be cut.
    BmFont withKerning = valid;
    withKerning.kernings = {BmKerning{32, 'A', -1}};
    const std::vector<uint8_t> good = encodeBmFont(withKerning);
    const size_t chars = 4 + 24 + 20 + 16;

    // The inner test fails both when another byte differs and when the byte at the given offset
    // does not, so an unchanged copy is rejected too.
    auto differsOnlyAt = [&](const std::vector<uint8_t>& b, size_t at) {
        if (b.size() != good.size())
            return false;
        for (size_t i = 0; i < b.size(); ++i)
            if ((b[i] != good[i]) != (i == at))
                return false;
        return true;
    };
    EXPECT_TRUE(differsOnlyAt(fonts.at("wrong-version"), 3));
    EXPECT_EQ(fonts.at("wrong-version")[3], 2);
    EXPECT_TRUE(differsOnlyAt(fonts.at("wrong-signature"), 2));

    const std::vector<uint8_t>& odd = fonts.at("chars-size-not-multiple-of-20");
    // The size field follows the block's type byte. It says 67 and the 7 bytes really exist, so a
    // reader that skips by size still finds the next block.
    EXPECT_EQ(u32At(odd, chars + 1), 3 * 20 + 7u);
    EXPECT_EQ(odd.size(), good.size() + 7);
    EXPECT_EQ(odd[chars + 5 + 67], 5) << "the kerning block follows the 7 extra bytes";
    // Still a multiple of 20, so only a comparison with the file length can expose it.
    EXPECT_EQ(u32At(fonts.at("chars-size-past-end"), chars + 1) % 20, 0u);
    EXPECT_GT(u32At(fonts.at("chars-size-past-end"), chars + 1), good.size());

    const size_t lastId = chars + 5 + 40;
    EXPECT_EQ(u32At(fonts.at("huge-char-id"), lastId), 0x7FFFFFFFu);
    // The largest 32 bit id: adding 1 to it in 32 bits gives 0.
    EXPECT_EQ(u32At(fonts.at("max-char-id"), lastId), 0xFFFFFFFFu);
    // Second record, byte 18: the page follows a 4 byte id and seven 2 byte fields. Page 1 is the
    // first invalid index in a font with one page.
    const size_t pageOfA = chars + 5 + 20 + 18;
    EXPECT_TRUE(differsOnlyAt(fonts.at("page-out-of-range"), pageOfA));
    EXPECT_EQ(fonts.at("page-out-of-range")[pageOfA], 1);
    // The page count is 2 bytes wide, so the mask drops the two bytes after it.
    EXPECT_EQ(u32At(fonts.at("page-count-huge"), 4 + 24 + 5 + 8) & 0xFFFF, 0xFFFFu);

    struct PageCase {
        const char* kind;
        std::string name;
    };
    const PageCase pages[] = {{"page-name-absolute", "/tmp/good_0.png"},
                              {"page-name-dotdot", "../good_0.png"},
                              {"page-name-dotdot-backslash", "..\\good_0.png"},
                              {"page-name-absolute-backslash", "\\tmp\\good_0.png"}};
    for (const PageCase& p : pages) {
        const std::vector<uint8_t>& b = fonts.at(p.kind);
        const size_t at = 4 + 24 + 20;
        // The block size counts the closing zero: "../good_0.png" has 13 characters and gives 14.
        EXPECT_EQ(u32At(b, at + 1), p.name.size() + 1) << p.kind;
        EXPECT_EQ(std::string(b.begin() + at + 5, b.begin() + at + 5 + p.name.size()), p.name) << p.kind;
    }
}

TEST(MalformedFontsTest, NeedsAFontWithPagesAndCharacters) {
    BmFont noPages = validFont();
    noPages.pageNames.clear();
    noPages.common.pages = 0;
    BmFont oneChar = validFont();
    // The page variant alters the second character record, which this font lacks.
    oneChar.chars.resize(1);
    for (const BmFont& f : {noPages, oneChar}) {
        std::string error;
        EXPECT_TRUE(makeMalformedFonts(f, error).empty());
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
