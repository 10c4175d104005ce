#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"

namespace zel {

class Raster;

// Where a widget stands and what it shows before a theme styles it, in layout
// units. Owned by its layout.
class WidgetDefinition {
public:
    explicit WidgetDefinition(const String& definitionName) : name(definitionName) {}

    String name;
    // 2 text input, 3 ad banner, anything else a plain widget.
    std::int32_t kind = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // -1: not given.
    std::int32_t width = -1;
    std::int32_t height = -1;
    std::int32_t scrollInX = 0;
    std::int32_t scrollInY = 0;
    std::int32_t scrollOutX = 0;
    std::int32_t scrollOutY = 0;
    float scrollInTime = 1.0f;
    float scrollOutTime = 1.0f;
    String activeImage;
    String inactiveImage;
    String overImage;
    String pressedImage;
    String text;
    // Empty: the layout's fonts are used.
    String font;
    std::vector<String> fonts;
    std::uint32_t textColor = 0xFFFFFFFFu;
    String transition;
    std::int32_t alignment = 1;
    std::uint32_t origin = 0;
    std::uint32_t handle = 0;
    Raster* raster = nullptr;
};

} // namespace zel
