/*
 * Turns rendered glyph images into a font description and its RGBA page images. buildFont() packs
 * first, because page size, page count and file names follow from the result, then fills the
 * header blocks, prepares blank pages and copies each glyph in. Glyphs, placements and char
 * records share one index order. A failure returns false with a message and leaves the output
 * empty.
 */
#include "FontBuilder.h"

#include "AtlasPacker.h"

namespace fontgen {

// Gives 95 + 96 = 191 codes in rising order; the gap 127..159 holds control characters.
std::vector<uint32_t> programCharacterCodes() {
    std::vector<uint32_t> codes;
    for (uint32_t c = 32; c <= 126; ++c)
        codes.push_back(c);
    for (uint32_t c = 160; c <= 255; ++c)
        codes.push_back(c);
    return codes;
}

// Pads to the width of the highest index, as the format wants page names of equal length. Ten
// pages need one digit; eleven give _00 to _10.
std::string pageFileName(const std::string& baseName, int page, int pageCount) {
    int digits = 1;
    for (int n = pageCount - 1; n >= 10; n /= 10)
        ++digits;
    std::string number = std::to_string(page);
    if (static_cast<int>(number.size()) < digits)
        number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
    return baseName + "_" + number + ".png";
}

bool buildFont(const RenderedFace& face, const std::string& baseName, int spacing, int maxPageSize,
               BuiltFont& out, std::string& error) {
    out = BuiltFont{};
    // The info block stores the spacing in single bytes.
    if (spacing < 0 || spacing > 255) {
        error = "spacing " + std::to_string(spacing) + " is out of range 0..255";
        return false;
    }
    std::vector<PackSize> sizes;
    for (const GlyphImage& g : face.glyphs)
        sizes.push_back(PackSize{g.width, g.height});
    PackResult packed = packAtlas(sizes, spacing, maxPageSize);
    if (!packed.ok) {
        error = packed.error;
        return false;
    }
    // A char record names its page in one byte, so 255 is the last usable index.
    if (packed.pageCount > 256) {
        error = "the glyphs need " + std::to_string(packed.pageCount) + " pages, more than a char record can name";
        return false;
    }

    BmFont& font = out.font;
    font.info.fontSize = static_cast<int16_t>(face.pixelSize);
    font.info.bitField = InfoSmooth | InfoUnicode | (face.italic ? InfoItalic : 0) | (face.bold ? InfoBold : 0);
    font.info.charSet = 0;
    font.info.stretchH = 100;
    font.info.aa = 1;
    font.info.spacingHoriz = static_cast<uint8_t>(spacing);
    font.info.spacingVert = static_cast<uint8_t>(spacing);
    font.info.fontName = face.familyName;

    font.common.lineHeight = static_cast<uint16_t>(face.lineHeight);
    font.common.base = static_cast<uint16_t>(face.base);
    font.common.scaleW = static_cast<uint16_t>(packed.pageWidth);
    font.common.scaleH = static_cast<uint16_t>(packed.pageHeight);
    font.common.pages = static_cast<uint16_t>(packed.pageCount);
    font.common.alphaChnl = ChannelGlyph;
    font.common.redChnl = ChannelOne;
    font.common.greenChnl = ChannelOne;
    font.common.blueChnl = ChannelOne;

    for (int p = 0; p < packed.pageCount; ++p)
        font.pageNames.push_back(pageFileName(baseName, p, packed.pageCount));

    out.pageWidth = packed.pageWidth;
    out.pageHeight = packed.pageHeight;
    const size_t pageBytes = static_cast<size_t>(packed.pageWidth) * packed.pageHeight * 4;
    out.pages.assign(static_cast<size_t>(packed.pageCount), std::vector<uint8_t>(pageBytes, 0));
    // Transparent pixels are white too, so linear filtering at a glyph's edge blends only alpha
    // and leaves no dark rim.
    for (std::vector<uint8_t>& page : out.pages)
        for (size_t i = 0; i < page.size(); i += 4)
            page[i] = page[i + 1] = page[i + 2] = 0xFF;

    for (size_t i = 0; i < face.glyphs.size(); ++i) {
        const GlyphImage& g = face.glyphs[i];
        // An empty glyph, such as a space, copies no pixels but still gets its record, because its
        // xadvance moves the pen.
        const PackPlacement& at = packed.placements[i];
        BmChar c;
        c.id = g.code;
        c.x = static_cast<uint16_t>(at.x);
        c.y = static_cast<uint16_t>(at.y);
        c.width = static_cast<uint16_t>(g.width);
        c.height = static_cast<uint16_t>(g.height);
        c.xoffset = static_cast<int16_t>(g.xoffset);
        c.yoffset = static_cast<int16_t>(g.yoffset);
        c.xadvance = static_cast<int16_t>(g.xadvance);
        c.page = static_cast<uint8_t>(at.page);
        // All four channel bits: the glyph is not confined to one channel.
        c.chnl = 15;
        font.chars.push_back(c);

        std::vector<uint8_t>& page = out.pages[static_cast<size_t>(at.page)];
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col) {
                // On a page 256 wide, a glyph at 10, 3 has its pixel at row 0, column 2 at (3 *
                // 256 + 12) * 4 = 3120, with alpha at 3123.
                size_t dst = (static_cast<size_t>(at.y + row) * packed.pageWidth + (at.x + col)) * 4;
                page[dst + 3] = g.coverage[static_cast<size_t>(row) * g.width + col];
            }
    }
    font.kernings = face.kernings;
    return true;
}

}  // namespace fontgen
