#pragma once

#include <cstdint>
#include <vector>

namespace zel {

// The glyph quads of one text line on one font page: two triangles per glyph
// over four vertices (font pixels from the line's origin) with their texture
// coordinates. Indices are 16-bit, as glDrawElements gets them.
struct TextPageGeometry {
    std::vector<std::uint16_t> indices;
    std::vector<float> vertices;
    std::vector<float> textureCoordinates;
};

} // namespace zel
