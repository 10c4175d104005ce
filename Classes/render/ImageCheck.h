#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/String.h"

namespace zel {

// What the generic image reader makes sure of before the decoder (stb_image
// 2.27, as Debian ships it) sees a file. That decoder trusts damaged files in
// ways that matter: it writes past its tables, loops for ever on a cut
// scanline, spends far more time and memory than a few bytes could ask for,
// does undefined arithmetic, and hands back pixels from memory it never
// wrote. Each format it reads has a check of its own here (ImageCheckJPEG.cpp
// and its siblings), which follows the file as the decoder would and either
// refuses it, saying why, or lets it through, amended where the decoder would
// mishandle bytes that are sound.
class ImageCheck {
public:
    struct Verdict {
        // Why the file is refused, for a log line that names the file after
        // it; empty when it may be decoded.
        String fault;
        // When not empty, the bytes the decoder is given instead of the file's.
        std::vector<unsigned char> amended;
        // The largest block the decoder may grow one to while it decodes
        // them (0: no bound).
        std::size_t largestBlock = 0;

        bool refused() const { return !fault.isEmpty(); }
    };

    // A file read as the decoder reads it: byte by byte, zeros past the end.
    struct Cursor {
        const unsigned char* data;
        std::size_t size;
        std::size_t at;

        bool atEnd() const { return at >= size; }
        std::size_t left() const { return at < size ? size - at : 0; }
        unsigned next() { return at < size ? data[at++] : 0; }
        unsigned next16() // big-endian
        {
            const unsigned high = next();
            return (high << 8) | next();
        }
        unsigned next32()
        {
            const unsigned high = next16();
            return (high << 16) | next16();
        }
        // The next `bytes` bytes (at most 4), lowest first.
        std::uint32_t nextLittleEndian(int bytes)
        {
            std::uint32_t value = 0;
            for (int shift = 0; shift < 8 * bytes; shift += 8)
                value |= static_cast<std::uint32_t>(next()) << shift;
            return value;
        }
        // Whether `count` more bytes are there, taking them if so.
        bool take(std::size_t count)
        {
            if (count > left())
                return false;
            at += count;
            return true;
        }
        void skip(std::size_t count) { at = count > left() ? size : at + count; }
    };

    // Whether the decoder's header probe may look at these bytes: it writes
    // past its tables for a JPEG Huffman table of more than 256 codes.
    static bool probeIsSafe(const unsigned char* data, std::size_t size);
    // Whether the bytes the decoder spends on a file pay for what decoding it
    // costs (ImageCheckCost.cpp): empty if so, else why not. Only bytes the
    // decoder decodes pay: not comments, metadata, skipped gaps or trailing
    // bytes, nor the zeros it reads past the end. `data` holds the first
    // `available` bytes of a file of `size` (fewer for a header probe); what
    // a walk through them cannot reach counts as paying. The picture is
    // width x height, as the decoder's header probe found it.
    // `components` are the bytes a pixel the decoder hands back, and
    // `bufferBytes` those of the reader's buffer the picture is copied into
    // (padded to powers of two, or not).
    static String unpaid(const unsigned char* data, std::size_t available, std::size_t size, int width, int height,
                         int components, long long bufferBytes);
    // The whole file, before it is decoded.
    static Verdict beforeDecoding(const unsigned char* data, std::size_t size);
    // Whether the PNG check walks the image data through as the decoder
    // inflates it: always, but for a benchmark that weighs what the walk
    // adds to a read.
    static void setPngDataWalked(bool walked);

    // The bytes of a pixel the decoder hands back for a file whose header
    // probe found `probed` in its first `available` of `size` bytes: one
    // more than the probe says for a PNG of grey or RGB samples with a
    // transparency colour, whose alpha the probe never looks for (every
    // other format hands back what its probe says); 0 where the bytes given
    // end before what decides it.
    static int handedBack(const unsigned char* data, std::size_t available, std::size_t size, int probed);

