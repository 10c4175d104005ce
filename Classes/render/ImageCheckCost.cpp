// What decoding a file costs, against the bytes the decoder spends on it.
// The decoder reads zeros past the end of a file, so a header could claim a
// picture of any size over a few bytes, and it steps over comments, metadata
// and gaps unread: none of those pay. For each format the bytes that pay are
// found where the decoder finds them (in the format's own file), and the
// picture is bounded at four times the most pixels a byte of a real
// encoder's file stands for, at that format's densest (PNG's at the most its
// data can be inflated to; GIF's screen and JPEG's planes and scans have
// bounds of their own, in their files).
//
// Then what decoding costs: the work of every pass the decoder makes over
// the picture, counted by each format's file from what the header says the
// decoder will do (a 16-bit or interlaced PNG inflates, unfilters and copies
// more than it hands back, a JPEG fills and transforms planes, a GIF clears
// its screen three times over, an HDR picture goes through floating point),
// and of the reader's copy into its buffer. The unit is about what writing a
// byte costs; the weights of the passes were measured here against the
// plainest picture, an 8-bit PNG, and rounded up. A PNG's rows may each name
// the dearest filter, which nothing before inflating can tell, so an 8-bit
// PNG costs 7 units a byte of its picture (inflating 1, unfiltering at the
// dearest filter 3, writing the rows 2, the reader's copy 1), and the
// reader's buffer 1 a byte of the padding it zeroes.
//
// A picture that costs no more than 32 MiB of such a PNG in a buffer twice
// its size (5792 x 5792 grey, 8 units a byte: 256 Mi units) needs no pay,
// so a small picture is never refused for being small in bytes; past that,
// each paying byte buys the cost of 512 bytes of it. A file of under 64 KB
// thus costs no more than that PNG at its dearest filter, whatever its
// format: about twice what it costs with rows that need no unfiltering.
// Pictures past the allowance that real encoders code more densely (blank
// pages in PNG, GIF or progressive JPEG) need that many bytes all the same.
#include "render/ImageCheck.h"

namespace zel {

namespace {

// An 8-bit PNG's byte of picture with its share of the padding.
const long long pngByte = 8;
const long long freeWork = (32LL << 20) * pngByte;
const long long workPerByte = 512 * pngByte;

// What the bytes that pay are called, and the format.
struct Names {
    const char* data;
    const char* format;
};

} // namespace

long long ImageCheck::mostWorkPaidFor(long long paid)
{
    const long long bought = workPerByte * paid;
    return bought > freeWork ? bought : freeWork;
}

String ImageCheck::unpaid(const unsigned char* data, std::size_t available, std::size_t size, int width,
                          int height, int components, long long bufferBytes)
{
    const Picture picture{width, height, components};
    // The format the checks take the file for, so that the two never judge
    // different formats.
    Payment payment;
    Names names{"pixel data", ""};
    switch (kindOf(data, available)) {
    case Kind::PNG:
        payment = payPNG(data, available, size, picture);
        names = {"image data", "PNG"};
        break;
    case Kind::BMP:
        payment = payBMP(data, available, size, picture);
        names = {"pixel data", "BMP"};
        break;
    case Kind::GIF:
        payment = payGIF(data, available, size, picture);
        names = {"image data", "GIF"};
        break;
    case Kind::PSD:
        payment = payPSD(data, available, size, picture);
        names = {"pixel data", "PSD"};
        break;
    case Kind::PIC:
        payment = payPIC(data, available, size, picture);
        names = {"pixel data", "PIC"};
        break;
    case Kind::JPEG:
        payment = payJPEG(data, available, size, picture);
        names = {"scan data", "JPEG"};
        break;
    case Kind::PNM:
        payment = payPNM(data, available, size, picture);
        names = {"pixel data", "PNM"};
        break;
    case Kind::HDR:
        payment = payHDR(data, available, size, picture);
        names = {"pixel data", "HDR"};
        break;
    case Kind::TGA:
        payment = payTGA(data, available, size, picture);
        names = {"pixel data", "TGA"};
        break;
    case Kind::None:
        return String("Unknown image type");
    }
    if (!payment.fault.isEmpty())
        return payment.fault;
    if (!payment.decodes)
        return String("");
    if (payment.pixelsPerByte > 0 && picture.pixels() > payment.pixelsPerByte * payment.paid)
        return String("") + width + "x" + height + " pixels cannot come from " + payment.paid + " bytes of " +
               names.data + " in " + names.format;
    // The reader zeroes the padding of its buffer.
    const long long work = payment.work + (bufferBytes > picture.bytes() ? bufferBytes - picture.bytes() : 0);
    if (work <= mostWorkPaidFor(payment.paid))
        return String("");
    return String("Decoding ") + width + "x" + height + " pixels costs more than " + payment.paid + " bytes of " +
           names.data + " in " + names.format + " pay for";
}

} // namespace zel
