// What decoding a file costs, against the bytes the decoder spends on it.
// The decoder reads zeros past the end of a file, so a header could claim a
// picture of any size over a few bytes, and it steps over comments, metadata
// and gaps unread: none of those pay. For each format the bytes that pay are
// found where the decoder finds them, and the picture is bounded at four
// times the most pixels a byte of a real encoder's file stands for, at that
// format's densest (PNG's at the most its data can be inflated to; GIF's
// screen and JPEG's planes and scans have bounds of their own, in their
// files).
//
// Whatever the format, decoding then costs about what writing the picture
// does: the decoder's block, the reader's copy, and for a JPEG the planes it
// fills first. Measured here, some 13 to 20 ns a byte handed back (PNG's
// inflating the most), and 8.5 ns a unit for a JPEG counting the planes'
// samples and the bytes handed back as a unit each. The bytes that pay buy
// 512 bytes handed back each, a JPEG's 1536 units (a real encoder's blank
// page comes to 1024, the densest JPEG coding there is); and any picture of
// up to 32 MiB handed back, which costs well under a second, needs no pay,
// so a small picture is never refused for being small in bytes. A file of
// under 64 KB thus costs under a second to decode. Blank pictures past 32 MiB
// in the formats real encoders code more densely (PNG, GIF) need that many
// bytes all the same.
#include "render/ImageCheck.h"

#include <cstring>

namespace zel {

namespace {

using Cursor = ImageCheck::Cursor;

// Pixel data from `start` on: the decoder reads it in order, so either it
// spends every byte of it or the bytes it read already paid for the picture.
long long bytesFrom(long long start, std::size_t size)
{
    const long long total = static_cast<long long>(size);
    return start < total ? total - start : 0;
}

// PNG: the image data chunks, summed by the chunk walk the decoder makes up
// to the end chunk, where it inflates them. Deflate makes at most 1032 bytes
// of a byte, and a byte of 1-bit pixels holds 8: a picture larger than that
// cannot be decoded from its data at all (the decoder fails on it, once it
// has inflated what there is), so this bound has no margin to leave.
long long pngData(const unsigned char* data, std::size_t available, bool& ended)
{
    long long bytes = 0;
    Cursor in{data, available, 8};
    for (;;) {
        const std::uint32_t length = in.next32();
        char type[4];
        for (char& letter : type)
            letter = static_cast<char>(in.next());
        if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
            return bytes;
        }
        if (in.atEnd())
            return bytes;
        if (std::memcmp(type, "IDAT", 4) == 0)
            bytes += length;
        else if ((type[0] & 0x20) == 0 && std::memcmp(type, "IHDR", 4) != 0 && std::memcmp(type, "PLTE", 4) != 0 &&
                 std::memcmp(type, "CgBI", 4) != 0)
            return bytes; // a critical chunk the decoder does not know ends it
        in.skip(length);
        in.skip(4); // the CRC
    }
}

struct Bound {
    long long paid = 0;     // bytes that pay
    long long perByte = 0;  // pixels a byte may stand for; 0 when the format's walk judged it
    const char* data = "";  // what those bytes are called
    const char* format = "";
    long long planes = 0;   // samples filled besides the picture handed back
    long long unitsPerByte = 512;
};

const long long freeUnits = 32LL << 20;

} // namespace

