// PNG: the chunks are walked through by their lengths, as the decoder does.
#include "render/ImageCheck.h"

#include <cstdint>
#include <cstring>

namespace zel {

// Two faults:
// - the decoder grows its buffer to a data chunk's stated length before it
//   finds the file too short for it, so a PNG of a few bytes could cost
//   gigabytes;
// - it keeps the palette in memory it never clears and looks every pixel's
//   colour up there unchecked, so a pixel past the palette's last entry
//   would show whatever that memory held. Such a pixel is black, as other
//   decoders show it: a palette with fewer entries than the bit depth can
//   name is handed over filled up with black.
ImageCheck::Verdict ImageCheck::checkPNG(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    std::size_t namable = 0; // colours an index can name, in a picture of indexes
    std::size_t palette = 0;
    std::vector<std::size_t> shortPalettes;
    std::size_t p = 8;
    while (p + 8 <= size) {
        const std::uint32_t length = Cursor{data, size, p}.next32();
        const unsigned char* type = data + p + 4;
        const std::size_t body = p + 8;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        // The decoder fails on any chunk that runs past the end of the file,
        // once it has read zeros where the next one should stand.
        if (length > size - body) {
            if (std::memcmp(type, "IDAT", 4) == 0)
                verdict.fault = String("a PNG data chunk claims ") + static_cast<unsigned long long>(length) +
                                " bytes where " + static_cast<unsigned long long>(size - body) + " are left";
            else
                verdict.fault = String("A chunk runs past the end in PNG");
            return verdict;
        }
        if (std::memcmp(type, "IHDR", 4) == 0 && length == 13 && data[body + 9] == 3 && data[body + 8] <= 8)
            namable = std::size_t(1) << data[body + 8];
        // An empty palette stays as it is: the decoder refuses it.
        if (std::memcmp(type, "PLTE", 4) == 0 && length <= 3 * 256 && length % 3 == 0) {
            palette = length / 3;
            if (palette > 0 && palette < namable)
                shortPalettes.push_back(p);
        }
        if (std::memcmp(type, "tRNS", 4) == 0 && namable != 0 && palette != 0 && length > palette) {
            // The decoder refuses this; it would not, once the palette is filled up.
            verdict.fault = String("Transparency for more colours than the palette holds in PNG");
            return verdict;
        }
        p = body + length + 4;
    }
    if (shortPalettes.empty())
        return verdict;
    std::size_t from = 0;
    for (const std::size_t chunk : shortPalettes) {
        const std::size_t length = Cursor{data, size, chunk}.next32();
        verdict.amended.insert(verdict.amended.end(), data + from, data + chunk);
        appendBigEndian(verdict.amended, static_cast<std::uint32_t>(3 * namable), 4);
        verdict.amended.insert(verdict.amended.end(), data + chunk + 4, data + chunk + 8 + length);
        verdict.amended.insert(verdict.amended.end(), 3 * namable - length, 0);
        from = chunk + 8 + length; // the CRC, which the decoder does not check, stays as it was
    }
    verdict.amended.insert(verdict.amended.end(), data + from, data + size);
    return verdict;
}

} // namespace zel
