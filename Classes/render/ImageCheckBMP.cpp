// BMP: the palette of 1, 4 and 8-bit pictures as the decoder counts it, and
// run-length pixels, which the decoder does not read.
#include "render/ImageCheck.h"

#include <cstdint>

namespace zel {

namespace {

void appendLittleEndian(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int shift = 0; shift < 8 * bytes; shift += 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void setLittleEndian(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// The header's fields as the decoder reads them: each an int to it, so a
// compression past 2^31 is negative, and none.
struct BmpHeader {
    std::int32_t offset = 0;
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bitsPerPixel = 0;
    std::int32_t compression = 0;

    bool core() const { return headerSize == 12; }
    bool runLength() const { return compression == 1 || compression == 2; }
    long long paletteStart() const { return 14 + static_cast<long long>(headerSize); }
};

BmpHeader readHeader(const unsigned char* data, std::size_t size)
{
    BmpHeader header;
    ImageCheck::Cursor in{data, size, 10};
    header.offset = static_cast<std::int32_t>(in.nextLittleEndian(4));
    header.headerSize = in.nextLittleEndian(4);
    header.width = static_cast<std::int32_t>(in.nextLittleEndian(header.core() ? 2 : 4));
    header.height = static_cast<std::int32_t>(in.nextLittleEndian(header.core() ? 2 : 4));
    header.planes = in.nextLittleEndian(2);
    header.bitsPerPixel = in.nextLittleEndian(2);
    header.compression = header.core() ? 0 : static_cast<std::int32_t>(in.nextLittleEndian(4));
    return header;
}

// Why the pixels of this header are not handed over, or empty: the
// decoder's own faults, and for run-length pixels what the unpacker does
// not take.
String headerFault(const BmpHeader& header)
{
    if (header.offset < 0 || header.planes != 1)
        return String("Damaged header in BMP");
    if (!header.runLength())
        return String("");
    if (header.bitsPerPixel != (header.compression == 1 ? 8u : 4u))
        return String("Run-length pixels of ") + static_cast<int>(header.bitsPerPixel) + " bits in BMP";
    // Run-length rows are stored bottom up; the sides have passed the
    // reader's bounds.
    if (header.width < 1 || header.height < 1 || header.width > 0x8000 || header.height > 0x8000)
        return String("Run-length pixels of ") + header.width + "x" + header.height + " in BMP";
    if (header.offset - header.paletteStart() < 4)
        return String("No room for a palette before the pixels in BMP");
    return String("");
}

// Run-length codes, read as the unpacker reads them: runs, rows ended early,
// moves and literal runs, each literal run padded to an even count of bytes,
// up to the end code or the picture's last row. When `rows` is given, the
// indexes are unpacked into them, one byte a pixel in rows of `rowBytes` in
// the file's order (the bottom row first): a run is written on from where
// the last one stopped, into the next row if it is long enough, and what no
// run writes stays as it is (index 0). The cursor is left after the last
// code read; false when the data ends before the picture does.
bool walkRuns(ImageCheck::Cursor& in, bool fourBits, std::size_t width, std::size_t height, std::size_t rowBytes,
              unsigned char* rows)
{
    std::size_t y = 0;
    // Where a run writes next: its column and row, a column past the row's
    // end being taken as one in the rows above.
    std::size_t column = 0;
    std::size_t row = 0;
    const auto moveTo = [&](std::size_t pixel) {
        column = pixel % width;
        row = pixel / width;
    };
    const auto put = [&](unsigned index) {
        if (row < height)
            rows[row * rowBytes + column] = static_cast<unsigned char>(index);
        if (++column == width) {
            column = 0;
            ++row;
        }
    };
    std::size_t x = 0;
    while (y < height) {
        if (in.left() < 2)
            return false;
        const unsigned count = in.next();
        const unsigned value = in.next();
        if (count > 0) {
            for (unsigned i = 0; rows != nullptr && i < count; ++i)
                put(!fourBits ? value : (i & 1) == 0 ? value >> 4 : value & 15);
            x += count;
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
            moveTo(y * width);
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (in.left() < 2)
                return false;
            x += in.next();
            y += in.next();
            moveTo(y * width + x);
        } else {
            const std::size_t bytes = fourBits ? (value + 1) / 2 : value;
            if (in.left() < bytes + bytes % 2)
                return false;
            if (rows == nullptr) {
                in.skip(bytes + bytes % 2);
                x += value;
                continue;
            }
            unsigned byte = 0;
            for (unsigned i = 0; i < value; ++i) {
                if (!fourBits || (i & 1) == 0)
                    byte = in.next();
                put(!fourBits ? byte : (i & 1) == 0 ? byte >> 4 : byte & 15);
            }
            in.skip(bytes % 2);
            x += value;
        }
    }
    return true;
}

} // namespace

bool ImageCheck::runLengthBmpSides(const unsigned char* data, std::size_t size, int& width, int& height)
{
    const BmpHeader header = readHeader(data, size);
    if (header.core() || !header.runLength())
        return false;
    width = header.width;
    height = header.height;
    return true;
}

// The decoder reads the palette into memory it never clears and looks every
// pixel's colour up there unchecked: a pixel past the palette's last entry
// would show whatever that memory held. Such a pixel is black, as other
// decoders show it: a palette with fewer entries than the bit depth can name
// is handed over filled up with black, just before the pixels (the data
// offset moved on with it). The decoder takes the palette's length from that
// offset, in its own sums: a 12-byte header's entries are 3 bytes, and its
// count leaves out the last 4 of them.
//
// Run-length pixels (8 or 4 bits a pixel) are handed over unpacked, as an
// 8-bit picture with a full palette.
ImageCheck::Verdict ImageCheck::checkBMP(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    const BmpHeader header = readHeader(data, size);
    verdict.fault = headerFault(header);
    if (verdict.refused())
        return verdict;
    const bool core = header.core();
    const std::int32_t offset = header.offset;
    const std::uint32_t bitsPerPixel = header.bitsPerPixel;
    const std::int32_t compression = header.compression;
    const long long paletteStart = header.paletteStart();
    const long long room = offset - paletteStart;
    if (header.runLength()) {
        const std::int32_t width = header.width;
        const std::int32_t height = header.height;
        const std::size_t rowBytes = (static_cast<std::size_t>(width) + 3) & ~static_cast<std::size_t>(3);
        const std::uint32_t pixelStart = 14 + 40 + 4 * 256;
        std::vector<unsigned char>& out = verdict.amended;
        out = {'B', 'M'};
        appendLittleEndian(out, pixelStart + static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(height)), 4);
        appendLittleEndian(out, 0, 4);
        appendLittleEndian(out, pixelStart, 4);
        appendLittleEndian(out, 40, 4);
        appendLittleEndian(out, static_cast<std::uint32_t>(width), 4);
        appendLittleEndian(out, static_cast<std::uint32_t>(height), 4);
        appendLittleEndian(out, 1, 2);
        appendLittleEndian(out, 8, 2);
        out.insert(out.end(), 6 * 4, 0); // no compression, sizes and counts the decoder does not read
        Cursor palette{data, size, static_cast<std::size_t>(paletteStart)};
        const long long entries = room / 4 < 256 ? room / 4 : 256;
        for (long long i = 0; i < 4 * entries; ++i)
            out.push_back(static_cast<unsigned char>(palette.next()));
        // The pixels are unpacked in place, into rows that start zeroed.
        out.resize(pixelStart + rowBytes * static_cast<std::size_t>(height), 0);
        Cursor pixels{data, size, static_cast<std::size_t>(offset)};
        if (!walkRuns(pixels, compression == 2, static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                      rowBytes, out.data() + pixelStart)) {
            out.clear();
            verdict.fault = String("Run-length pixel data ends early in BMP");
            return verdict;
        }
        return verdict;
    }
    // Pictures of 16 bits a pixel or more have no palette, and those the
    // decoder takes it writes whole; it refuses compressions from 3 on (3
    // but for 16 or 32 bits a pixel).
    if (bitsPerPixel >= 16 || compression >= 3)
        return verdict;
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8) {
        verdict.fault = String("Pixels of ") + static_cast<int>(bitsPerPixel) + " bits in BMP";
        return verdict;
    }
    const long long entryBytes = core ? 3 : 4;
    // The decoder's count, in its int arithmetic: C division for the 12-byte
    // header, a shift for the others.
    const long long counted = core ? (static_cast<long long>(offset) - 14 - 24) / 3 : room >> 2;
    const long long namable = 1ll << bitsPerPixel;
    if (counted > 256) {
        verdict.fault = String("A palette of more than 256 colours in BMP");
        return verdict;
    }
    if (counted >= namable)
        return verdict;
    if (room / entryBytes < 1) {
        verdict.fault = String("No room for a palette before the pixels in BMP");
        return verdict;
    }
    // The offset at which the decoder counts every namable colour, the file's
    // own colours first.
    const long long moved = core ? 3 * namable + 14 + 24 : entryBytes * namable + paletteStart;
    verdict.amended.assign(data, data + size);
    setLittleEndian(verdict.amended, 10, static_cast<std::uint32_t>(moved));
    const std::size_t at = static_cast<std::size_t>(offset) < size ? static_cast<std::size_t>(offset) : size;
    verdict.amended.insert(verdict.amended.begin() + static_cast<std::ptrdiff_t>(at),
                           static_cast<std::size_t>(moved - offset), 0);
    return verdict;
}

// Pixels start at the file's offset (the decoder steps over what lies
// between the palette and it); 1-bit pixels are 8 a byte. Run-length pixels
// pay with the codes the unpacker reads, up to its end code or the picture's
// last row, and no further: a run of 255 pixels takes 2 bytes.
//
// The decoder reads the pixel data a byte at a time, writes each pixel's
// colours, for a picture stored bottom up (the unpacked run-length ones too)
// swaps its rows a byte at a time, and the reader copies it. Measured against
// an 8-bit PNG (ImageCheckCost.cpp), a byte read costs 3, a byte of the
// picture written and copied 3, and swapped 1.5 more, a pixel of 16 or 32
// bits shifted out of its masks 6; unpacking a run-length pixel 4.
ImageCheck::Payment ImageCheck::payBMP(const unsigned char* data, std::size_t available, std::size_t size,
                                       const Picture& picture)
{
    const BmpHeader header = readHeader(data, available);
    Payment payment;
    if (!headerFault(header).isEmpty()) {
        payment.decodes = false;
        return payment;
    }
    const long long pixels = picture.pixels();
    long long read = (pixels * header.bitsPerPixel + 7) / 8;
    if (header.runLength()) {
        Cursor in{data, available, static_cast<std::size_t>(header.offset)};
        const bool walked = walkRuns(in, header.compression == 2, static_cast<std::size_t>(header.width),
                                     static_cast<std::size_t>(header.height), 0, nullptr);
        payment.paid = !walked && available < size ? bytesFrom(header.offset, size)
                                                    : static_cast<long long>(in.at) - header.offset;
        payment.pixelsPerByte = 512;
        read = pixels;
    } else {
        payment.paid = bytesFrom(header.offset > header.paletteStart() ? header.offset : header.paletteStart(), size);
        payment.pixelsPerByte = 32;
    }
    const long long picture3 = 3 * picture.bytes();
    payment.work = 3 * read + picture3 + (header.height > 0 ? picture3 / 2 : 0);
    if (header.bitsPerPixel >= 16)
        payment.work += 6 * pixels;
    if (header.runLength())
        payment.work += 4 * pixels;
    return payment;
}

} // namespace zel
