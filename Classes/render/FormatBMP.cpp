/*
 * Reads a Windows bitmap into a block of RGB or RGBA rows, keeping the file's row order. The
 * constructor starts readAll; readHeader fills the header fields and refuses the kinds that
 * readPixels can't handle, and readPixels relies on those limits when it sizes the block. After
 * the two signature bytes, both seek to absolute offsets in the shared stream, so no read depends
 * on where the last one stopped.
 */
#include "render/FormatBMP.h"

#include <new>

#include "platform/DataStream.h"

namespace zel {

FormatBMP::FormatBMP(DataStream* stream, bool powerOfTwo, bool headerOnly)
    : Format(stream, powerOfTwo)
{
    // Called from the body, when the base and the fields' initial values are in place, so virtual
    // calls reach this class's readHeader and readPixels.
    readAll(headerOnly, "Illegal BMP header");
}

std::uint16_t FormatBMP::readWord(int offset)
{
    stream->seek(offset, 0);
    return static_cast<std::uint16_t>(readLittleEndian(stream, 2));
}

std::uint32_t FormatBMP::readDword(int offset)
{
    stream->seek(offset, 0);
    return readLittleEndian(stream, 4);
}

bool FormatBMP::readHeader()
{
    // Zero at the start, so that a read delivering nothing can't pass for the signature.
    unsigned char first = 0;
    unsigned char second = 0;
    stream->read(&first, 1);
    stream->read(&second, 1);
    signature = static_cast<std::uint16_t>(first | (second << 8));
    if (first != 'B' || second != 'M') {
        error = "Not a BMP file";
        return false;
    }
    fileSize = readDword(2);
    reserved = readDword(6);
    pixelDataOffset = readDword(10);
    infoHeaderSize = readDword(14);
    // Sides are signed: 0xFFFFFFFF becomes -1 and falls to the size check below.
    width = static_cast<std::int32_t>(readDword(18));
    height = static_cast<std::int32_t>(readDword(22));
    planes = readWord(26);
    depth = static_cast<std::int16_t>(readWord(28));
    compression = readDword(30);
    imageSize = readDword(34);
    xPixelsPerMetre = static_cast<std::int32_t>(readDword(38));
    yPixelsPerMetre = static_cast<std::int32_t>(readDword(42));
    coloursUsed = readDword(46);
    importantColours = readDword(50);
    // Missing bytes read as zero; a header cut short is not a header.
    if (stream->hasError()) {
        error = "Truncated header";
        return false;
    }
    if (compression != 0) {
        error = "Unsupported compression";
        return false;
    }
    if (depth != 24 && depth != 32) {
        error = "BMP depth unsupported";
        return false;
    }
    // A negative height (rows stored top first) is not supported either.
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) {
        error = "Unsupported size";
        return false;
    }
    return true;
}

bool FormatBMP::readPixels()
{
    bytesPerPixel = depth / 8;
    // Width 5 at 24 bits gives 15 bytes a row and a stride of (15 + 3) / 4 * 4 = 16 in the file.
    // With pixel offset 54 and height 3 the stream must hold 54 + 32 + 15 = 101 bytes. The sums
    // are 64-bit because a 32-bit offset plus the rows can exceed an int.
    const long long rowBytes = static_cast<long long>(width) * bytesPerPixel;
    const long long fileStride = (rowBytes + 3) / 4 * 4;
    // The last row may lack its filler; every byte of every row must be there.
    const long long end = static_cast<long long>(pixelDataOffset) + fileStride * (height - 1) + rowBytes;
    if (end > static_cast<long long>(stream->getSize()))
        return false;

    // One side that is no power of two is enough to pad: 64 by 100 becomes 64 by 128.
    const bool padded = powerOfTwo && !(nextPowerOfTwo(width) == width && nextPowerOfTwo(height) == height);
    textureHeight = padded ? nextPowerOfTwo(height) : height;
    textureWidth = padded ? nextPowerOfTwo(width) : width;
    const std::size_t stride = static_cast<std::size_t>(textureWidth) * static_cast<std::size_t>(bytesPerPixel);
    const std::size_t size = stride * static_cast<std::size_t>(textureHeight);
    // The trailing () zeroes the block, so filler is black, and at 32 bits has alpha 0.
    pixels = new (std::nothrow) unsigned char[size]();
    if (pixels == nullptr) {
        textureHeight = 0;
        textureWidth = 0;
        return false;
    }

    bool failed = false;
    for (int i = 0; i < height; ++i) {
        stream->seek(static_cast<int>(pixelDataOffset + fileStride * i), 0);
        // The picture takes the last rows of the block: for height 100 in 128, file row 0 goes to
        // row 28 and rows 0 to 27 stay filler.
        unsigned char* row = pixels + static_cast<std::size_t>(textureHeight - height + i) * stride;
        if (stream->read(row, static_cast<unsigned>(rowBytes)))
            failed = true;
    }

    const std::size_t count = static_cast<std::size_t>(textureWidth) * static_cast<std::size_t>(textureHeight);
    // The file stores blue first; exchanging bytes 0 and 2 puts red first. Filler is zero, so
    // swapping it changes nothing.
    for (std::size_t p = 0; p < count; ++p) {
        unsigned char* pixel = pixels + p * static_cast<std::size_t>(bytesPerPixel);
        const unsigned char blue = pixel[0];
        pixel[0] = pixel[2];
        pixel[2] = blue;
    }

    // Most writers of 32-bit files store 0 in every fourth byte and mean an
    // opaque picture; only a file with some alpha set has a real alpha channel.
    if (bytesPerPixel == 4) {
        bool anyAlpha = false;
        // The break leaves just one row; the outer condition then ends the scan.
        for (int y = textureHeight - height; y < textureHeight && !anyAlpha; ++y) {
            const unsigned char* row = pixels + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                if (row[x * 4 + 3] != 0) {
                    anyAlpha = true;
                    break;
                }
            }
        }
        // Only picture pixels turn opaque; filler keeps alpha 0.
        if (!anyAlpha) {
            for (int y = textureHeight - height; y < textureHeight; ++y) {
                unsigned char* row = pixels + static_cast<std::size_t>(y) * stride;
                for (int x = 0; x < width; ++x)
                    row[x * 4 + 3] = 255;
            }
        }
    }
    return !failed;
}

} // namespace zel
