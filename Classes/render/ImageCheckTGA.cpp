// TGA, the format the decoder tries last.
#include "render/ImageCheck.h"

namespace zel {

namespace {

// The header as the decoder reads it, zeros past the end.
struct TgaHeader {
    long long idLength = 0;
    unsigned colourMap = 0;
    unsigned type = 0;
    long long firstEntry = 0;
    long long entries = 0;
    unsigned entryBits = 0;
    long long width = 0;
    long long height = 0;
    unsigned bits = 0;

    // After the image's id and any palette.
    long long pixelStart() const
    {
        const long long entryBytes = entryBits == 15 || entryBits == 16 ? 2 : entryBits / 8;
        return 18 + idLength + (colourMap != 0 ? firstEntry + entries * entryBytes : 0);
    }
};

TgaHeader readHeader(const unsigned char* data, std::size_t size)
{
    TgaHeader header;
    ImageCheck::Cursor in{data, size, 0};
    header.idLength = in.next();
    header.colourMap = in.next();
    header.type = in.next();
    header.firstEntry = in.nextLittleEndian(2);
    header.entries = in.nextLittleEndian(2);
    header.entryBits = in.next();
    in.skip(4); // the origin
    header.width = in.nextLittleEndian(2);
    header.height = in.nextLittleEndian(2);
    header.bits = in.next();
    return header;
}

} // namespace

// Raw true-colour and grey pixels are copied a row at a time, and only rows
// the file holds whole: the others keep whatever the decoder's memory held.
// Run-length, palette and 16-bit colour pixels are read a byte at a time,
// zeros past the end, and a palette index past the palette is taken as 0:
// those pictures are written whole.
ImageCheck::Verdict ImageCheck::checkTGA(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    const TgaHeader header = readHeader(data, size);
    const unsigned type = header.type;
    const unsigned bits = header.bits;
    if (header.colourMap != 0 || (type != 2 && type != 3))
        return verdict;
    // 15 and 16 bits (but grey with alpha) are colours of 5 bits a channel.
    long long pixelBytes = 0;
    if (bits == 8 || bits == 24 || bits == 32)
        pixelBytes = bits / 8;
    else if (bits == 16 && type == 3)
        pixelBytes = 2;
    if (pixelBytes != 0 &&
        header.pixelStart() + header.width * header.height * pixelBytes > static_cast<long long>(size))
        verdict.fault = String("Pixel data ends early in TGA");
    return verdict;
}

// After the image's id and any palette; runs of 128 one-byte pixels in 2
// bytes are 64 a byte.
//
// The decoder reads the pixels a row or a pixel at a time, looks a palette
// up, turns 16-bit colours into bytes, swaps a picture stored bottom up and
// its colours' order, and the reader copies it. Measured against an 8-bit
// PNG (ImageCheckCost.cpp), a byte of the picture costs 4, and twice that
// where its pixels are read one at a time (runs, palette indexes, 16-bit
// colours: a picture of 32-bit pixels so read from zeros cost 1.2 to 1.5
// times the PNG at its dearest filter at 6), and a pixel of 16-bit colours
// 10 more.
ImageCheck::Payment ImageCheck::payTGA(const unsigned char* data, std::size_t available, std::size_t size,
                                       const Picture& picture)
{
    Payment payment;
    const TgaHeader header = readHeader(data, available);
    payment.paid = bytesFrom(header.pixelStart(), size);
    payment.pixelsPerByte = 256;
    // The decoder takes 16 bits of grey for grey and alpha, and 15 bits for
    // colours of 5 bits a channel whatever the type.
    const bool grey = header.type == 3 || header.type == 11;
    const bool shortColours = header.colourMap != 0 ? header.entryBits == 15 || header.entryBits == 16
                                                    : header.bits == 15 || (header.bits == 16 && !grey);
    const bool byPixel = header.colourMap != 0 || header.type >= 8 || shortColours;
    payment.work = (byPixel ? 8 : 4) * picture.bytes() + (shortColours ? 10 * picture.pixels() : 0);
    return payment;
}

} // namespace zel
