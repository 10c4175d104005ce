#pragma once

#include "BmFont.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fontgen {

// One rendered character: 8-bit coverage, rows top-down, `width` bytes each.
struct GlyphImage {
    uint32_t code = 0;
    int width = 0;
    int height = 0;
    int xoffset = 0;  // from the pen to the bitmap's left edge
    int yoffset = 0;  // from the top of the line to the bitmap's top edge
    int xadvance = 0;
    std::vector<uint8_t> coverage;
};

struct RenderedFace {
    std::string familyName;
    bool bold = false;
    bool italic = false;
    int pixelSize = 0;
    int lineHeight = 0;
    int base = 0;  // from the top of the line to the baseline
    std::vector<GlyphImage> glyphs;      // in the order of the requested codes
    std::vector<BmKerning> kernings;     // non-zero pairs among the requested codes
};

// Renders the given Unicode code points of a TrueType face at a pixel height with
// FreeType (light hinting, 8-bit anti-aliasing). Fails, naming the code, when the face
// lacks one of them rather than silently substituting its missing-glyph box.
bool renderFace(const std::string& fontPath, int pixelSize, const std::vector<uint32_t>& codes,
                RenderedFace& out, std::string& error);

}  // namespace fontgen
