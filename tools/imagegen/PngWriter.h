#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagegen {

// A small PNG encoder: 8-bit RGB or RGBA, no interlace, one IDAT chunk,
// each row filtered with the filter that leaves the smallest sum of
// differences, compressed by zlib at its best level.
class PngWriter {
public:
    // pixels: rows top first, channels (3 or 4) bytes per pixel. Empty when the
    // arguments do not describe a picture or zlib fails.
    static std::vector<std::uint8_t> encode(int width, int height, int channels,
                                            const std::vector<std::uint8_t>& pixels);
};

} // namespace imagegen
