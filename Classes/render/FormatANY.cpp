#include "render/FormatANY.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/Log.h"
#include "platform/DataStream.h"
#include "render/ImageCheck.h"
#include "render/ImageDecoder.h"

namespace zel {

namespace {

// A header probe looks at no more than this many bytes of the file.
const int probeBytes = 1024;

// The decoder's reason, every byte of it: a chunk type it names may hold a zero.
String decoderFailure()
{
    std::size_t length = 0;
    const char* reason = zelImageFailure(&length);
    return String(std::string(reason, length));
}

// Turns the decoder's rows (rowBytes each, packed, top first) upside down in
// their own block of stride * textureRows bytes: picture row y lands at the
// start of texture row textureRows - 1 - y, and every other byte is zeroed.
// A row whose place lies past every row not yet moved (from the top) or
// below them (from the bottom) is moved once, so a padded picture is mostly
// written once; the rows left between, whose places overlap, are spread to
// the stride in order and then swapped with their mirrors.
void turnUpsideDown(unsigned char* block, std::size_t rowBytes, std::size_t rows, std::size_t stride,
                    std::size_t textureRows)
{
    const auto place = [&](std::size_t y) { return (textureRows - 1 - y) * stride; };
    std::size_t top = 0;       // rows above it are in place
    std::size_t bottom = rows; // and so are rows from it on
    for (bool moved = true; moved && top < bottom;) {
        moved = false;
        for (; top < bottom && place(top) >= bottom * rowBytes; ++top, moved = true)
            std::memcpy(block + place(top), block + top * rowBytes, rowBytes);
        for (; top < bottom && place(bottom - 1) + rowBytes <= top * rowBytes; --bottom, moved = true)
            std::memcpy(block + place(bottom - 1), block + (bottom - 1) * rowBytes, rowBytes);
    }
    if (top < bottom) {
        // Row y goes to the core's slot y - top first: rows that move down in
        // order, then rows that move up from the last.
        const std::size_t first = place(bottom - 1);
        std::size_t down = top;
        for (; down < bottom && first + (down - top) * stride < down * rowBytes; ++down)
            std::memmove(block + first + (down - top) * stride, block + down * rowBytes, rowBytes);
        for (std::size_t y = bottom; y > down; --y) {
            unsigned char* target = block + first + (y - 1 - top) * stride;
            if (target != block + (y - 1) * rowBytes)
                std::memmove(target, block + (y - 1) * rowBytes, rowBytes);
        }
        for (std::size_t low = 0, high = bottom - top - 1; low < high; ++low, --high) {
            unsigned char* lowRow = block + first + low * stride;
            std::swap_ranges(lowRow, lowRow + rowBytes, block + first + high * stride);
        }
    }
    const std::size_t below = textureRows - rows;
    std::memset(block, 0, below * stride);
    if (stride > rowBytes)
        for (std::size_t row = below; row < textureRows; ++row)
            std::memset(block + row * stride + rowBytes, 0, stride - rowBytes);
}

} // namespace

FormatANY::FormatANY(DataStream* stream, bool powerOfTwo, bool headerOnly)
    : Format(stream, powerOfTwo), headerOnly(headerOnly)
{
    readAll(headerOnly, "Illegal ANY header", "FormatANY");
    fileData.giveBack();
}

FormatANY::~FormatANY()
{
    if (decodedPixels != nullptr)
        zelFreeImage(decodedPixels);
}

unsigned char* FormatANY::getPixels()
{
    return decodedPixels;
}

bool FormatANY::readBytes(int count)
{
    if (!fileData.hold(static_cast<std::size_t>(count)))
        return false;
    stream->seek(0, 0);
    stream->read(fileData.data(), static_cast<unsigned>(count));
    if (stream->hasError()) {
        error = "Cannot read data from file";
        Log::say(withStreamName("Can't read data"));
    }
    return true;
}

bool FormatANY::probe(int fileSize)
{
    int components = 0;
    if (!ImageCheck::probeIsSafe(fileData.data(), fileData.size()))
        return false;
    const std::size_t size = fileData.size();
    if (zelImageInfo(fileData.data(), fileDataSize(), &width, &height, &components) != 0) {
        // The decoder reads a BMP stored top down, whose height is negative,
        // as its header probe does not say.
        if (height < 0 && ImageCheck::kindOf(fileData.data(), size) == ImageCheck::Kind::BMP)
            height = height == INT_MIN ? 0 : -height;
    } else if (!ImageCheck::amendedHeader(fileData.data(), size, width, height, components)) {
        return false;
    }
    // What the buffer and the cost are reckoned in, and what the header
    // tells, is what the decoder hands back, which its probe may not say.
    components = ImageCheck::handedBack(fileData.data(), size, static_cast<std::size_t>(fileSize), components);
    depth = components * 8;
    return components != 0;
}

void FormatANY::refuse(const String& reason) const
{
    Log::log("FormatANY", withStreamName(reason), 2);
}

bool FormatANY::readHeader()
{
    const int size = stream->getSize();
    if (size <= 0) {
        refuse(size == 0 ? "Empty file" : "Unknown file size");
        return false;
    }
    const bool cut = headerOnly && size > probeBytes;
    if (!readBytes(cut ? probeBytes : size)) {
        refuse(String("Out of memory for ") + size + " bytes");
        return false;
    }
    bool known = probe(size);
    // A JPEG may carry its size marker after long metadata blocks, and a PNG
    // its transparency, past the probe's bytes: look at the whole file
    // before calling it unreadable.
    if (!known && cut && readBytes(size))
        known = probe(size);
    if (!known) {
        String message("bad DHT header");
        if (ImageCheck::probeIsSafe(fileData.data(), fileData.size()))
            message = decoderFailure();
        message += String(" ") + width + "x" + height + " (filesize: " + fileDataSize() + ")";
        refuse(message);
        return false;
    }
    // Sizes the buffer is built from, and what decoding will cost against the
    // bytes that pay for it, are checked here, before anything is decoded, so
    // a header probe already turns an absurd image away.
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide || depth < 8 || depth > 32) {
        refuse(String("A picture of ") + width + "x" + height + " in " + depth / 8 + " channels is out of bounds");
        return false;
    }
    const long long bufferBytes = static_cast<long long>(powerOfTwo ? nextPowerOfTwo(width) : width) *
                                  (powerOfTwo ? nextPowerOfTwo(height) : height) * (depth / 8);
    const String unpaid = ImageCheck::unpaid(fileData.data(), fileData.size(),
                                             static_cast<std::size_t>(size), width, height, depth / 8, bufferBytes);
    if (!unpaid.isEmpty()) {
        refuse(unpaid);
        return false;
    }
    return true;
}

