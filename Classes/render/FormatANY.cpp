#include "render/FormatANY.h"

#include <cstring>
#include <iostream>
#include <new>

#include <stb/stb_image.h>

#include "foundation/Log.h"
#include "platform/DataStream.h"

namespace zel {

namespace {

// A header probe looks at no more than this many bytes of the file.
const int probeBytes = 1024;

} // namespace

FormatANY::FormatANY(DataStream* stream, bool powerOfTwo, bool headerOnly)
    : stream(stream), powerOfTwo(powerOfTwo), headerOnly(headerOnly), error("")
{
    if (stream == nullptr || stream->hasError()) {
        error = "Cannot load file";
        Log::log("FormatANY", "Cannot load file", 3);
        return;
    }
    if (!readFile()) {
        error = "Illegal ANY header";
        return;
    }
    if (headerOnly)
        return;
    if (!decode())
        error = "Unable to read pixel data";
}

FormatANY::~FormatANY()
{
    delete[] fileData;
    delete[] paddedPixels;
    if (decodedPixels != nullptr)
        stbi_image_free(decodedPixels);
}

int FormatANY::getWidth()
{
    return width;
}

int FormatANY::getHeight()
{
    return height;
}

int FormatANY::getDepth()
{
    return depth;
}

int FormatANY::getTextureWidth()
{
    return textureWidth;
}

int FormatANY::getTextureHeight()
{
    return textureHeight;
}

unsigned char* FormatANY::getPixels()
{
    return paddedPixels != nullptr ? paddedPixels : decodedPixels;
}

bool FormatANY::hasError()
{
    return !error.isEmpty();
}

String FormatANY::getError()
{
    return error;
}

bool FormatANY::readBytes(int count)
{
    delete[] fileData;
    fileData = new (std::nothrow) unsigned char[static_cast<std::size_t>(count)]();
    fileDataSize = fileData != nullptr ? count : 0;
    if (fileData == nullptr)
        return false;
    stream->seek(0, 0);
    stream->read(fileData, static_cast<unsigned>(fileDataSize));
    if (stream->hasError()) {
        error = "Cannot read data from file";
        std::cerr << "Can't read data" << std::endl;
    }
    return true;
}

bool FormatANY::probe()
{
    int components = 0;
    if (stbi_info_from_memory(fileData, fileDataSize, &width, &height, &components) == 0)
        return false;
    depth = components * 8;
    return true;
}

bool FormatANY::readFile()
{
    const int size = stream->getSize();
    if (size <= 0)
        return false;
    const bool cut = headerOnly && size > probeBytes;
    if (!readBytes(cut ? probeBytes : size))
        return false;
    bool known = probe();
    // A JPEG may carry its size marker after long metadata blocks, past the
    // probe's bytes: look at the whole file before calling it unreadable.
    if (!known && cut && readBytes(size))
        known = probe();
    if (!known) {
        const char* reason = stbi_failure_reason();
        String message(reason != nullptr ? reason : "");
        message += String(" ") + width + "x" + height + " (filesize: " + fileDataSize + ")";
        Log::log("FormatANY", message, 2);
        return false;
    }
    // Sizes the buffer is built from are checked here, before anything is
    // decoded, so a header probe already turns an absurd image away.
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide && depth >= 8 && depth <= 32;
}

bool FormatANY::decode()
{
    int components = 0;
    stbi_set_unpremultiply_on_load(1);
    decodedPixels = stbi_load_from_memory(fileData, fileDataSize, &width, &height, &components, 0);
    if (decodedPixels == nullptr)
        return false;
    // The decoder's own count describes the block it returned; the info
    // call's may differ (palette images), and copying by it could overrun.
    depth = components * 8;
    bytesPerPixel = components;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide || components < 1 || components > 4) {
        stbi_image_free(decodedPixels);
        decodedPixels = nullptr;
        return false;
    }

    textureHeight = powerOfTwo ? nextPowerOfTwo(height) : height;
    textureWidth = powerOfTwo ? nextPowerOfTwo(width) : width;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
    const std::size_t stride = static_cast<std::size_t>(textureWidth) * static_cast<std::size_t>(bytesPerPixel);
    const std::size_t size = stride * static_cast<std::size_t>(textureHeight);
    // Zeroed: the bytes outside the picture are transparent black, as the
    // other readers leave them, and never stale heap contents.
    paddedPixels = new (std::nothrow) unsigned char[size]();
    if (paddedPixels == nullptr) {
        textureHeight = 0;
        textureWidth = 0;
        return false;
    }
    for (int i = 0; i < height; ++i) {
        const unsigned char* source = decodedPixels + static_cast<std::size_t>(height - 1 - i) * rowBytes;
        unsigned char* target = paddedPixels + static_cast<std::size_t>(textureHeight - height + i) * stride;
        std::memcpy(target, source, rowBytes);
    }
    stbi_image_free(decodedPixels);
    decodedPixels = nullptr;
    return true;
}

} // namespace zel
