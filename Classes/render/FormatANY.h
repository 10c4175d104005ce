#pragma once

#include <cstdint>

#include "render/Format.h"

namespace zel {

class DataStream;

// Reader of every format the stb_image decoder knows. The whole file is held
// in memory for the reader's life; the decoded rows are turned upside down
// into a power-of-two buffer. Grey (depth 8) and grey-and-alpha (depth 16)
// images come through as the decoder stores them.
class FormatANY : public Format {
public:
    FormatANY(DataStream* stream, bool powerOfTwo, bool headerOnly);
    ~FormatANY() override;

    FormatANY(const FormatANY&) = delete;
    FormatANY& operator=(const FormatANY&) = delete;

    int getWidth() override;
    int getHeight() override;
    int getDepth() override;
    int getTextureWidth() override;
    int getTextureHeight() override;
    unsigned char* getPixels() override;
    bool hasError() override;
    String getError() override;

private:
    bool readFile();
    bool readBytes(int count);
    bool probe();
    bool decode();

    DataStream* stream;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    bool powerOfTwo;
    bool headerOnly;
    std::int32_t textureHeight = 0;
    std::int32_t textureWidth = 0;
    std::int32_t bytesPerPixel = 0;
    unsigned char* paddedPixels = nullptr;
    unsigned char* decodedPixels = nullptr;
    unsigned char* fileData = nullptr;
    std::int32_t fileDataSize = 0;
    String error;
};

} // namespace zel
