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
