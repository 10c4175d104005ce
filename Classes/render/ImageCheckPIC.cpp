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

const std::size_t maxPackets = 10;

// The packets, each of its type and the channels it carries, as the decoder
// reads them from byte 104 on (after the sides, ratio, fields and padding).
struct Packets {
    unsigned types[maxPackets];
    unsigned channels[maxPackets];
    std::size_t count = 0;
};

// Why the decoder would give up on the packets, or null.
const char* readPackets(ImageCheck::Cursor& in, Packets& packets)
{
    in.at = 104;
    unsigned chained = 1;
    while (chained != 0) {
        if (packets.count == maxPackets)
            return "has more than 10 packets";
        chained = in.next();
        const unsigned bits = in.next();
        packets.types[packets.count] = in.next();
        packets.channels[packets.count] = in.next();
        if (in.atEnd())
            return "ends early";
        if (bits != 8)
            return "has channels not of 8 bits";
        ++packets.count;
    }
    return nullptr;
}

// Why the decoder would give up on the pixel data, or null when it would not.
const char* pixelDataFault(ImageCheck::Cursor& in)
{
    in.at = 92;
    const unsigned width = in.next16();
    const unsigned height = in.next16();
    Packets packets;
    if (const char* fault = readPackets(in, packets))
        return fault;
    // The decoder takes each byte of a value only while the file has one.
    for (unsigned y = 0; y < height; ++y) {
        for (std::size_t p = 0; p < packets.count; ++p) {
            const std::size_t value = valueBytes(packets.channels[p]);
            unsigned left = width;
            switch (packets.types[p]) {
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
    Cursor in{data, size, 0};
    const char* fault = pixelDataFault(in);
    if (fault != nullptr)
        verdict.fault = String("Pixel data ") + fault + " in PIC";
    return verdict;
}

// After the header and its packets; a run of 65535 pixels takes 4 bytes.
//
// The decoder fills a picture of four bytes a pixel, writes each packet's
// channels over it a pixel at a time, reading its values a byte at a time,
// converts it to three bytes a pixel without alpha, and the reader copies
// it. Measured against an 8-bit PNG (ImageCheckCost.cpp), a pixel filled
// costs 12, a pixel of a packet 1, a byte read 4, a pixel converted 10, a
// byte copied 3: each writes memory new to the process (a picture of one
// packet of runs cost more than twice the PNG at its dearest filter when a
// pixel filled was priced at 4).
ImageCheck::Payment ImageCheck::payPIC(const unsigned char* data, std::size_t available, std::size_t size,
                                       const Picture& picture)
{
    Payment payment;
    Cursor in{data, available, 0};
    Packets packets;
    if (readPackets(in, packets) != nullptr) {
        payment.decodes = false;
        return payment;
    }
    payment.paid = bytesFrom(static_cast<long long>(in.at), size);
    payment.pixelsPerByte = 65536;
    const long long pixels = picture.pixels();
    payment.work = (12 + static_cast<long long>(packets.count) + (picture.components == 3 ? 10 : 0)) * pixels +
                   3 * picture.bytes() + 4 * payment.paid;
    return payment;
}

} // namespace zel
