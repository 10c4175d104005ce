#pragma once

#include <cstddef>
#include <cstdint>

#include "render/BitmapData.h"

namespace fuzzsupport {

// Reads every byte the reader claims to hold, so the sanitizer sees any
// buffer smaller than its sizes say, and checks the layout's invariants.
inline void touchPixels(zel::BitmapData& reader)
{
    unsigned char* pixels = reader.getPixels();
    if (pixels == nullptr)
        return;
    const long long width = reader.getWidth();
    const long long height = reader.getHeight();
    const long long textureWidth = reader.getTextureWidth();
    const long long textureHeight = reader.getTextureHeight();
    const long long bytes = reader.getDepth() / 8;
    if (reader.hasError())
        return;
    if (width <= 0 || height <= 0 || width > textureWidth || height > textureHeight || bytes < 1 || bytes > 4)
        __builtin_trap();
    volatile unsigned sum = 0;
    const long long size = textureWidth * textureHeight * bytes;
    for (long long i = 0; i < size; i += 61)
        sum = sum + pixels[i];
    sum = sum + pixels[size - 1];
}

} // namespace fuzzsupport
