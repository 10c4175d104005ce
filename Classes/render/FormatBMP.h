#pragma once

#include <cstdint>

#include "render/Format.h"

namespace zel {

class DataStream;

// Reader of uncompressed Windows bitmaps of 24 or 32 bits per pixel, stored
// bottom row first with rows padded to four bytes.
class FormatBMP : public Format {
public:
    FormatBMP(DataStream* stream, bool powerOfTwo, bool headerOnly);

private:
    bool readHeader() override;
    bool readPixels() override;
    std::uint16_t readWord(int offset);
    std::uint32_t readDword(int offset);

    std::uint16_t signature = 0;
    std::uint32_t fileSize = 0;
    std::uint32_t reserved = 0;
    std::uint32_t pixelDataOffset = 0;
    std::uint32_t infoHeaderSize = 0;
    std::uint16_t planes = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::int32_t xPixelsPerMetre = 0;
    std::int32_t yPixelsPerMetre = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t importantColours = 0;
};

} // namespace zel
