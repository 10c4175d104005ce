/*
 * Loads the engine's own bitmap format, whose pixels are stored in the order the texture needs, so
 * rows are copied without conversion. readHeader takes the fields one after another from the
 * stream, and readPixels uses its sides, depth and offset to check the stream's size, allocate and
 * read. Padding to powers of two decides between a row-by-row copy and a single read.
 */
#include "render/FormatZEL.h"

#include <cstring>
#include <new>

#include "platform/DataStream.h"

namespace zel {

FormatZEL::FormatZEL(DataStream* stream, bool powerOfTwo, bool headerOnly)
    : Format(stream, powerOfTwo)
{
    readAll(headerOnly, "Illegal ZEL header");
}

std::uint16_t FormatZEL::readWord(int position)
{
    // Position 0 is a real offset, so only negative values mean reading on.
    if (position >= 0)
        stream->seek(position, 0);
    return static_cast<std::uint16_t>(readLittleEndian(stream, 2));
}

std::uint32_t FormatZEL::readDword(int position)
{
    if (position >= 0)
        stream->seek(position, 0);
    return readLittleEndian(stream, 4);
}

bool FormatZEL::readHeader()
{
    unsigned char first = 0;
    unsigned char second = 0;
    stream->read(&first, 1);
    stream->read(&second, 1);
    signature = static_cast<std::uint16_t>(first | (second << 8));
    if (first != 'Z' || second != 'G')
        return false;
    // These reads name no offsets: their order is the file layout, and adding or dropping one
    // shifts each field after it.
    pixelDataOffset = readDword(-1);
    width = readWord(-1);
    height = readWord(-1);
    depth = readWord(-1);
    trailingWord = readDword(-1);
    // A file shorter than the header would leave the fields half read.
    if (stream->hasError())
        return false;
    // Sides come from unsigned words and can't be negative; a zero side passes here and is refused
    // in readPixels.
    if (width > maxSide || height > maxSide)
        return false;
    return depth == 24 || depth == 32;
}

bool FormatZEL::readPixels()
{
    bytesPerPixel = depth / 8;
    // Refuse before allocating: an empty side reads nothing meaningful, and
    // rows that the stream does not hold would only be read as failures.
    const long long rowBytes = static_cast<long long>(width) * bytesPerPixel;
    const long long dataBytes = rowBytes * height;
    if (width == 0 || height == 0)
        return false;
    if (static_cast<long long>(pixelDataOffset) + dataBytes > static_cast<long long>(stream->getSize()))
        return false;

    // One seek is enough, as the rows have no gaps and each read starts where the last ended.
    stream->seek(static_cast<int>(pixelDataOffset), 0);
    const bool widthIsPower = nextPowerOfTwo(width) == width;
    const bool heightIsPower = nextPowerOfTwo(height) == height;
    if (powerOfTwo && !(widthIsPower && heightIsPower)) {
        // A 3 by 5 picture of 24 bits becomes 4 by 8: the stride is 12, file row 0 lands in row 3
        // at byte 36, and 9 bytes are read with 3 left zero.
        textureHeight = nextPowerOfTwo(height);
        textureWidth = nextPowerOfTwo(width);
        const std::size_t size = static_cast<std::size_t>(textureWidth) * static_cast<std::size_t>(textureHeight) *
                                 static_cast<std::size_t>(bytesPerPixel);
        pixels = new (std::nothrow) unsigned char[size]();
        if (pixels == nullptr)
            return false;
        const std::size_t stride = static_cast<std::size_t>(textureWidth) * static_cast<std::size_t>(bytesPerPixel);
        bool failed = false;
        for (int i = 0; i < height; ++i) {
            unsigned char* row = pixels + static_cast<std::size_t>(textureHeight - height + i) * stride;
            if (stream->read(row, static_cast<unsigned>(rowBytes)))
                failed = true;
        }
        return !failed;
    }
    textureHeight = height;
    textureWidth = width;
    // Not zeroed, unlike the padded block, because the read below has to fill every byte.
    pixels = new (std::nothrow) unsigned char[static_cast<std::size_t>(dataBytes)];
    if (pixels == nullptr)
        return false;
    return !stream->read(pixels, static_cast<unsigned>(dataBytes));
}

} // namespace zel
