#pragma once

#include <cstdint>

#include "render/Format.h"

namespace zel {

class DataStream;

// Reader of the engine's own bitmap files: a 16-byte little-endian header
// ("ZG", u32 pixel offset, u16 width, height and depth 24 or 32, u32 word
// kept but not interpreted), then the rows bottom first, RGB(A), no gaps.
class FormatZEL : public Format {
public:
    FormatZEL(DataStream* stream, bool powerOfTwo, bool headerOnly);

private:
    bool readHeader() override;
    bool readPixels() override;
    // A negative position reads on from where the stream stands.
    std::uint16_t readWord(int position);
    std::uint32_t readDword(int position);

    std::uint16_t signature = 0;
    std::uint32_t pixelDataOffset = 0;
    std::uint32_t trailingWord = 0;
};

} // namespace zel
