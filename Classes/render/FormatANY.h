#pragma once

#include <cstdint>

#include "render/Format.h"

namespace zel {

class DataStream;

// Reader of every format the stb_image decoder knows. The whole file is held
// in memory for the reader's life and checked before the decoder sees it
// (ImageCheck); the decoded rows are turned upside down into a power-of-two
// buffer. Grey (depth 8) and grey-and-alpha (depth 16) images come through
// as the decoder stores them.
class FormatANY : public Format {
public:
    FormatANY(DataStream* stream, bool powerOfTwo, bool headerOnly);
    ~FormatANY() override;

    // The padded copy once decoded; the decoder's block while it is held.
    unsigned char* getPixels() override;

private:
    // The whole file, or the first bytes when only the header is wanted,
    // held and probed.
    bool readHeader() override;
    bool readBytes(int count);
    bool probe(int fileSize);
    bool readPixels() override;
    // The log line of a refusal, naming the file.
    void refuse(const String& reason) const;

    bool headerOnly;
    unsigned char* decodedPixels = nullptr;
    unsigned char* fileData = nullptr;
    std::int32_t fileDataSize = 0;
};

} // namespace zel
