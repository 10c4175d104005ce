// Photoshop PSD: the first four channels, as the decoder reads them.
#include "render/ImageCheck.h"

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

} // namespace

// With four channels or more the decoder takes off the white matte Photoshop
// puts behind semi-transparent pixels: (colour - (255 - alpha)) * 255 / alpha
// in float, made a byte. For a colour darker than the matte, 255 - alpha, that
// is a negative float made a byte, which is undefined. Such a file is handed
// over as plain 8-bit channels, each such colour raised to the matte, which
// the decoder turns into 0, the least it could be; everything else decodes
// as from the file.
ImageCheck::Verdict ImageCheck::checkPSD(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    Cursor in{data, size, 4};
    if (in.next16() != 1)
        return verdict;
    in.skip(6);
    const unsigned channels = in.next16();
    const std::uint32_t height = in.next32();
    const std::uint32_t width = in.next32();
    const unsigned depth = in.next16();
    if (channels < 4 || channels > 16 || (depth != 8 && depth != 16) || in.next16() != 3)
        return verdict;
    // Past the colour mode data, the image resources and the layers.
    for (int section = 0; section < 3; ++section)
        skipLength(in, in.next32());
    const unsigned compression = in.next16();
    // The header's sides passed the reader's bounds, checked against the file's bytes.
    if (compression > 1 || width == 0 || height == 0 || width > 0x8000 || height > 0x8000)
        return verdict;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    std::vector<unsigned char> planes(4 * pixels);
    if (compression == 1) {
        in.skip(static_cast<std::size_t>(height) * channels * 2); // the rows' lengths
        for (int channel = 0; channel < 4; ++channel)
            if (!unpackRuns(in, &planes[channel * pixels], pixels))
                return verdict;
    } else {
        for (std::size_t i = 0; i < planes.size(); ++i)
            planes[i] = static_cast<unsigned char>(depth == 16 ? in.next16() >> 8 : in.next());
    }
    bool darker = false;
    const unsigned char* alpha = &planes[3 * pixels];
    for (std::size_t i = 0; i < pixels; ++i)
        for (std::size_t channel = 0; channel < 3; ++channel) {
            unsigned char& colour = planes[channel * pixels + i];
            const unsigned char matte = static_cast<unsigned char>(255 - alpha[i]);
            // Opaque and clear pixels keep their colour.
            if (alpha[i] != 0 && colour < matte) {
                colour = matte;
                darker = true;
            }
        }
    if (!darker)
        return verdict;
    std::vector<unsigned char>& out = verdict.amended;
    out.assign({'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 4});
    appendBigEndian(out, height, 4);
    appendBigEndian(out, width, 4);
    appendBigEndian(out, 8, 2);
    appendBigEndian(out, 3, 2);
    out.insert(out.end(), 3 * 4 + 2, 0); // no mode data, resources or layers; no compression
    out.insert(out.end(), planes.begin(), planes.end());
    return verdict;
}

} // namespace zel
