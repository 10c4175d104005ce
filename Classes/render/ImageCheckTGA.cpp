// TGA, the format the decoder tries last.
#include "render/ImageCheck.h"

namespace zel {

// Raw true-colour and grey pixels are copied a row at a time, and only rows
// the file holds whole: the others keep whatever the decoder's memory held.
// (Run-length, palette and 16-bit colour pixels are read a byte at a time,
// zeros past the end.)
ImageCheck::Verdict ImageCheck::checkTGA(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    if (size < 18)
        return verdict;
    const bool paletted = data[1] != 0;
    const unsigned type = data[2];
    const long long width = data[12] | (data[13] << 8);
    const long long height = data[14] | (data[15] << 8);
    const unsigned bits = data[16];
    if (paletted || (type != 2 && type != 3))
        return verdict;
    // 15 and 16 bits (but grey with alpha) are colours of 5 bits a channel.
    long long pixelBytes = 0;
    if (bits == 8 || bits == 24 || bits == 32)
        pixelBytes = bits / 8;
    else if (bits == 16 && type == 3)
        pixelBytes = 2;
    const long long start = 18 + data[0]; // after the image's id
    if (pixelBytes != 0 && start + width * height * pixelBytes > static_cast<long long>(size))
        verdict.fault = String("Pixel data ends early in TGA");
    return verdict;
}

} // namespace zel
