// GIF: the decoder is asked for one picture, and reads the first frame only,
// drawn on the whole logical screen. The file is walked through as the
// decoder walks it up to the end of that frame's image data: extension
// blocks, a Graphic Control Extension of another length than 4 (whose
// following bytes the decoder reads as the next block), colour tables, and
// the LZW codes, which tell where the decoder stops reading.
#include "render/ImageCheck.h"

#include <vector>

namespace zel {

namespace {

using Cursor = ImageCheck::Cursor;

void skipSubBlocks(Cursor& in)
{
    for (unsigned length = in.next(); length != 0; length = in.next())
        in.skip(length);
}

// What the decoder reads of a frame's image data: its bytes, up to the end
// code, a block of none, or a code it gives up on (what follows an end code
// in the frame's blocks it steps over unread), and the pixels of every
// code's string, which it walks one by one whether they fall in the frame
// or past its last pixel. A code stands for a string of up to about 4096
// pixels.
struct ImageData {
    long long bytes = 0;
    long long steps = 0;
};

ImageData readImageData(Cursor& in)
{
    ImageData data;
    const unsigned minimumSize = in.next();
    if (minimumSize > 12)
        return data;
    const unsigned clear = 1u << minimumSize;
    unsigned codeSize = minimumSize + 1;
    unsigned mask = (1u << codeSize) - 1;
    unsigned bits = 0;
    unsigned valid = 0;
    unsigned left = 0; // in the current block
    unsigned avail = clear + 2;
    int oldCode = -1; // the last code other than clear since the last clear
    bool cleared = false;
    // The pixels of each code's string; the codes below clear stand for one.
    std::vector<unsigned> lengths(8192, 1);
    for (;;) {
        if (valid < codeSize) {
            if (left == 0) {
                left = in.next();
                if (left == 0)
                    return data;
            }
            --left;
            bits |= in.next() << valid;
            valid += 8;
            ++data.bytes;
            continue;
        }
        const unsigned code = bits & mask;
        bits >>= codeSize;
        valid -= codeSize;
        if (code == clear) {
            codeSize = minimumSize + 1;
            mask = (1u << codeSize) - 1;
            avail = clear + 2;
            oldCode = -1;
            cleared = true;
        } else if (code == clear + 1) {
            in.skip(left);
            skipSubBlocks(in);
            return data;
        } else if (code <= avail && cleared) {
            if (oldCode >= 0) {
                if (avail == 8192)
                    return data;
                lengths[avail++] = lengths[static_cast<unsigned>(oldCode)] + 1;
            } else if (code == avail) {
                return data;
            }
            data.steps += lengths[code];
            if ((avail & mask) == 0 && avail <= 0x0FFF) {
                ++codeSize;
                mask = (1u << codeSize) - 1;
            }
            oldCode = static_cast<int>(code);
        } else {
            return data;
        }
    }
}

// A frame's image data pays for up to 8192 pixels of screen a byte, four
// times what a real encoder's densest codes make of a byte (one colour:
// ImageMagick's about 1450 pixels a byte, gifsicle's 1815; no codes make
// more than about 2800); a screen of up to 2048 x 2048, which costs a few
// milliseconds, needs none, since a small frame may stand on a large screen.
const long long screenPerByte = 8192;
const long long freeScreen = 2048 * 2048;

// The decoder clears three blocks of the whole screen, nine bytes a pixel,
// whatever the frame, draws the frame's pixels from their codes a pixel at a
// time, with a background colour other than the first paints every pixel
// the frame leaves, and the reader copies the screen. Past the frame's last
// pixel it goes on walking the strings of the codes it reads, drawing
// nothing. Measured against an 8-bit PNG (ImageCheckCost.cpp), a pixel of
// screen costs 20, its nine bytes set in memory new to the process (a
// screen of 4096 x 4096 behind one pixel cost a third more than the PNG at
// its dearest filter), and its four bytes copied 4; a pixel of the frame 8,
// drawn into memory the screen's clearing already brought in (a whole
// frame priced 19 on top of that refused ImageMagick's gradients of 2896 x
// 2896 to 4096 x 4096, which cost 1.0 to 1.6 times the PNG and pay for
// twice it); a pixel painted 11, a pixel walked past the frame 9, a call
// of the decoder's own for each (at 4, codes for the longest strings after
// one pixel cost 2.7 to 2.9 times the plain PNG at the edge).
const long long screenWork = 24;
const long long frameWork = 8;
const long long paintWork = 11;
const long long pastWork = 9;

} // namespace

// The screen and the image data bytes the decoder reads for the first frame.
struct ImageCheck::GifWalk {
    long long width = 0;
    long long height = 0;
    long long paid = 0;
    long long frame = 0; // the first frame's pixels
    long long steps = 0; // the pixels of the strings of its codes
    bool background = false; // a background colour other than the first
};

ImageCheck::GifWalk ImageCheck::walkGIF(const unsigned char* data, std::size_t available, std::size_t size)
{
    GifWalk walk;
    Cursor in{data, available, 6};
    walk.width = in.nextLittleEndian(2);
    walk.height = in.nextLittleEndian(2);
    const unsigned flags = in.next();
    walk.background = in.next() != 0;
    in.skip(1); // aspect ratio
    if ((flags & 0x80) != 0)
        in.skip(3 * (2u << (flags & 7)));
    for (bool frame = false; !frame;) {
        const unsigned tag = in.next();
        if (tag == 0x2C) {
            const long long x = in.nextLittleEndian(2);
            const long long y = in.nextLittleEndian(2);
            const long long w = in.nextLittleEndian(2);
            const long long h = in.nextLittleEndian(2);
            const unsigned local = in.next();
            if (x + w > walk.width || y + h > walk.height)
                break;
            if ((local & 0x80) != 0)
                in.skip(3 * (2u << (local & 7)));
            else if ((flags & 0x80) == 0)
                break;
            const ImageData image = readImageData(in);
            walk.paid = image.bytes;
            walk.steps = image.steps;
            walk.frame = w * h;
            frame = true;
        } else if (tag == 0x21) {
            if (in.next() == 0xF9) {
                const unsigned length = in.next();
                if (length != 4) {
                    in.skip(length);
                    continue;
                }
                in.skip(4);
            }
            skipSubBlocks(in);
        } else {
            // The trailer, or a block the decoder does not know: it gives up,
            // having allocated and cleared the screen all the same.
            break;
        }
    }
    if (available < size && in.at >= available)
        walk.paid += static_cast<long long>(size - available);
    return walk;
}

ImageCheck::Payment ImageCheck::payGIF(const unsigned char* data, std::size_t available, std::size_t size,
                                       const Picture&)
{
    const GifWalk walk = walkGIF(data, available, size);
    Payment payment;
    payment.paid = walk.paid;
    const long long screen = walk.width * walk.height;
    if (screen > freeScreen + screenPerByte * walk.paid)
        payment.fault = String("A screen of ") + walk.width + "x" + walk.height + " cannot come from " + walk.paid +
                        " bytes of image data in GIF";
    payment.work = screenWork * screen + frameWork * walk.frame;
    if (walk.steps > walk.frame)
        payment.work += pastWork * (walk.steps - walk.frame);
    if (walk.background)
        payment.work += paintWork * (screen - walk.frame);
    return payment;
}

} // namespace zel
