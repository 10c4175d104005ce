#include "render/ImageCheck.h"

#include <cstring>

namespace zel {

bool ImageCheck::startsWith(const unsigned char* data, std::size_t size, const char* magic, std::size_t length)
{
    return size >= length && std::memcmp(data, magic, length) == 0;
}

void ImageCheck::appendBigEndian(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// The start marker, after any FF fill bytes, is what the decoder takes as a JPEG.
bool ImageCheck::isJPEG(const unsigned char* data, std::size_t size)
{
    std::size_t p = 1;
    while (p < size && data[p] == 0xFF)
        ++p;
    return size > 1 && data[0] == 0xFF && p < size && data[p] == 0xD8;
}

bool ImageCheck::probeIsSafe(const unsigned char* data, std::size_t size)
{
    return !isJPEG(data, size) || jpegHuffmanTablesFit(data, size);
}

// Per format: PNM 1 (a byte a pixel); BMP 8 (1-bit pixels, no compression the
// decoder reads); HDR 16 (runs of 127 in 2 bytes for each of 4 channels); TGA
// and PSD 64 (runs of 128 one-byte pixels in 2 bytes); JPEG 512 (a bit for
// each 8 x 8 block of the component sampled most finely: a progressive
// file's first DC scan codes a block in one bit at best); GIF 2731 (an LZW
// code of 12 bits for at most 4096 pixels); PNG 8256 (deflate at most 1032
// to 1, 1-bit pixels); PIC 16384 (a run of 65535 pixels in 4 bytes).
long long ImageCheck::maxPixelsPerByte(const unsigned char* data, std::size_t size)
{
    if (isJPEG(data, size))
        return 512;
    if (startsWith(data, size, "\x89PNG\r\n\x1A\n", 8))
        return 8256;
    if (startsWith(data, size, "BM", 2))
        return 8;
    if (startsWith(data, size, "GIF8", 4))
        return 2731;
    if (startsWith(data, size, "8BPS", 4))
        return 64;
    if (startsWith(data, size, "\x53\x80\xF6\x34", 4))
        return 16384;
    if (startsWith(data, size, "P5", 2) || startsWith(data, size, "P6", 2))
        return 1;
    if (startsWith(data, size, "#?", 2))
        return 16;
    return 64;
}

// In the decoder's order of trying them; each check passes a file the
// decoder would not take for its format.
ImageCheck::Verdict ImageCheck::beforeDecoding(const unsigned char* data, std::size_t size)
{
    if (startsWith(data, size, "\x89PNG\r\n\x1A\n", 8))
        return checkPNG(data, size);
    if (startsWith(data, size, "BM", 2))
        return checkBMP(data, size);
    // A GIF costs what its screen holds, bounded with the header.
    if (startsWith(data, size, "GIF8", 4))
        return Verdict();
    if (startsWith(data, size, "8BPS", 4))
        return checkPSD(data, size);
    if (startsWith(data, size, "\x53\x80\xF6\x34", 4))
        return checkPIC(data, size);
    if (isJPEG(data, size))
        return checkJPEG(data, size);
    if (startsWith(data, size, "P5", 2) || startsWith(data, size, "P6", 2))
        return checkPNM(data, size);
    if (startsWith(data, size, "#?RADIANCE\n", 11) || startsWith(data, size, "#?RGBE\n", 7))
        return checkHDR(data, size);
    return checkTGA(data, size);
}

} // namespace zel
