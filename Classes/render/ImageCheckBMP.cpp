// BMP of 1, 4 or 8 bits a pixel: the palette, as the decoder finds it.
#include "render/ImageCheck.h"

#include <cstdint>

namespace zel {

namespace {

std::uint32_t littleEndian(const unsigned char* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

// The decoder reads the palette into memory it never clears and looks every
// pixel's colour up there unchecked: a pixel past the palette's last entry
// would show whatever that memory held. Such a pixel is black, as other
// decoders show it: a palette with fewer entries than the bit depth can name
// is handed over filled up with black (the data offset moved on with it).
// The decoder takes the palette's length from that offset, so one that
// leaves no room for a palette at all is refused.
ImageCheck::Verdict ImageCheck::checkBMP(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    if (size < 30)
        return verdict;
    const std::int32_t offset = static_cast<std::int32_t>(littleEndian(data + 10, 4));
    const std::uint32_t headerSize = littleEndian(data + 14, 4);
    const bool core = headerSize == 12;
    if (offset < 0 || (!core && headerSize != 40 && headerSize != 56 && headerSize != 108 && headerSize != 124))
        return verdict;
    const unsigned bitsPerPixel = littleEndian(data + (core ? 24 : 28), 2);
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8)
        return verdict;
    const long long entryBytes = core ? 3 : 4;
    // The decoder's own sums: a core header's count leaves out 12 bytes more
    // than the header holds.
    const long long room = static_cast<long long>(offset) - 14 - (core ? 24 : headerSize);
    const long long entries = core ? room / 3 : room >> 2;
    if (entries < 0) {
        verdict.fault = String("No room for a palette before the pixels in BMP");
        return verdict;
    }
    const long long namable = 1ll << bitsPerPixel;
    if (entries == 0 || entries >= namable)
        return verdict;
    const std::size_t paletteEnd = 14 + headerSize + static_cast<std::size_t>(entries * entryBytes);
    const long long added = (namable - entries) * entryBytes;
    verdict.amended.assign(data, data + size);
    const std::uint32_t moved = static_cast<std::uint32_t>(offset + added);
    for (int i = 0; i < 4; ++i)
        verdict.amended[10 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(moved >> (8 * i));
    const std::size_t at = paletteEnd < size ? paletteEnd : size;
    verdict.amended.insert(verdict.amended.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::size_t>(added),
                           0);
    return verdict;
}

} // namespace zel
