#pragma once

#include "BmFont.h"
#include "GlyphRenderer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fontgen {

struct BuiltFont {
    BmFont font;
    int pageWidth = 0;
    int pageHeight = 0;
    std::vector<std::vector<uint8_t>> pages;  // RGBA rows top-down, one buffer per page
};

// The career data is ISO 8859-1 and the text is looked up byte by byte: the printable
// ASCII bytes (with the text cursor "|") and the upper half 160..255.
std::vector<uint32_t> programCharacterCodes();

// Page image names as the font file stores them: the base name, "_", the page number
// (zero-padded so every name has the same length), ".png". No folder: the reader puts
// the font file's own folder in front.
std::string pageFileName(const std::string& baseName, int page, int pageCount);

// Packs the rendered glyphs into power-of-two pages and fills in the font records.
// Pages are white with the glyph coverage in alpha, so the text colour tints them.
bool buildFont(const RenderedFace& face, const std::string& baseName, int spacing, int maxPageSize,
               BuiltFont& out, std::string& error);

}  // namespace fontgen
