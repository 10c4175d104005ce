#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "render/FormatANY.h"
#include "render/ReaderTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const rendertest::Bytes bytes(data, data + size);
    for (int flags = 0; flags < 3; ++flags) {
        rendertest::MemoryStream stream(bytes);
        zel::FormatANY reader(&stream, flags != 1, flags == 2);
        fuzzsupport::touchPixels(reader);
    }
    return 0;
}
