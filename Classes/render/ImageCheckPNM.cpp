// Binary PGM and PPM (P5, P6), their header read as the decoder reads it.
#include "render/ImageCheck.h"

#include <cstdint>
#include <string>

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

// A number as the decoder reads it: its digits into an int whose arithmetic
// wraps, so that 4294967551 is 255.
std::int32_t readNumber(Cursor& in, int& c)
{
    std::uint32_t value = 0;
    while (!in.atEnd() && c >= '0' && c <= '9') {
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        c = static_cast<signed char>(in.next());
    }
    return static_cast<std::int32_t>(value);
}

struct Header {
    long long width = 0;
    long long height = 0;
    long long largest = 0;
};

// The header after the signature; the cursor is left at the pixel data.
Header readHeader(Cursor& in)
{
    Header header;
    int c = static_cast<signed char>(in.next());
    skipSpaceAndComments(in, c);
    header.width = readNumber(in, c);
    skipSpaceAndComments(in, c);
    header.height = readNumber(in, c);
    skipSpaceAndComments(in, c);
    header.largest = readNumber(in, c);
    return header;
}

} // namespace

// After the header, as the check reads it; a byte a pixel at most.
//
// The decoder copies the samples (the check scales those of another largest
// value than 255 to bytes first, from one or two bytes each), and the reader
// copies the picture. Measured against an 8-bit PNG (ImageCheckCost.cpp), a
// byte read costs 4, a sample scaled 4, a byte of the picture written and
// copied 2.
ImageCheck::Payment ImageCheck::payPNM(const unsigned char* data, std::size_t available, std::size_t size,
                                       const Picture& picture)
{
    Payment payment;
    Cursor in{data, available, 2};
    const Header header = readHeader(in);
    payment.paid = bytesFrom(static_cast<long long>(in.at), size);
    payment.pixelsPerByte = 4;
    const long long samples = picture.bytes();
    const bool scaled = header.largest != 255;
    payment.work = 4 * samples * (header.largest > 255 ? 2 : 1) + (scaled ? 4 * samples : 0) + 2 * samples;
    return payment;
}

// Two faults: the decoder copies the pixel data only when all of it is
// there, and otherwise hands back a picture of whatever its memory held;
// and it takes samples as they stand, where other decoders scale them to
// their largest value: samples of up to 255 stand for less than a byte's
// full range, and larger ones are 16 bits that it takes in the machine's
// byte order, where the file's are big-endian. A largest value other than
// 255 is handed over as 8-bit samples, each its share of that value as
// ImageMagick rounds it: to the nearest of 65535 parts, then down to 255.
ImageCheck::Verdict ImageCheck::checkPNM(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    Cursor in{data, size, 2};
    const long long channels = data[1] == '6' ? 3 : 1;
    const Header fields = readHeader(in);
    const long long width = fields.width;
    const long long height = fields.height;
    const long long largest = fields.largest;
    if (largest > 65535) {
        verdict.fault = String("Samples of more than 16 bits in PNM");
        return verdict;
    }
    // A largest value the int made negative stands for 8-bit samples to the
    // decoder.
    const long long sampleBytes = largest > 255 ? 2 : 1;
    const long long samples = width * height * channels;
    // The decoder's own bounds: sides past 2^24, a picture it cannot count in an int.
    if (width < 0 || height < 0 || width > (1 << 24) || height > (1 << 24) || samples * sampleBytes > 0x7FFFFFFF) {
        verdict.fault = String("Sides out of range in PNM");
        return verdict;
    }
    if (samples * sampleBytes > static_cast<long long>(in.left())) {
        verdict.fault = String("Pixel data ends early in PNM");
        return verdict;
    }
    if (largest == 255 || largest <= 0)
        return verdict;
    std::vector<unsigned char>& out = verdict.amended;
    const std::string header = std::string(channels == 3 ? "P6\n" : "P5\n") + std::to_string(width) + " " +
                               std::to_string(height) + "\n255\n";
    out.assign(header.begin(), header.end());
    out.reserve(out.size() + static_cast<std::size_t>(samples));
    for (long long i = 0; i < samples; ++i) {
        const long long value = sampleBytes == 2 ? in.next16() : in.next();
        const long long wide = (2 * 65535 * value + largest) / (2 * largest);
        const long long scaled = wide / 257;
        out.push_back(static_cast<unsigned char>(scaled < 255 ? scaled : 255));
    }
    return verdict;
}

} // namespace zel
