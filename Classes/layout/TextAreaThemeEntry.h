#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zel {

// One text-area rule of a theme: a target (all, one name, or one exact size)
// and exactly one property.
class TextAreaThemeEntry {
public:
    bool appliesToAll = false;
    bool matchByName = false;
    String targetName;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool hasColor = false;
    bool hasFont = false;
    bool hasMinFontIndex = false;
    bool hasMaxFontIndex = false;
    String fontName;
    // The colour, the font index, or the first or last font index.
    std::uint32_t value = 0;
};

} // namespace zel