bool FormatANY::readPixels()
{
    int components = 0;
    const ImageCheck::Verdict verdict = ImageCheck::beforeDecoding(fileData.data(), fileData.size());
    if (verdict.refused()) {
        refuse(verdict.fault);
        return false;
    }
    const bool amended = !verdict.amended.empty();
    const unsigned char* bytes = amended ? verdict.amended.data() : fileData.data();
    const int byteCount = amended ? static_cast<int>(verdict.amended.size()) : fileDataSize();
    decodedPixels = zelDecodeImage(bytes, byteCount, verdict.largestBlock, &width, &height, &components);
    if (decodedPixels == nullptr) {
        refuse(String("Cannot decode (") + decoderFailure() + ")");
        return false;
    }
    // The decoder's own count describes the block it returned; the info
    // call's may differ (palette images), and copying by it could overrun.
    depth = components * 8;
    bytesPerPixel = components;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide || components < 1 || components > 4) {
        refuse(String("Decoded a picture of ") + width + "x" + height + " in " + components +
               " channels, out of bounds");
        zelFreeImage(decodedPixels);
        decodedPixels = nullptr;
        return false;
    }

    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
    const int texturePixelsHigh = powerOfTwo ? nextPowerOfTwo(height) : height;
    const int texturePixelsWide = powerOfTwo ? nextPowerOfTwo(width) : width;
    const std::size_t stride = static_cast<std::size_t>(texturePixelsWide) * static_cast<std::size_t>(bytesPerPixel);
    const std::size_t size = stride * static_cast<std::size_t>(texturePixelsHigh);
    unsigned char* block = zelResizeImage(decodedPixels, rowBytes * static_cast<std::size_t>(height), size);
    if (block == nullptr) {
        zelFreeImage(decodedPixels);
        decodedPixels = nullptr;
        refuse(String("Out of memory for a buffer of ") + static_cast<unsigned long long>(size) + " bytes");
        return false;
    }
    decodedPixels = block;
    turnUpsideDown(decodedPixels, rowBytes, static_cast<std::size_t>(height), stride,
                   static_cast<std::size_t>(texturePixelsHigh));
    textureHeight = texturePixelsHigh;
    textureWidth = texturePixelsWide;
    return true;
}

} // namespace zel
