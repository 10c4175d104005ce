// Photoshop PSD: the first four channels, as the decoder reads them.
#include "render/ImageCheck.h"

#include <algorithm>
#include <cstdint>

namespace zel {

namespace {

using Cursor = ImageCheck::Cursor;

// The decoder's skip: a length of 2^31 or more takes it to the end.
void skipLength(Cursor& in, std::uint32_t length)
{
    in.skip(length >= 0x80000000u ? in.left() : length);
}

// Run-length data as the decoder reads it; false where it gives up.
bool unpackRuns(Cursor& in, unsigned char* plane, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const unsigned length = in.next();
        if (length == 128)
            continue;
        const std::size_t run = length < 128 ? length + 1 : 257 - length;
        if (run > count - done)
            return false;
        if (length < 128) {
            for (std::size_t i = 0; i < run; ++i)
                plane[done + i] = static_cast<unsigned char>(in.next());
        } else {
            const unsigned char value = static_cast<unsigned char>(in.next());
            for (std::size_t i = 0; i < run; ++i)
                plane[done + i] = value;
        }
        done += run;
    }
    return true;
}

// Colour modes.
const unsigned psdGrey = 1;
const unsigned psdRGB = 3;

struct Facts {
    unsigned channels = 0;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    unsigned depth = 0;
    unsigned mode = 0;
    unsigned compression = 0;
};

// The header as the decoder reads it, the cursor left at the pixel data;
// false for a file it refuses from its header (but a grey one, which the
// check hands over as RGB) or of no pixels.
bool psdFacts(Cursor& in, Facts& facts)
{
    in.at = 4;
    const unsigned version = in.next16();
    in.skip(6);
    facts.channels = in.next16();
    facts.height = in.next32();
    facts.width = in.next32();
    facts.depth = in.next16();
    facts.mode = in.next16();
    // Past the colour mode data, the image resources and the layers.
    for (int section = 0; section < 3; ++section)
        skipLength(in, in.next32());
    facts.compression = in.next16();
    return version == 1 && facts.channels <= 16 && (facts.depth == 8 || facts.depth == 16) &&
           (facts.mode == psdRGB || (facts.mode == psdGrey && facts.channels > 0)) && facts.compression <= 1 &&
           facts.width > 0 && facts.height > 0;
}

} // namespace

