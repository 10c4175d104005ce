/*
 * Tests the path from a font file to finished bitmap font pages. renderFace turns a face file, a
 * pixel size and a list of codes into a RenderedFace, and buildFont packs that into a BmFont
 * description plus RGBA pages. The early tests pin down the character set, the page names, the
 * refusals and the glyph metrics one at a time. The parameterized test then runs both steps and
 * compares the pages pixel by pixel with the rendered coverage. Both steps return false and fill
 * an error string on failure, so the tests print that string when success was expected.
 */
#include "FontBuilder.h"
#include "GlyphRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fontgen;

namespace {

std::string dejavu(const char* file) { return std::string(FONTGEN_DEJAVU_DIR) + "/" + file; }

TEST(FontBuilderTest, ProgramCharactersAreTheLatin1PrintableBytes) {
    const std::vector<uint32_t> codes = programCharacterCodes();
    struct Case {
        uint32_t code;
        bool included;
    };
    const Case cases[] = {{0, false},   {31, false},  {32, true},   {'|', true},  {126, true}, {127, false},
                          {159, false}, {160, true},  {0xE4, true}, {255, true},  {256, false}};
    for (const Case& c : cases)
        EXPECT_EQ(std::count(codes.begin(), codes.end(), c.code), c.included ? 1 : 0) << c.code;
    // The cases above only sample the edges; the total closes the gaps between them. 32 to 126
    // gives 95 codes and 160 to 255 gives 96, so 191 in all.
    EXPECT_EQ(codes.size(), 95u + 96u);
}

TEST(FontBuilderTest, PageNamesShareOneLength) {
    struct Case {
        int page, count;
        const char* name;
    };
    // The digits come from the highest page index, not from the page count. Ten pages end at index
    // 9 and need one digit, eleven end at 10 and need two, 100 end at 99 and still need two, and
    // 101 end at 100 and need three.
    const Case cases[] = {{0, 1, "f_0.png"},   {9, 10, "f_9.png"},  {0, 11, "f_00.png"},
                          {10, 11, "f_10.png"}, {7, 100, "f_07.png"}, {7, 101, "f_007.png"}};
    for (const Case& c : cases)
        EXPECT_EQ(pageFileName("f", c.page, c.count), c.name) << c.page << " of " << c.count;
}

TEST(GlyphRendererTest, RefusesWhatItCannotRender) {
    struct Case {
        const char* name;
        std::string path;
        int size;
        std::vector<uint32_t> codes;
        const char* error;
    };
    const Case cases[] = {
        {"missing file", "/nonexistent/font.ttf", 14, {65}, "/nonexistent/font.ttf: No such file or directory"},
        {"a folder", "/", 14, {65}, "/: it is a folder"},
        {"a device", "/dev/null", 14, {65}, "/dev/null: it is a device, not a regular file"},
        {"not a font", std::string(FONTGEN_REAL_FONTS) + "/SOURCE.txt", 14, {65}, "not a font"},
        {"code the face lacks", dejavu("DejaVuSans.ttf"), 14, {65, 0x10FFFF}, "no glyph for code 1114111"},
        {"zero size", dejavu("DejaVuSans.ttf"), 0, {65}, "pixel size 0"},
    };
    for (const Case& c : cases) {
        RenderedFace face;
        std::string error;
        EXPECT_FALSE(renderFace(c.path, c.size, c.codes, face, error)) << c.name;
        // Looks for the expected text anywhere in the message, so the renderer may add a path or
        // other detail around it.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(GlyphRendererTest, PlacesGlyphsAgainstTheLineTopAndBaseline) {
    for (int size : {14, 32}) {
        SCOPED_TRACE(size);
        RenderedFace face;
        std::string error;
        ASSERT_TRUE(renderFace(dejavu("DejaVuSans.ttf"), size, {' ', 'A', 'g', '|', 0xC4}, face, error)) << error;
        // Stops the test here on a mismatch, because the references below index the list. Glyphs
        // come back in the order in which the codes were asked for.
        ASSERT_EQ(face.glyphs.size(), 5u);
        const GlyphImage& space = face.glyphs[0];
        const GlyphImage& a = face.glyphs[1];
        const GlyphImage& g = face.glyphs[2];
        const GlyphImage& bar = face.glyphs[3];
        const GlyphImage& aUmlaut = face.glyphs[4];
        EXPECT_GE(face.lineHeight, size);
        EXPECT_GT(face.base, 0);
        EXPECT_LT(face.base, face.lineHeight);

        // The product lets either side be zero: a blank needs no pixels, yet it must still move
        // the pen by its advance.
        EXPECT_EQ(space.width * space.height, 0);
        EXPECT_GT(space.xadvance, 0);
        EXPECT_TRUE(space.coverage.empty());

        // "A" stands on the baseline, "g" hangs below it, "Ä" reaches higher than "A".
        EXPECT_EQ(a.yoffset + a.height, face.base);
        EXPECT_GT(g.yoffset + g.height, face.base);
        EXPECT_LE(g.yoffset + g.height, face.lineHeight);
        EXPECT_LT(aUmlaut.yoffset, a.yoffset);
        EXPECT_GE(a.yoffset, 0);

        // The text cursor is drawn from this glyph: it must have ink.
        EXPECT_GT(bar.height, size / 2);
        // Coverage is one byte per pixel with no padding between rows, so its size is exactly
        // width times height.
        ASSERT_EQ(bar.coverage.size(), static_cast<size_t>(bar.width) * bar.height);
        EXPECT_GE(*std::max_element(bar.coverage.begin(), bar.coverage.end()), 192);
    }
}

TEST(GlyphRendererTest, KeepsTheFacesKerning) {
    RenderedFace face;
    std::string error;
    ASSERT_TRUE(renderFace(dejavu("DejaVuSans.ttf"), 32, {'A', 'V', 'x'}, face, error)) << error;
    // Returns 0 for a pair that is not listed, so a lost pair fails the "less than 0" checks just
    // as a wrong sign does.
    auto amount = [&](uint32_t first, uint32_t second) {
        for (const BmKerning& k : face.kernings)
            if (k.first == first && k.second == second)
                return static_cast<int>(k.amount);
        return 0;
    };
    EXPECT_LT(amount('A', 'V'), 0);
    EXPECT_LT(amount('V', 'A'), 0);
    for (const BmKerning& k : face.kernings)
        EXPECT_NE(k.amount, 0);
}

struct BuildCase {
    const char* file;
    int size;
    int maxPage;
    // Flags expected on top of smooth and unicode, which the test requires for each face; 0 stands
    // for a regular face.
    uint8_t styleBits;
};

class FontBuilderBuildTest : public ::testing::TestWithParam<BuildCase> {};

// Every glyph's coverage lands in its own rectangle of its page, untouched by any other,
// and every pixel outside the rectangles stays clear.
TEST_P(FontBuilderBuildTest, PagesHoldExactlyTheRenderedGlyphs) {
    const BuildCase& c = GetParam();
    RenderedFace face;
    std::string error;
    ASSERT_TRUE(renderFace(dejavu(c.file), c.size, programCharacterCodes(), face, error)) << error;
    BuiltFont built;
    ASSERT_TRUE(buildFont(face, "name", 1, c.maxPage, built, error)) << error;
    const BmFont& font = built.font;

    EXPECT_EQ(font.info.bitField, InfoSmooth | InfoUnicode | c.styleBits);
    EXPECT_EQ(font.info.fontSize, c.size);
    EXPECT_EQ(font.common.lineHeight, face.lineHeight);
    EXPECT_EQ(font.common.base, face.base);
    // The page counts must agree before the loops below use a character's page number as an index
    // into built.pages.
    ASSERT_EQ(font.common.pages, built.pages.size());
    ASSERT_EQ(font.pageNames.size(), built.pages.size());
    EXPECT_EQ(font.common.scaleW, built.pageWidth);
    EXPECT_EQ(font.common.scaleH, built.pageHeight);
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64.
    EXPECT_EQ(built.pageWidth & (built.pageWidth - 1), 0);
    EXPECT_EQ(built.pageHeight & (built.pageHeight - 1), 0);
    EXPECT_LE(built.pageWidth, c.maxPage);
    EXPECT_EQ(font.kernings.size(), face.kernings.size());

    const size_t pagePixels = static_cast<size_t>(built.pageWidth) * built.pageHeight;
    // One flag per pixel and page, set as glyphs claim pixels. It serves twice: to catch overlaps
    // at once, and afterwards to tell which pixels must be clear.
    std::vector<std::vector<bool>> covered(built.pages.size(), std::vector<bool>(pagePixels, false));
    ASSERT_EQ(font.chars.size(), face.glyphs.size());
    // Characters and glyphs are paired by position, so buildFont has to keep the order of the
    // rendered face; the id check stops the test if it does not.
    for (size_t i = 0; i < font.chars.size(); ++i) {
        const BmChar& ch = font.chars[i];
        const GlyphImage& g = face.glyphs[i];
        ASSERT_EQ(ch.id, g.code);
        EXPECT_EQ(ch.xoffset, g.xoffset);
        EXPECT_EQ(ch.yoffset, g.yoffset);
        EXPECT_EQ(ch.xadvance, g.xadvance);
        // These bounds are fatal because the pixel index below relies on them: a rectangle past
        // the right edge would wrap into the next row, and one past the bottom would leave the
        // page.
        ASSERT_LT(ch.page, built.pages.size()) << ch.id;
        ASSERT_LE(ch.x + ch.width, built.pageWidth) << ch.id;
        ASSERT_LE(ch.y + ch.height, built.pageHeight) << ch.id;
        const std::vector<uint8_t>& page = built.pages[ch.page];
        for (int row = 0; row < ch.height; ++row)
            for (int col = 0; col < ch.width; ++col) {
                // With a page 64 wide, a glyph at (3, 2), row 1 and column 4 give (2 + 1) * 64 + 3
                // + 4 = 199, whose alpha is byte 199 * 4 + 3 = 799.
                size_t pixel = static_cast<size_t>(ch.y + row) * built.pageWidth + ch.x + col;
                ASSERT_FALSE(covered[ch.page][pixel]) << "glyph " << ch.id << " overlaps another";
                covered[ch.page][pixel] = true;
                ASSERT_EQ(page[pixel * 4 + 3], g.coverage[static_cast<size_t>(row) * g.width + col]) << ch.id;
            }
    }
    // Runs after all glyphs are marked, since a pixel counts as outside only when no glyph has
    // claimed it.
    for (size_t p = 0; p < built.pages.size(); ++p)
        for (size_t pixel = 0; pixel < pagePixels; ++pixel) {
            const uint8_t* rgba = &built.pages[p][pixel * 4];
            // The AND is 255 only if red, green and blue are each 255. Pages are white throughout,
            // even where alpha is 0, and the glyph shape lives in alpha alone.
            ASSERT_EQ(rgba[0] & rgba[1] & rgba[2], 255) << "page " << p << " pixel " << pixel;
            if (!covered[p][pixel]) {
                ASSERT_EQ(rgba[3], 0) << "page " << p << " pixel " << pixel;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Faces, FontBuilderBuildTest,
                         ::testing::Values(BuildCase{"DejaVuSans.ttf", 14, 512, 0},
                                           BuildCase{"DejaVuSerif.ttf", 32, 512, 0},
                                           BuildCase{"DejaVuSans-Bold.ttf", 18, 512, InfoBold},
                                           BuildCase{"DejaVuSerif-Italic.ttf", 24, 64, InfoItalic}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // extension and the hyphen go: "DejaVuSans-Bold.ttf" at 18 becomes
                             // "DejaVuSansBold18". The size keeps names apart when one face is
                             // listed at several sizes.
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name + std::to_string(info.param.size);
                         });

}  // namespace
