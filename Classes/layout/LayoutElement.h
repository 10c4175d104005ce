#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zel {

// One element of a layout index file while it is read, and the box its pick
// colour covers in the layout image.
class LayoutElement {
public:
    String layoutName;
    bool open = false;
    std::int32_t resolutionWidth = -1;
    std::int32_t resolutionHeight = -1;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    std::int32_t isTextArea = 0;
    std::int32_t kind = 0;
    String name;
    String pickColor;
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
    bool hasScrollIn = false;
    std::int32_t scrollInX = 0;
    std::int32_t scrollInY = 0;
    std::int32_t scrollInTime = 0;
    bool hasScrollOut = false;
    std::int32_t scrollOutX = 0;
    std::int32_t scrollOutY = 0;
    std::int32_t scrollOutTime = 0;
    std::int32_t alignment = 1;
    bool found = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t minX = -1;
    std::int32_t maxX = -1;
    std::int32_t minY = -1;
    std::int32_t maxY = -1;
};

} // namespace zel
