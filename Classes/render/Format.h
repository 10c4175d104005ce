#pragma once

#include <cstdint>

#include "foundation/String.h"
#include "render/BitmapData.h"

namespace zel {

class DataStream;

// Base of the image readers. A reader does all its reading in its constructor
// (stream, powerOfTwo, headerOnly), never owns the stream and reports failure
// only through its error text. The base holds what every reader fills in and
// answers the getters from it; it owns the pixel buffer (allocated with new[]).
class Format : public BitmapData {
public:
    ~Format() override;

    Format(const Format&) = delete;
    Format& operator=(const Format&) = delete;

    int getWidth() override;
    int getHeight() override;
    int getDepth() override;
    int getTextureWidth() override;
    int getTextureHeight() override;
    unsigned char* getPixels() override;
    bool hasError() override;
    String getError() override;

    // Headers drive allocation, so every reader refuses a side above this
    // before it sizes a buffer: 8192 x 8192 x 4 bytes is 256 MiB, far more
    // than any screen of the program needs, and a corrupt header cannot ask
    // for more.
    static constexpr int maxSide = 8192;

    // 1 below 2, else the smallest power of two not below n; 0 above 2^30,
    // where no int answer exists. Every reader inherits it as its own.
    static int nextPowerOfTwo(int n);

protected:
    Format(DataStream* stream, bool powerOfTwo);

    // The reading of every reader's constructor: a stream that failed before
    // reading starts is refused with "Cannot load file", said as a plain line
    // naming the stream's file, or logged under logTag when one is given;
    // then the header, whose failure sets headerError, and unless only the
    // header is wanted the pixels.
    void readAll(bool headerOnly, const char* headerError, const char* logTag = nullptr);
    virtual bool readHeader() = 0;
    virtual bool readPixels() = 0;
    // The text, then the name of the stream's file when it has one.
    String withStreamName(const String& text) const;

    // The next byteCount bytes (at most 4) of the stream, one read per byte,
    // first byte lowest. A byte the stream cannot give counts as zero; the
    // stream's error flag tells the reader.
    static std::uint32_t readLittleEndian(DataStream* stream, int byteCount);

    DataStream* stream;
    bool powerOfTwo;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    std::int32_t textureHeight = 0;
    std::int32_t textureWidth = 0;
    std::int32_t bytesPerPixel = 0;
    unsigned char* pixels = nullptr;
    String error;
};

} // namespace zel