String ImageCheck::unpaid(const unsigned char* data, std::size_t available, std::size_t size, int width,
                          int height, int components)
{
    // The format the checks take the file for, so that the two never judge
    // different formats.
    Bound bound;
    switch (kindOf(data, available)) {
    case Kind::PNG: {
        bool ended = false;
        bound = {pngData(data, available, ended), 8256, "image data", "PNG"};
        if (!ended && available == size)
            return String(""); // the decoder fails before it inflates anything
        if (!ended)
            bound.paid += static_cast<long long>(size - available);
        break;
    }
    case Kind::BMP: {
        // Pixels start at the file's offset (the decoder steps over what lies
        // between the palette and it); 1-bit pixels are 8 a byte, and a run
        // of 255 run-length pixels takes 2 bytes.
        const long long offset = Cursor{data, available, 10}.nextLittleEndian(4);
        const unsigned headerSize = Cursor{data, available, 14}.nextLittleEndian(4);
        const long long header = 14 + static_cast<long long>(headerSize);
        const unsigned compression = headerSize == 12 ? 0 : Cursor{data, available, 30}.nextLittleEndian(4);
        const bool runs = compression == 1 || compression == 2;
        bound = {bytesFrom(offset > header ? offset : header, size), runs ? 512 : 32, "pixel data", "BMP"};
        break;
    }
    case Kind::GIF: {
        const Payment payment = payGIF(data, available, size);
        if (!payment.fault.isEmpty())
            return payment.fault;
        bound = {payment.paid, 0, "image data", "GIF"};
        break;
    }
    case Kind::PSD: {
        // After the mode data, the resources and the layers, each stepped
        // over by its length, and the rows' lengths of run-length data. A
        // run of 128 samples in 2 bytes is 64 pixels a byte at most.
        Cursor in{data, available, 26};
        long long at = 26;
        for (int section = 0; section < 3; ++section) {
            in.at = static_cast<std::size_t>(at < static_cast<long long>(available) ? at : available);
            const std::uint32_t length = in.next32();
            at += 4 + static_cast<long long>(length);
        }
        in.at = static_cast<std::size_t>(at < static_cast<long long>(available) ? at : available);
        const unsigned compression = in.next16();
        const long long rows = Cursor{data, available, 14}.next32();
        const long long channels = Cursor{data, available, 12}.next16();
        at += 2 + (compression == 1 ? rows * channels * 2 : 0);
        bound = {bytesFrom(at, size), 256, "pixel data", "PSD"};
        break;
    }
    case Kind::PIC: {
        // After the header and its chained packets (ten at most); a run of
        // 65535 pixels takes 4 bytes.
        std::size_t at = 104;
        for (int packet = 0; packet < 10; ++packet) {
            const bool chained = at < available && data[at] != 0;
            at += 4;
            if (!chained)
                break;
        }
        bound = {bytesFrom(static_cast<long long>(at), size), 65536, "pixel data", "PIC"};
        break;
    }
    case Kind::JPEG: {
        const Payment payment = payJPEG(data, available, size);
        if (!payment.fault.isEmpty())
            return payment.fault;
        bound = {payment.paid, 0, "scan data", "JPEG", payment.planes, 1536};
        break;
    }
    case Kind::PNM:
        // After the header, as the check reads it; a byte a pixel at most.
        bound = {bytesFrom(static_cast<long long>(pnmPixelStart(data, available)), size), 4, "pixel data", "PNM"};
        break;
    case Kind::HDR:
        // Runs of 127 pixels in 2 bytes for each of 4 channels: 16 a byte.
        bound = {bytesFrom(static_cast<long long>(hdrPixelStart(data, available)), size), 64, "pixel data", "HDR"};
        break;
    case Kind::TGA: {
        // After the image's id and any palette; runs of 128 one-byte pixels
        // in 2 bytes are 64 a byte.
        Cursor in{data, available, 0};
        long long start = 18 + in.next();
        const unsigned colourMap = in.next();
        in.skip(1); // the image type
        const long long firstEntry = in.nextLittleEndian(2);
        const long long entries = in.nextLittleEndian(2);
        const unsigned bits = in.next();
        if (colourMap != 0) {
            const long long entry = bits == 15 || bits == 16 ? 2 : bits / 8;
            start += firstEntry + entries * entry;
        }
        bound = {bytesFrom(start, size), 256, "pixel data", "TGA"};
        break;
    }
    case Kind::None:
        return String("Unknown image type");
    }
    const long long pixels = static_cast<long long>(width) * height;
    if (bound.perByte > 0 && pixels > bound.perByte * bound.paid)
        return String("") + width + "x" + height + " pixels cannot come from " + bound.paid + " bytes of " +
               bound.data + " in " + bound.format;
    const long long units = pixels * components + bound.planes;
    if (units <= freeUnits || units <= bound.unitsPerByte * bound.paid)
        return String("");
    return String("Decoding ") + width + "x" + height + " pixels costs more than " + bound.paid + " bytes of " +
           bound.data + " in " + bound.format + " pay for";
}

} // namespace zel
