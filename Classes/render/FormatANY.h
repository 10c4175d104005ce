#pragma once

#include "foundation/ReadBuffer.h"
#include "render/Format.h"

namespace zel {

class DataStream;

// Reader of every format the stb_image decoder knows. The whole file is held
// in memory while the reader reads and checked before the decoder sees it
// (ImageCheck); the decoded rows are turned upside down, in the decoder's own
// block grown to the power-of-two size. Grey (depth 8) and grey-and-alpha
// (depth 16) images come through as the decoder stores them.
class FormatANY : public Format {
public:
    FormatANY(DataStream* stream, bool powerOfTwo, bool headerOnly);
    ~FormatANY() override;

    // The decoder's block, once turned upside down.
    unsigned char* getPixels() override;

private:
    // The whole file, or the first bytes when only the header is wanted,
    // held and probed.
    bool readHeader() override;
    bool readBytes(int count);
    int fileDataSize() const { return static_cast<int>(fileData.size()); }
    bool probe(int fileSize);
    bool readPixels() override;
    // The log line of a refusal, naming the file.
    void refuse(const String& reason) const;

    bool headerOnly;
    unsigned char* decodedPixels = nullptr;
    ReadBuffer fileData;
};

} // namespace zel
