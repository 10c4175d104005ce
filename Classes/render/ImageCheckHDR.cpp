// Radiance HDR: the header's lines, then the scanlines, as the decoder reads them.
#include "render/ImageCheck.h"

#include <cstdlib>
#include <cstring>

namespace zel {

namespace {

using Cursor = ImageCheck::Cursor;

// The decoder's buffer for a header line.
const std::size_t lineBuffer = 1024;

// A header line as the decoder reads it into its buffer: up to the line's
// end, at most 1023 characters kept, the last byte of the file not taken in.
// The decoder then reads the buffer as a C string, and so does the check:
// what follows a NUL byte is not seen, and a line that begins with one ends
// the header as an empty line does.
void nextLine(Cursor& in, char (&buffer)[lineBuffer])
{
    std::size_t length = 0;
    char c = static_cast<char>(in.next());
    while (!in.atEnd() && c != '\n') {
        buffer[length++] = c;
        if (length == lineBuffer - 1) {
            while (!in.atEnd() && in.next() != '\n') {
            }
            break;
        }
        c = static_cast<char>(in.next());
    }
    buffer[length] = 0;
}

// Why the decoder would refuse the scanlines, hang on them or show memory it
// never wrote, or null. A flat scanline of 4-byte pixels is copied only when
// all 4 bytes are there (else the pixel is whatever the decoder's stack
// held). A run-length scanline is 4 channels of runs; the decoder takes a
// missing count byte as a run of none and asks again, for ever.
const char* scanlineFault(Cursor& in, long long width, long long height)
{
    const long long flatBytes = 4 * width * height;
    if (width < 8 || width >= 32768)
        return flatBytes > static_cast<long long>(in.left()) ? "Pixel data ends early" : nullptr;
    for (long long row = 0; row < height; ++row) {
        const std::size_t start = in.at;
        const unsigned first = in.next();
        const unsigned second = in.next();
        unsigned length = in.next();
        if (first != 2 || second != 2 || (length & 0x80) != 0) {
            // Not run-length after all: the decoder reads the rest as flat
            // pixels, over again from the first row.
            return flatBytes > static_cast<long long>(in.size - start) ? "Pixel data ends early" : nullptr;
        }
        length = (length << 8) | in.next();
        if (length != width)
            return "A scanline's length differs from the picture's width";
        for (int channel = 0; channel < 4; ++channel) {
            long long done = 0;
            while (done < width) {
                if (in.atEnd())
                    return "A scanline ends early";
                unsigned count = in.next();
                if (count > 128) {
                    count -= 128;
                    in.next();
                } else {
                    in.skip(count);
                }
                if (count > width - done)
                    return "A run passes its scanline's end";
                done += count;
            }
        }
    }
    return nullptr;
}

// The header, as the decoder reads it; null when it is one the decoder takes.
const char* headerFault(Cursor& in, long long& width, long long& height)
{
    char line[lineBuffer];
    nextLine(in, line); // the signature, which the decoder's test has read
    bool known = false;
    for (nextLine(in, line); line[0] != 0; nextLine(in, line))
        known |= std::strcmp(line, "FORMAT=32-bit_rle_rgbe") == 0;
    if (!known)
        return "Unknown pixel format";
    // Its numbers as the decoder takes them, with the same library calls.
    nextLine(in, line);
    if (std::strncmp(line, "-Y ", 3) != 0)
        return "Unknown data layout";
    char* rest = nullptr;
    height = static_cast<int>(std::strtol(line + 3, &rest, 10));
    while (*rest == ' ')
        ++rest;
    if (std::strncmp(rest, "+X ", 3) != 0)
        return "Unknown data layout";
    width = static_cast<int>(std::strtol(rest + 3, nullptr, 10));
    // The decoder refuses sides past 2^24 and those it cannot multiply out
    // in an int; a side of none decodes to no picture.
    if (width <= 0 || height <= 0 || width > (1 << 24) || height > (1 << 24) || 12 * width * height > 0x7FFFFFFF)
        return "Sides out of range";
    return nullptr;
}

} // namespace

// After the header; runs of 127 pixels in 2 bytes for each of 4 channels
// are 16 a byte.
//
// The decoder turns each pixel into floats and back to bytes through three
// powers. Measured against an 8-bit PNG (ImageCheckCost.cpp), a pixel costs
// 112, its scanline and the reader's copy included.
ImageCheck::Payment ImageCheck::payHDR(const unsigned char* data, std::size_t available, std::size_t size,
                                       const Picture& picture)
{
    Payment payment;
    Cursor in{data, available, 0};
    long long width = 0;
    long long height = 0;
    headerFault(in, width, height);
    payment.paid = bytesFrom(static_cast<long long>(in.at), size);
    payment.pixelsPerByte = 64;
    payment.work = 112 * picture.pixels();
    return payment;
}

ImageCheck::Verdict ImageCheck::checkHDR(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    Cursor in{data, size, 0};
    long long width = 0;
    long long height = 0;
    const char* fault = headerFault(in, width, height);
    if (fault == nullptr)
        fault = scanlineFault(in, width, height);
    if (fault != nullptr)
        verdict.fault = String(fault) + " in HDR";
    return verdict;
}

} // namespace zel
