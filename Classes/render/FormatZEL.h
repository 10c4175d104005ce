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
    ~FormatZEL() override;

    FormatZEL(const FormatZEL&) = delete;
    FormatZEL& operator=(const FormatZEL&) = delete;

    int getWidth() override;
    int getHeight() override;
    int getDepth() override;
    int getTextureWidth() override;
    int getTextureHeight() override;
    unsigned char* getPixels() override;
    bool hasError() override;
    String getError() override;

private:
    bool readHeader();
    bool readPixels();
    // A negative position reads on from where the stream stands.
    std::uint16_t readWord(int position);
    std::uint32_t readDword(int position);

    DataStream* stream;
    std::uint16_t signature = 0;
    std::uint32_t pixelDataOffset = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t depth = 0;
    std::uint32_t trailingWord = 0;
    bool powerOfTwo;
    std::int32_t textureHeight = 0;
    std::int32_t textureWidth = 0;
    std::int32_t bytesPerPixel = 0;
    unsigned char* pixels = nullptr;
    String error;
};

} // namespace zel
