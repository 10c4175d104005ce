#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "render/Format3DS.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::FILE* stream = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (stream == nullptr)
        return 0;
    {
        zel::Format3DS reader(stream);
        volatile float sum = 0;
        for (int m = 0; m < reader.getMeshCount(); ++m) {
            const int vertexCount = reader.getVertexCount(m);
            const float* vertices = reader.getVertices(m);
            for (int i = 0; i < 3 * vertexCount; ++i)
                sum = sum + vertices[i];
            // Every index the reader keeps must name a vertex it has.
            for (int i = 0; i < reader.getIndexCount(m); ++i)
                if (reader.getIndices(m)[i] >= vertexCount)
                    __builtin_trap();
            for (int i = 0; i < reader.getTexCoordCount(m); ++i)
                sum = sum + reader.getTexCoords(m)[i];
            for (int i = 0; i < 3 * reader.getNormalCount(m); ++i)
                sum = sum + reader.getNormals(m)[i];
        }
    }
    // The reader leaves the stream to its owner; closing it twice would fail here.
    std::fclose(stream);
    return 0;
}
