#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fontgen {

// Info block bit field; the format numbers its bits from the top.
enum : uint8_t {
    InfoSmooth = 0x80,
    InfoUnicode = 0x40,
    InfoItalic = 0x20,
    InfoBold = 0x10,
    InfoFixedHeight = 0x08,
};

// Channel contents of the common block.
enum : uint8_t { ChannelGlyph = 0, ChannelOutline = 1, ChannelGlyphAndOutline = 2, ChannelZero = 3, ChannelOne = 4 };

struct BmInfo {
    int16_t fontSize = 0;
    uint8_t bitField = 0;
    uint8_t charSet = 0;
    uint16_t stretchH = 0;
    uint8_t aa = 0;
    uint8_t paddingUp = 0, paddingRight = 0, paddingDown = 0, paddingLeft = 0;
    uint8_t spacingHoriz = 0, spacingVert = 0;
    uint8_t outline = 0;
    std::string fontName;
};

struct BmCommon {
    uint16_t lineHeight = 0, base = 0, scaleW = 0, scaleH = 0, pages = 0;
    uint8_t bitField = 0;
    uint8_t alphaChnl = 0, redChnl = 0, greenChnl = 0, blueChnl = 0;
};

struct BmChar {
    uint32_t id = 0;
    uint16_t x = 0, y = 0, width = 0, height = 0;
    int16_t xoffset = 0, yoffset = 0, xadvance = 0;
    uint8_t page = 0;
    uint8_t chnl = 0;
};

struct BmKerning {
    uint32_t first = 0, second = 0;
    int16_t amount = 0;
};

// Everything a BMFont binary file holds. common.pages is written as it stands, not
// derived from pageNames, so a file can be made to disagree with itself on purpose.
struct BmFont {
    BmInfo info;
    BmCommon common;
    std::vector<std::string> pageNames;
    std::vector<BmChar> chars;
    std::vector<BmKerning> kernings;
};

// Where one block sits in an encoded file: the type byte at `start`, the 32-bit size
// after it, the content from `start + 5` for `size` bytes.
struct BmBlock {
    uint8_t type = 0;
    size_t start = 0;
    uint32_t size = 0;
};

constexpr size_t BmCharRecordSize = 20;
constexpr size_t BmKerningRecordSize = 10;

// Binary version 3: "BMF", 3, then the info, common, pages and chars blocks, and the
// kerning block only when there are kerning pairs (as the original tool writes it).
std::vector<uint8_t> encodeBmFont(const BmFont& font, std::vector<BmBlock>* blocks = nullptr);

}  // namespace fontgen
