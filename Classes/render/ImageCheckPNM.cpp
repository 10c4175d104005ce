// Binary PGM and PPM (P5, P6), their header read as the decoder reads it.
#include "render/ImageCheck.h"

#include <utility>

namespace zel {

namespace {

using Cursor = ImageCheck::Cursor;

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The decoder's own loops, with its quirks: `c` is the character in hand, and
// a number's last digit is not taken when it ends the file.
void skipSpaceAndComments(Cursor& in, int& c)
{
    for (;;) {
        while (!in.atEnd() && isSpace(c))
            c = static_cast<signed char>(in.next());
        if (in.atEnd() || c != '#')
            break;
        while (!in.atEnd() && c != '\n' && c != '\r')
            c = static_cast<signed char>(in.next());
    }
}

long long readNumber(Cursor& in, int& c)
{
    long long value = 0;
    while (!in.atEnd() && c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (value > (1 << 25))
            value = 1 << 25; // past any side the decoder takes
        c = static_cast<signed char>(in.next());
    }
    return value;
}

} // namespace

// Two faults: the decoder copies the pixel data only when all of it is
// there, and otherwise hands back a picture of whatever its memory held;
// and it takes 16-bit samples in the machine's byte order, where the file's
// are big-endian, so they are handed over swapped.
ImageCheck::Verdict ImageCheck::checkPNM(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    Cursor in{data, size, 2};
    const long long channels = data[1] == '6' ? 3 : 1;
    int c = static_cast<signed char>(in.next());
    skipSpaceAndComments(in, c);
    const long long width = readNumber(in, c);
    skipSpaceAndComments(in, c);
    const long long height = readNumber(in, c);
    skipSpaceAndComments(in, c);
    const long long largest = readNumber(in, c);
    if (largest > 65535)
        return verdict;
    const long long sampleBytes = largest > 255 ? 2 : 1;
    const long long bytes = width * height * channels * sampleBytes;
    if (bytes > static_cast<long long>(in.left())) {
        verdict.fault = String("Pixel data ends early in PNM");
        return verdict;
    }
    if (sampleBytes == 2) {
        verdict.amended.assign(data, data + size);
        for (std::size_t i = in.at; i + 1 < in.at + static_cast<std::size_t>(bytes); i += 2)
            std::swap(verdict.amended[i], verdict.amended[i + 1]);
    }
    return verdict;
}

} // namespace zel
