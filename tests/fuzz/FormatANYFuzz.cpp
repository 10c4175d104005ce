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

// The picture read with the decoder's memory and stack holding `fill`
// before it starts, empty when the file is refused.
rendertest::Bytes pictureAfter(const rendertest::Bytes& bytes, unsigned char fill)
{
    zelFuzzDecoderFill = fill;
    fillTheStack(fill);
    rendertest::MemoryStream stream(bytes);
    zel::FormatANY reader(&stream, false, false);
    const unsigned char* pixels = reader.getPixels();
    if (pixels == nullptr || reader.hasError())
        return rendertest::Bytes();
    const std::size_t size = static_cast<std::size_t>(reader.getTextureWidth()) *
                             static_cast<std::size_t>(reader.getTextureHeight()) *
                             static_cast<std::size_t>(reader.getDepth() / 8);
    return rendertest::Bytes(pixels, pixels + size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const rendertest::Bytes bytes(data, data + size);
    for (int flags = 0; flags < 3; ++flags) {
        rendertest::MemoryStream stream(bytes);
        zel::FormatANY reader(&stream, flags != 1, flags == 2);
        fuzzsupport::touchPixels(reader);
    }
    // A picture the reader hands on is made of what the decoder wrote only:
    // it must not change with what the decoder's memory held before.
    if (pictureAfter(bytes, 0x00) != pictureAfter(bytes, 0xFF))
        __builtin_trap();
    return 0;
}
