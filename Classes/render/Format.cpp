/*
 * Runs the reading order shared by the image readers, header before pixels, and answers the
 * getters from the fields those steps filled. readAll calls the virtual readHeader and readPixels,
 * so it must run from the derived constructor, as the base constructor would find them still pure.
 * An empty error text is what counts as success.
 */
#include "render/Format.h"

#include "foundation/Log.h"
#include "platform/DataStream.h"

namespace zel {

Format::Format(DataStream* stream, bool powerOfTwo) : stream(stream), powerOfTwo(powerOfTwo), error("") {}

void Format::readAll(bool headerOnly, const char* headerError, const char* logTag)
{
    if (stream == nullptr || stream->hasError()) {
        error = "Cannot load file";
        if (logTag != nullptr)
            Log::log(logTag, withStreamName("Cannot load file"), 3);
        else
            Log::say(withStreamName("Cannot load file"));
        return;
    }
    if (!readHeader()) {
        error = headerError;
        return;
    }
    if (headerOnly)
        return;
    if (!readPixels())
        error = "Unable to read pixel data";
}

String Format::withStreamName(const String& text) const
{
    const String name = stream != nullptr ? stream->getName() : String("");
    return name.isEmpty() ? text : text + " " + name;
}

Format::~Format()
{
    // Stays null, which delete[] accepts, in a reader that keeps its pixels elsewhere.
    delete[] pixels;
}

int Format::getWidth()
{
    return width;
}

int Format::getHeight()
{
    return height;
}

int Format::getDepth()
{
    return depth;
}

int Format::getTextureWidth()
{
    return textureWidth;
}

int Format::getTextureHeight()
{
    return textureHeight;
}

unsigned char* Format::getPixels()
{
    return pixels;
}

bool Format::hasError()
{
    return !error.isEmpty();
}

String Format::getError()
{
    return error;
}

int Format::nextPowerOfTwo(int n)
{
    if (n < 2)
        return 1;
    // Doubling past 2^30 would overflow int before p reached n.
    if (n > (1 << 30))
        return 0;
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

std::uint32_t Format::readLittleEndian(DataStream* stream, int byteCount)
{
    std::uint32_t value = 0;
    // The limit of 4 keeps the shift below 32; bytes 0x34, 0x12 give 0x1234.
    for (int i = 0; i < byteCount && i < 4; ++i) {
        unsigned char byte = 0;
        stream->read(&byte, 1);
        value |= static_cast<std::uint32_t>(byte) << (8 * i);
    }
    return value;
}

} // namespace zel
