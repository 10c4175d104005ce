// Radiance HDR: the header's lines, then the scanlines, as the decoder reads them.
#include "render/ImageCheck.h"

#include <cstdlib>
#include <string>

namespace zel {

namespace {

using Cursor = ImageCheck::Cursor;

// A header line as the decoder reads it: up to the line's end, at most 1023
// characters kept, the last byte of the file not taken in.
std::string nextLine(Cursor& in)
{
    std::string line;
    unsigned c = in.next();
    while (!in.atEnd() && c != '\n') {
        line += static_cast<char>(c);
        if (line.size() == 1023) {
            while (!in.atEnd() && in.next() != '\n') {
            }
            break;
        }
        c = in.next();
    }
    return line;
}

// Why the scanlines would hang or show memory the decoder never wrote, or
// null. A flat scanline of 4-byte pixels is copied only when all 4 bytes are
// there (else the pixel is whatever was in the decoder's memory). A
// run-length scanline is 4 channels of runs; the decoder takes a missing
// count byte as a run of none and asks again, for ever.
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
            return nullptr; // the decoder refuses it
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
                    return nullptr; // the decoder refuses it
                done += count;
            }
        }
    }
    return nullptr;
}

} // namespace

ImageCheck::Verdict ImageCheck::checkHDR(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    Cursor in{data, size, 0};
    nextLine(in); // the signature
    bool known = false;
    for (std::string line = nextLine(in); !line.empty(); line = nextLine(in))
        known |= line == "FORMAT=32-bit_rle_rgbe";
    const std::string sides = nextLine(in);
    if (!known || sides.compare(0, 3, "-Y ") != 0)
        return verdict;
    char* rest = nullptr;
    const long long height = static_cast<int>(std::strtol(sides.c_str() + 3, &rest, 10));
    while (*rest == ' ')
        ++rest;
    if (std::string(rest).compare(0, 3, "+X ") != 0)
        return verdict;
    const long long width = static_cast<int>(std::strtol(rest + 3, nullptr, 10));
    // The decoder refuses sides past 2^24 itself.
    if (width <= 0 || height <= 0 || width > (1 << 24) || height > (1 << 24))
        return verdict;
    const char* fault = scanlineFault(in, width, height);
    if (fault != nullptr)
        verdict.fault = String(fault) + " in HDR";
    return verdict;
}

} // namespace zel
