// TGA, the format the decoder tries last.
#include "render/ImageCheck.h"

namespace zel {

// Raw true-colour and grey pixels are copied a row at a time, and only rows
// the file holds whole: the others keep whatever the decoder's memory held.
// Run-length, palette and 16-bit colour pixels are read a byte at a time,
// zeros past the end, and a palette index past the palette is taken as 0:
// those pictures are written whole.
ImageCheck::Verdict ImageCheck::checkTGA(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    // The header as the decoder reads it, zeros past the end.
    Cursor in{data, size, 0};
    const long long idLength = in.next();
    const bool paletted = in.next() != 0;
    const unsigned type = in.next();
    in.skip(9); // the palette's and the origin's fields
    const long long width = in.nextLittleEndian(2);
    const long long height = in.nextLittleEndian(2);
    const unsigned bits = in.next();
    if (paletted || (type != 2 && type != 3))
        return verdict;
    // 15 and 16 bits (but grey with alpha) are colours of 5 bits a channel.
    long long pixelBytes = 0;
    if (bits == 8 || bits == 24 || bits == 32)
        pixelBytes = bits / 8;
    else if (bits == 16 && type == 3)
        pixelBytes = 2;
    const long long start = 18 + idLength;
    if (pixelBytes != 0 && start + width * height * pixelBytes > static_cast<long long>(size))
        verdict.fault = String("Pixel data ends early in TGA");
    return verdict;
}

} // namespace zel