    // The format the decoder takes a file for: its own test of each format,
    // in the order it tries them; None when no test passes, and the decoder
    // refuses the file.
    enum class Kind { PNG, BMP, GIF, PSD, PIC, JPEG, PNM, HDR, TGA, None };
    static Kind kindOf(const unsigned char* data, std::size_t size);
    // The sides and channels of a file whose header the decoder's probe
    // turns away but whose check hands it over amended, so that it decodes
    // (a run-length BMP, a grey PSD); false for any other file.
    static bool amendedHeader(const unsigned char* data, std::size_t size, int& width, int& height, int& components);

private:
    static bool isTGA(const unsigned char* data, std::size_t size);
    static bool runLengthBmpSides(const unsigned char* data, std::size_t size, int& width, int& height);
    static bool greyPsdSides(const unsigned char* data, std::size_t size, int& width, int& height);

    static bool startsWith(const unsigned char* data, std::size_t size, const char* magic, std::size_t length);
    // The bytes of a file of `size` from `start` on.
    static long long bytesFrom(long long start, std::size_t size)
    {
        const long long total = static_cast<long long>(size);
        return start < total ? total - start : 0;
    }
    static void appendBigEndian(std::vector<unsigned char>& out, std::uint32_t value, int bytes);
    static bool isJPEG(const unsigned char* data, std::size_t size);

    static bool jpegHuffmanTablesFit(const unsigned char* data, std::size_t size);
    static Verdict checkJPEG(const unsigned char* data, std::size_t size);
    static Verdict checkPNG(const unsigned char* data, std::size_t size);
    static Verdict checkBMP(const unsigned char* data, std::size_t size);
    static Verdict checkPSD(const unsigned char* data, std::size_t size);
    static Verdict checkPIC(const unsigned char* data, std::size_t size);
    static Verdict checkPNM(const unsigned char* data, std::size_t size);
    static Verdict checkHDR(const unsigned char* data, std::size_t size);
    static Verdict checkTGA(const unsigned char* data, std::size_t size);
    // What decoding costs, per format (ImageCheckCost.cpp and the format's
    // own file): the fault a format's own bound finds, the bytes that pay,
    // and the work the decoder and the reader do on the picture, in the units
    // of ImageCheckCost.cpp. The picture is the header probe's: its sides and
    // the bytes of a pixel handed back.
    struct Picture {
        long long width = 0;
        long long height = 0;
        long long components = 0;

        long long pixels() const { return width * height; }
        long long bytes() const { return pixels() * components; }
    };
    struct Payment {
        String fault;
        long long paid = 0;
        long long work = 0;
        // The most pixels a paying byte may stand for (ImageCheckCost.cpp);
        // 0 where the format's walk judged them.
        long long pixelsPerByte = 0;
        // False when the decoder gives up before it decodes anything.
        bool decodes = true;
    };
    // The most work, in the units of ImageCheckCost.cpp, that `paid` bytes
    // that pay can pay for, the allowance that needs no pay included.
    static long long mostWorkPaidFor(long long paid);
    static Payment payPNG(const unsigned char* data, std::size_t available, std::size_t size, const Picture& picture);
    static int pngHandedBack(const unsigned char* data, std::size_t available, std::size_t size, int probed);
    static Payment payBMP(const unsigned char* data, std::size_t available, std::size_t size, const Picture& picture);
    static Payment payPSD(const unsigned char* data, std::size_t available, std::size_t size, const Picture& picture);
    static Payment payPIC(const unsigned char* data, std::size_t available, std::size_t size, const Picture& picture);
    static Payment payPNM(const unsigned char* data, std::size_t available, std::size_t size, const Picture& picture);
    static Payment payHDR(const unsigned char* data, std::size_t available, std::size_t size, const Picture& picture);
    static Payment payTGA(const unsigned char* data, std::size_t available, std::size_t size, const Picture& picture);
    struct JpegWalk;
    // How a walk prices the scans' blocks (ImageCheckJPEG.cpp).
    enum class JpegPricing;
    static JpegWalk walkJPEG(const unsigned char* data, std::size_t available, std::size_t size,
                             JpegPricing pricing);
    static Payment payJPEG(const unsigned char* data, std::size_t available, std::size_t size, const Picture& picture);
    struct GifWalk;
    static GifWalk walkGIF(const unsigned char* data, std::size_t available, std::size_t size);
    static Payment payGIF(const unsigned char* data, std::size_t available, std::size_t size, const Picture& picture);
};

} // namespace zel
