#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zel {

// One widget rule of a theme: a target (all widgets, one name, or one exact
// size when neither switch is set) and exactly one property.
class WidgetThemeEntry {
public:
    bool appliesToAll = false;
    bool matchByName = false;
    String targetName;
    std::int32_t width = -1;
    std::int32_t height = -1;
    // 1 active, 2 inactive, 4 down, 8 over.
    std::uint32_t states = 0xFFFFFFFFu;
    bool hasImage = false;
    bool hasFont = false;
    bool hasMinFontIndex = false;
    bool hasMaxFontIndex = false;
    bool hasImageColor = false;
    bool hasTextColor = false;
    bool hasTextBorderOffsetX = false;
    bool hasTextBorderOffsetY = false;
    bool hasTextOffsetX = false;
    bool hasTextOffsetY = false;
    // The image name or the font name.
    String resourceName;
    // An ARGB colour, a font index, a border or an offset.
    std::uint32_t value = 0;
};

} // namespace zel
