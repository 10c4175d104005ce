#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"

namespace zel {

// Where a text area stands and what it shows, in layout units. Owned by its
// layout.
class TextAreaDefinition {
public:
    explicit TextAreaDefinition(const String& definitionName) : name(definitionName) {}

    String name;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // -1: not given.
    std::int32_t width = -1;
    std::int32_t height = -1;
    std::int32_t alignment = 1;
    String text;
    String font;
    std::vector<String> fonts;
    std::uint32_t color = 0xFFFFFFFFu;
    std::uint32_t origin = 0;
    std::uint32_t handle = 0;
};

} // namespace zel
