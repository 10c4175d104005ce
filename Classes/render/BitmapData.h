#pragma once

#include "foundation/String.h"

namespace zel {

// What an image reader hands to a bitmap. The pixel buffer has
// getTextureHeight() rows of getTextureWidth() pixels, getDepth() / 8 bytes
// each (red, green, blue, then alpha at depth 32), rows packed without gaps.
// Buffer row 0 is the bottom: the picture fills the last getHeight() rows
// and, in each, the first getWidth() pixels.
class BitmapData {
public:
    virtual ~BitmapData();

    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual int getDepth() = 0;
    virtual int getTextureWidth() = 0;
    virtual int getTextureHeight() = 0;
    virtual unsigned char* getPixels() = 0;
    virtual bool hasError() = 0;
    virtual String getError() = 0;
};

} // namespace zel
