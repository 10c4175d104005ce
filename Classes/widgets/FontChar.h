#pragma once

#include <cstdint>

namespace zel {

// One glyph of a bitmap font, in the field order and widths of a 20-byte
// record of the font file's chars block.
struct FontChar {
    std::uint32_t id = 0;
    // The glyph's rectangle in its page image, in pixels.
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::int16_t xoffset = 0;
    std::int16_t yoffset = 0;
    std::int16_t xadvance = 0;
    std::uint8_t page = 0;
    std::uint8_t chnl = 0;
};

} // namespace zel
