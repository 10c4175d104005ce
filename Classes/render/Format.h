#pragma once

#include <cstdint>

#include "render/BitmapData.h"

namespace zel {

class DataStream;

// Base of the image readers. A reader does all its reading in its constructor
// (stream, powerOfTwo, headerOnly), never owns the stream and reports failure
// only through its error text.
class Format : public BitmapData {
public:
    ~Format() override;

    // Headers drive allocation, so every reader refuses a side above this
    // before it sizes a buffer: 8192 x 8192 x 4 bytes is 256 MiB, far more
    // than any screen of the program needs, and a corrupt header cannot ask
    // for more.
    static constexpr int maxSide = 8192;

    // 1 below 2, else the smallest power of two not below n; 0 above 2^30,
    // where no int answer exists. Every reader inherits it as its own.
    static int nextPowerOfTwo(int n);

protected:
    // The next byteCount bytes (at most 4) of the stream, one read per byte,
    // first byte lowest. A byte the stream cannot give counts as zero; the
    // stream's error flag tells the reader.
    static std::uint32_t readLittleEndian(DataStream* stream, int byteCount);
};

} // namespace zel
