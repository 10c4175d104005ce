/*
 * Sorts a file by its leading bytes into one of the formats the decoder knows and hands it to that
 * format's own check. kindOf makes the choice, and amendedHeader, handedBack and beforeDecoding
 * each branch on its answer, so a change in its tests or their order changes all three. Nothing is
 * kept between calls: the bytes and their count are passed in every time.
 */
#include "render/ImageCheck.h"

#include <cstring>

namespace zel {

bool ImageCheck::startsWith(const unsigned char* data, std::size_t size, const char* magic, std::size_t length)
{
    // The length is compared first, so memcmp does not read past a file shorter than the
    // signature.
    return size >= length && std::memcmp(data, magic, length) == 0;
}

void ImageCheck::appendBigEndian(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    // Highest byte first: 0x1234 in 2 bytes gives 0x12 at shift 8, then 0x34 at shift 0. `bytes`
    // must not exceed 4, or the shift would reach the width of the value.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// The start marker, after any FF fill bytes, is what the decoder takes as a JPEG.
bool ImageCheck::isJPEG(const unsigned char* data, std::size_t size)
{
    std::size_t p = 1;
    // FF FF D8 passes: p moves from 1 to 2 and finds D8. If nothing but FF follows, p reaches
    // `size` and the test below fails.
    while (p < size && data[p] == 0xFF)
        ++p;
    return size > 1 && data[0] == 0xFF && p < size && data[p] == 0xD8;
}

bool ImageCheck::probeIsSafe(const unsigned char* data, std::size_t size)
{
    return !isJPEG(data, size) || jpegHuffmanTablesFit(data, size);
}

// The decoder's test, which it makes last: a header of plausible fields.
bool ImageCheck::isTGA(const unsigned char* data, std::size_t size)
{
    // Reading starts at byte 1. A file cut short yields zeros, so its sides come out as 0 and it
    // is turned down.
    Cursor in{data, size, 1};
    const unsigned colourMap = in.next();
    const unsigned type = in.next();
    const auto entryBits = [](unsigned bits) { return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32; };
    if (colourMap == 1) {
        if (type != 1 && type != 9)
            return false;
        in.skip(4);
        if (!entryBits(in.next()))
            return false;
        in.skip(4);
    } else if (colourMap == 0 && (type == 2 || type == 3 || type == 10 || type == 11)) {
        // Both branches must end at byte 12, where the width starts: 3 + 9 here, 3 + 4 + 1 + 4
        // above.
        in.skip(9);
    } else {
        return false;
    }
    if (in.nextLittleEndian(2) < 1 || in.nextLittleEndian(2) < 1)
        return false;
    const unsigned bits = in.next();
    // With a colour map, `bits` is the size of an index, so only 8 and 16 remain.
    return entryBits(bits) && (colourMap == 0 || bits == 8 || bits == 16);
}

ImageCheck::Kind ImageCheck::kindOf(const unsigned char* data, std::size_t size)
{
    if (startsWith(data, size, "\x89PNG\r\n\x1A\n", 8))
        return Kind::PNG;
    // The header size lies at byte 14; cut off before it, it reads as 0, which matches none of the
    // sizes below.
    Cursor header{data, size, 14};
    const std::uint32_t bmpHeader = header.nextLittleEndian(4);
    if (startsWith(data, size, "BM", 2) &&
        (bmpHeader == 12 || bmpHeader == 40 || bmpHeader == 56 || bmpHeader == 108 || bmpHeader == 124))
        return Kind::BMP;
    if (startsWith(data, size, "GIF87a", 6) || startsWith(data, size, "GIF89a", 6))
        return Kind::GIF;
    if (startsWith(data, size, "8BPS", 4))
        return Kind::PSD;
    // Four bytes are compared from byte 88, hence the 92.
    if (startsWith(data, size, "\x53\x80\xF6\x34", 4) && size >= 92 && std::memcmp(data + 88, "PICT", 4) == 0)
        return Kind::PIC;
    if (isJPEG(data, size))
        return Kind::JPEG;
    if (startsWith(data, size, "P5", 2) || startsWith(data, size, "P6", 2))
        return Kind::PNM;
    if (startsWith(data, size, "#?RADIANCE\n", 11) || startsWith(data, size, "#?RGBE\n", 7))
        return Kind::HDR;
    if (isTGA(data, size))
        return Kind::TGA;
    return Kind::None;
}

bool ImageCheck::amendedHeader(const unsigned char* data, std::size_t size, int& width, int& height, int& components)
{
    switch (kindOf(data, size)) {
    case Kind::BMP:
        // Set before the sides are known, so the outputs count only when the result is true.
        components = 3;
        return runLengthBmpSides(data, size, width, height);
    case Kind::PSD:
        components = 4;
        return greyPsdSides(data, size, width, height);
    default:
        return false;
    }
}

int ImageCheck::handedBack(const unsigned char* data, std::size_t available, std::size_t size, int probed)
{
    return kindOf(data, available) == Kind::PNG ? pngHandedBack(data, available, size, probed) : probed;
}

// Each check follows a file the decoder takes for its format as the decoder
// reads it, and refuses what it cannot follow.
ImageCheck::Verdict ImageCheck::beforeDecoding(const unsigned char* data, std::size_t size)
{
    switch (kindOf(data, size)) {
    case Kind::PNG:
        return checkPNG(data, size);
    case Kind::BMP:
        return checkBMP(data, size);
    // A GIF costs what its screen holds, bounded with the header.
    case Kind::GIF:
        return Verdict();
    case Kind::PSD:
        return checkPSD(data, size);
    case Kind::PIC:
        return checkPIC(data, size);
    case Kind::JPEG:
        return checkJPEG(data, size);
    case Kind::PNM:
        return checkPNM(data, size);
    case Kind::HDR:
        return checkHDR(data, size);
    case Kind::TGA:
        return checkTGA(data, size);
    case Kind::None:
        break;
    }
    Verdict verdict;
    verdict.fault = String("Unknown image type");
    return verdict;
}

} // namespace zel