// Two faults. With four channels or more the decoder takes off the white
// matte Photoshop puts behind semi-transparent pixels: (colour - (255 -
// alpha)) * 255 / alpha in float, made a byte. For a colour darker than the
// matte, 255 - alpha, that is a negative float made a byte, which is
// undefined. And it reads no grey pictures, which Photoshop and ImageMagick
// write for pictures without colour. Such files are handed over as plain
// 8-bit RGB channels (a grey one three times), alpha after them when the
// file has it, each colour darker than its matte raised to the matte, which
// the decoder turns into 0, the least it could be; everything else decodes
// as from the file.
ImageCheck::Verdict ImageCheck::checkPSD(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    Facts facts;
    Cursor in{data, size, 0};
    if (!psdFacts(in, facts))
        return verdict;
    // The sides have passed the reader's bounds.
    if (facts.width > 0x8000 || facts.height > 0x8000) {
        verdict.fault = String("Sides out of range in PSD");
        return verdict;
    }
    const bool grey = facts.mode == psdGrey;
    const unsigned colours = grey ? 1 : 3;
    // RGB pictures without an alpha channel the decoder writes whole.
    if (!grey && facts.channels < 4)
        return verdict;
    const std::size_t pixels = static_cast<std::size_t>(facts.width) * facts.height;
    const unsigned kept = facts.channels > colours ? colours + 1 : colours;
    std::vector<unsigned char> read(kept * pixels);
    if (facts.compression == 1) {
        in.skip(static_cast<std::size_t>(facts.height) * facts.channels * 2); // the rows' lengths
        for (unsigned channel = 0; channel < kept; ++channel)
            if (!unpackRuns(in, &read[channel * pixels], pixels)) {
                verdict.fault = String("A run passes its channel's end in PSD");
                return verdict;
            }
    } else {
        for (std::size_t i = 0; i < read.size(); ++i)
            read[i] = static_cast<unsigned char>(facts.depth == 16 ? in.next16() >> 8 : in.next());
    }
    const bool alpha = kept > colours;
    std::vector<unsigned char> planes((alpha ? 4 : 3) * pixels);
    for (unsigned channel = 0; channel < 3; ++channel)
        std::copy(read.begin() + static_cast<std::ptrdiff_t>((grey ? 0 : channel) * pixels),
                  read.begin() + static_cast<std::ptrdiff_t>(((grey ? 0 : channel) + 1) * pixels),
                  planes.begin() + static_cast<std::ptrdiff_t>(channel * pixels));
    if (alpha)
        std::copy(read.end() - static_cast<std::ptrdiff_t>(pixels), read.end(),
                  planes.begin() + static_cast<std::ptrdiff_t>(3 * pixels));
    bool darker = false;
    for (std::size_t i = 0; alpha && i < pixels; ++i) {
        const unsigned char opacity = planes[3 * pixels + i];
        for (std::size_t channel = 0; channel < 3; ++channel) {
            unsigned char& colour = planes[channel * pixels + i];
            const unsigned char matte = static_cast<unsigned char>(255 - opacity);
            // Opaque and clear pixels keep their colour.
            if (opacity != 0 && colour < matte) {
                colour = matte;
                darker = true;
            }
        }
    }
    if (!grey && !darker)
        return verdict;
    std::vector<unsigned char>& out = verdict.amended;
    out.assign({'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(alpha ? 4 : 3)});
    appendBigEndian(out, facts.height, 4);
    appendBigEndian(out, facts.width, 4);
    appendBigEndian(out, 8, 2);
    appendBigEndian(out, psdRGB, 2);
    out.insert(out.end(), 3 * 4 + 2, 0); // no mode data, resources or layers; no compression
    out.insert(out.end(), planes.begin(), planes.end());
    return verdict;
}

// After the mode data, the resources and the layers, each stepped over by
// its length, and the rows' lengths of run-length data. A run of 128
// samples in 2 bytes is 64 pixels a byte at most.
//
// The decoder reads up to four channels' samples a byte or two at a time
// into a picture of four bytes a pixel, with four channels or more takes off
// the white matte in floating point, and the reader copies the picture.
// Measured against an 8-bit PNG (ImageCheckCost.cpp), a sample read costs
// 5, a pixel written 4 and its matte taken off 30, a byte copied 1. A grey
// picture the check reads first and hands over as RGB: its samples read
// again, and each byte of its planes and of the file it hands over written
// twice, zeroed and then filled.
ImageCheck::Payment ImageCheck::payPSD(const unsigned char* data, std::size_t available, std::size_t size,
                                       const Picture& picture)
{
    Payment payment;
    Facts facts;
    Cursor in{data, available, 0};
    psdFacts(in, facts);
    const long long rowLengths = facts.compression == 1 ? 2LL * facts.height * facts.channels : 0;
    payment.paid = in.atEnd() && available < size ? bytesFrom(static_cast<long long>(in.at), size)
                                                  : bytesFrom(static_cast<long long>(in.at) + rowLengths, size);
    payment.pixelsPerByte = 256;
    // A grey picture is decoded as the RGB one its check hands over.
    const long long pixels = picture.pixels();
    const long long kept = facts.channels < 4 ? facts.channels : 4;
    const long long decoded = facts.mode == psdGrey ? (facts.channels > 1 ? 4 : 3) : kept;
    const long long checked = facts.mode == psdGrey ? 5 * (facts.channels > 1 ? 2 : 1) * pixels + 2 * 2 * decoded * pixels : 0;
    payment.work = 5 * decoded * pixels + 4 * pixels + (decoded >= 4 ? 30 * pixels : 0) + picture.bytes() + checked;
    return payment;
}

bool ImageCheck::greyPsdSides(const unsigned char* data, std::size_t size, int& width, int& height)
{
    Facts facts;
    Cursor in{data, size, 0};
    if (!psdFacts(in, facts) || facts.mode != psdGrey)
        return false;
    width = static_cast<int>(facts.width);
    height = static_cast<int>(facts.height);
    return true;
}

} // namespace zel
