#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "render/FormatANY.h"
#include "render/ReaderTestSupport.h"

// The decoder's fresh memory is filled with this byte (StbImage.c).
extern "C" unsigned char zelFuzzDecoderFill;

namespace {

// Leaves the byte where the decoder's stack frames will lie.
__attribute__((noinline)) void fillTheStack(unsigned char fill)
{
    volatile unsigned char filler[1 << 16];
    for (std::size_t i = 0; i < sizeof filler; ++i)
        filler[i] = fill;
}

// The picture's row y from the top, in the reader's buffer (its last row).
const unsigned char* row(zel::FormatANY& reader, int y)
{
    const std::size_t stride = static_cast<std::size_t>(reader.getTextureWidth()) * (reader.getDepth() / 8);
    return reader.getPixels() + static_cast<std::size_t>(reader.getTextureHeight() - 1 - y) * stride;
}

// Every byte of the reader's buffer outside the picture is zero.
bool zeroOutside(zel::FormatANY& reader)
{
    const std::size_t pixel = static_cast<std::size_t>(reader.getDepth() / 8);
    const std::size_t stride = static_cast<std::size_t>(reader.getTextureWidth()) * pixel;
    const std::size_t rowBytes = static_cast<std::size_t>(reader.getWidth()) * pixel;
    const int below = reader.getTextureHeight() - reader.getHeight();
    const unsigned char* bytes = reader.getPixels();
    for (int r = 0; r < reader.getTextureHeight(); ++r) {
        const unsigned char* line = bytes + static_cast<std::size_t>(r) * stride;
        for (std::size_t x = r < below ? 0 : rowBytes; x < stride; ++x)
            if (line[x] != 0)
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const rendertest::Bytes bytes(data, data + size);
    // Read whole twice, in a power-of-two buffer and in one of the picture's
    // size, with the decoder's memory and stack holding FF before the first
    // and 00 before the second; then the header alone.
    rendertest::MemoryStream padded(bytes);
    zelFuzzDecoderFill = 0xFF;
    fillTheStack(0xFF);
    zel::FormatANY first(&padded, true, false);
    fuzzsupport::touchPixels(first);
    rendertest::MemoryStream exact(bytes);
    zelFuzzDecoderFill = 0x00;
    fillTheStack(0x00);
    zel::FormatANY second(&exact, false, false);
    fuzzsupport::touchPixels(second);
    rendertest::MemoryStream header(bytes);
    zel::FormatANY probe(&header, true, true);
    fuzzsupport::touchPixels(probe);

    // A picture the reader hands on is made of what the decoder wrote only:
    // it must not change with what the decoder's memory held before, and
    // the padding around it is zero. What a picture costs counts the
    // reader's buffer, which the two reads size differently: one may be
    // refused with its header where the other is not, but never later.
    const bool firstRead = first.getPixels() != nullptr && !first.hasError();
    const bool secondRead = second.getPixels() != nullptr && !second.hasError();
    if (firstRead != secondRead && (firstRead ? second : first).getError() != "Illegal ANY header")
        __builtin_trap();
    if (!firstRead || !secondRead)
        return 0;
    if (first.getWidth() != second.getWidth() || first.getHeight() != second.getHeight() ||
        first.getDepth() != second.getDepth() || !zeroOutside(first))
        __builtin_trap();
    const std::size_t rowBytes = static_cast<std::size_t>(first.getWidth()) * (first.getDepth() / 8);
    for (int y = 0; y < first.getHeight(); ++y)
        if (std::memcmp(row(first, y), row(second, y), rowBytes) != 0)
            __builtin_trap();
    return 0;
}
