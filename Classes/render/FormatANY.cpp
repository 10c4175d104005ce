#include "render/FormatANY.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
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

} // namespace

FormatANY::FormatANY(DataStream* stream, bool powerOfTwo, bool headerOnly)
    : Format(stream, powerOfTwo), headerOnly(headerOnly)
{
    readAll(headerOnly, "Illegal ANY header", "FormatANY");
}

FormatANY::~FormatANY()
{
    delete[] fileData;
    if (decodedPixels != nullptr)
        zelFreeImage(decodedPixels);
}

unsigned char* FormatANY::getPixels()
{
    return pixels != nullptr ? pixels : decodedPixels;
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
        Log::say(withStreamName("Can't read data"));
    }
    return true;
}

bool FormatANY::probe(int fileSize)
{
    int components = 0;
    if (!ImageCheck::probeIsSafe(fileData, static_cast<std::size_t>(fileDataSize)))
        return false;
    const std::size_t size = static_cast<std::size_t>(fileDataSize);
    if (zelImageInfo(fileData, fileDataSize, &width, &height, &components) != 0) {
        // The decoder reads a BMP stored top down, whose height is negative,
        // as its header probe does not say.
        if (height < 0 && ImageCheck::kindOf(fileData, size) == ImageCheck::Kind::BMP)
            height = height == INT_MIN ? 0 : -height;
    } else if (!ImageCheck::amendedHeader(fileData, size, width, height, components)) {
        return false;
    }
    // What the buffer and the cost are reckoned in, and what the header
    // tells, is what the decoder hands back, which its probe may not say.
    components = ImageCheck::handedBack(fileData, size, static_cast<std::size_t>(fileSize), components);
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
        if (ImageCheck::probeIsSafe(fileData, static_cast<std::size_t>(fileDataSize)))
            message = decoderFailure();
        message += String(" ") + width + "x" + height + " (filesize: " + fileDataSize + ")";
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
    const String unpaid = ImageCheck::unpaid(fileData, static_cast<std::size_t>(fileDataSize),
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
    const ImageCheck::Verdict verdict = ImageCheck::beforeDecoding(fileData, static_cast<std::size_t>(fileDataSize));
    if (verdict.refused()) {
        refuse(verdict.fault);
        return false;
    }
    const bool amended = !verdict.amended.empty();
    const unsigned char* bytes = amended ? verdict.amended.data() : fileData;
    const int byteCount = amended ? static_cast<int>(verdict.amended.size()) : fileDataSize;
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

    textureHeight = powerOfTwo ? nextPowerOfTwo(height) : height;
    textureWidth = powerOfTwo ? nextPowerOfTwo(width) : width;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
    const std::size_t stride = static_cast<std::size_t>(textureWidth) * static_cast<std::size_t>(bytesPerPixel);
    const std::size_t size = stride * static_cast<std::size_t>(textureHeight);
    pixels = new (std::nothrow) unsigned char[size];
    if (pixels == nullptr) {
        textureHeight = 0;
        textureWidth = 0;
        refuse(String("Out of memory for a buffer of ") + static_cast<unsigned long long>(size) + " bytes");
        return false;
    }
    // The bytes outside the picture are zeroed (transparent black, as the
    // other readers leave them, never stale heap contents); only those, so
    // the picture's bytes are written once.
    const std::size_t bottom = static_cast<std::size_t>(textureHeight - height);
    std::memset(pixels, 0, bottom * stride);
    for (int i = 0; i < height; ++i) {
        const unsigned char* source = decodedPixels + static_cast<std::size_t>(height - 1 - i) * rowBytes;
        unsigned char* target = pixels + (bottom + static_cast<std::size_t>(i)) * stride;
        std::memcpy(target, source, rowBytes);
        std::memset(target + rowBytes, 0, stride - rowBytes);
    }
    zelFreeImage(decodedPixels);
    decodedPixels = nullptr;
    return true;
}

} // namespace zel
