/*
 * Builds a whole PNG file in memory. After checking the arguments, encode filters the rows into
 * one buffer, compresses that with zlib and wraps header and data in chunks behind the signature.
 * Failure is reported as an empty vector, which a successful result cannot be. No state is kept
 * between calls.
 */
#include "PngWriter.h"

#include <cstdlib>

#include <zlib.h>

namespace imagegen {

namespace {

// Highest byte first, the order PNG uses whatever the machine's own: 768 becomes 0, 0, 3, 0.
void appendWord(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Length, type, body, checksum. The type must have at least four characters, as exactly four are
// copied; an empty body is valid and is used for the closing chunk.
void appendChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body)
{
    appendWord(out, static_cast<std::uint32_t>(body.size()));
    // Taken after the length is written, because the checksum covers type and body but not the
    // length.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    appendWord(out, static_cast<std::uint32_t>(crc));
}

// Called with the left, upper and upper-left bytes, it picks the one closest to a + b - c. The
// order of preference on a tie (a, b, c) is part of the format: a decoder repeats the choice to
// undo the filter. For 100, 120 and 110 the estimate is 110, so c is taken.
std::uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// One row with each of the five filters; the one whose bytes, read as signed,
// sum smallest in magnitude usually compresses best.
void filterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t length, int bpp,
               std::vector<std::uint8_t>& out)
{
    std::vector<std::uint8_t> best;
    unsigned long bestCost = 0;
    std::vector<std::uint8_t> candidate(length + 1);
    for (std::uint8_t type = 0; type < 5; ++type) {
        candidate[0] = type;
        unsigned long cost = 0;
        for (std::size_t i = 0; i < length; ++i) {
            // Neighbours are one whole pixel apart, so red is predicted from red. Those left of
            // the first pixel or above the first row count as 0, as a decoder assumes too.
            const int a = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0;
            const int b = above ? above[i] : 0;
            const int c = (above && i >= static_cast<std::size_t>(bpp)) ? above[i - bpp] : 0;
            // Filter 0 keeps this prediction of 0 and stores the row unchanged.
            int predicted = 0;
            switch (type) {
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = paeth(a, b, c); break;
            default: break;
            }
            // The difference wraps modulo 256, and a decoder's addition wraps back. A byte of 3
            // predicted as 5 is stored as 254, which read as signed is -2 and costs 2.
            const auto filtered = static_cast<std::uint8_t>(row[i] - predicted);
            candidate[i + 1] = filtered;
            cost += static_cast<unsigned long>(std::abs(static_cast<int>(static_cast<std::int8_t>(filtered))));
        }
        // Type 0 is taken unconditionally, so there is a row to keep from the start; on a tie the
        // lower type stays.
        if (type == 0 || cost < bestCost) {
            best = candidate;
            bestCost = cost;
        }
    }
    out.insert(out.end(), best.begin(), best.end());
}

} // namespace

std::vector<std::uint8_t> PngWriter::encode(int width, int height, int channels,
                                            const std::vector<std::uint8_t>& pixels)
{
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4))
        return {};
    const std::size_t rowLength = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    // The row pointers below rely on this exact size to stay inside the pixels.
    if (pixels.size() != rowLength * static_cast<std::size_t>(height))
        return {};

    std::vector<std::uint8_t> raw;
    raw.reserve((rowLength + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels.data() + rowLength * static_cast<std::size_t>(y);
        // The row above is passed as original pixels, not as filtered output, because a decoder
        // has already restored that row when it needs it.
        filterRow(row, y > 0 ? row - rowLength : nullptr, rowLength, channels, raw);
    }

    // An upper bound to allocate for. The call to compress2 replaces it with the true length, and
    // the resize then cuts the unused tail.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::vector<std::uint8_t> header;
    appendWord(header, static_cast<std::uint32_t>(width));
    appendWord(header, static_cast<std::uint32_t>(height));
    header.push_back(8);                                          // bits per channel
    header.push_back(static_cast<std::uint8_t>(channels == 4 ? 6 : 2)); // RGBA or RGB
    header.push_back(0);                                          // deflate
    header.push_back(0);                                          // adaptive filters
    header.push_back(0);                                          // no interlace

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The header has to come first and the empty closing chunk last.
    appendChunk(out, "IHDR", header);
    appendChunk(out, "IDAT", packed);
    appendChunk(out, "IEND", {});
    return out;
}

} // namespace imagegen
