// Softimage PIC: the decoder frees its buffer when the pixel data fails it,
// then converts the freed (null) result, a read through a null pointer. So
// the data is walked through as the decoder reads it, before it does.
#include "render/ImageCheck.h"

#include <cstring>

namespace zel {

namespace {

// The bytes of one value of the channels a packet flags (the high four bits).
std::size_t valueBytes(unsigned channels)
{
    std::size_t bytes = 0;
    for (unsigned mask = 0x80; mask > 0x08; mask >>= 1)
        bytes += (channels & mask) != 0 ? 1 : 0;
    return bytes;
}

// Why the decoder would give up on the pixel data, or null when it would not.
const char* pixelDataFault(ImageCheck::Cursor& in)
{
    const unsigned width = in.next16();
    const unsigned height = in.next16();
    in.skip(8); // ratio, fields, padding
    const std::size_t maxPackets = 10;
    unsigned types[maxPackets];
    unsigned channels[maxPackets];
    std::size_t packets = 0;
    unsigned chained = 1;
    while (chained != 0) {
        if (packets == maxPackets)
            return "has more than 10 packets";
        chained = in.next();
        const unsigned bits = in.next();
        types[packets] = in.next();
        channels[packets] = in.next();
        if (in.atEnd())
            return "ends early";
        if (bits != 8)
            return "has channels not of 8 bits";
        ++packets;
    }
    // The decoder takes each byte of a value only while the file has one.
    for (unsigned y = 0; y < height; ++y) {
        for (std::size_t p = 0; p < packets; ++p) {
            const std::size_t value = valueBytes(channels[p]);
            unsigned left = width;
            switch (types[p]) {
            case 0:
                if (!in.take(left * value))
                    return "ends early";
                break;
            case 1:
                while (left > 0) {
                    const unsigned count = in.next();
                    if (in.atEnd() || !in.take(value))
                        return "ends early";
                    left -= count < left ? count : left;
                }
                break;
            case 2:
                while (left > 0) {
                    unsigned count = in.next();
                    if (in.atEnd())
                        return "ends early";
                    const bool repeated = count >= 128;
                    count = !repeated ? count + 1 : count == 128 ? in.next16() : count - 127;
                    if (count > left)
                        return "runs past a row";
                    if (!in.take(repeated ? value : count * value))
                        return "ends early";
                    left -= count;
                }
                break;
            default:
                return "has an unknown packet type";
            }
        }
    }
    return nullptr;
}

} // namespace

ImageCheck::Verdict ImageCheck::checkPIC(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    if (size < 92 || std::memcmp(data + 88, "PICT", 4) != 0)
        return verdict;
    Cursor in{data, size, 92};
    const char* fault = pixelDataFault(in);
    if (fault != nullptr)
        verdict.fault = String("Pixel data ") + fault + " in PIC";
    return verdict;
}

} // namespace zel
