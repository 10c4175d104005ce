/*
 * Builds 3D Studio files in memory for tests. Small builders make the point, face and texture
 * coordinate chunks, join() strings them together, and object() and file() wrap the result. A
 * chunk's size covers everything inside it, so a file is composed from the innermost chunk
 * outwards.
 */
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "render/ReaderTestSupport.h"

namespace rendertest {

// 3D Studio files built chunk by chunk, for the reader's and the mesh's tests.
inline Bytes chunk(unsigned id, const Bytes& body)
{
    Bytes out;
    put16(out, id);
    // The size includes the header's own 6 bytes, 2 of id and 4 of size: an 8-byte body gives 14.
    put32(out, static_cast<std::uint32_t>(body.size() + 6));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes points(const std::vector<float>& xyz)
{
    Bytes body;
    put16(body, static_cast<unsigned>(xyz.size() / 3));
    for (float value : xyz)
        putFloat(body, value);
    return chunk(0x4110, body);
}

inline Bytes faces(const std::vector<unsigned>& abc)
{
    Bytes body;
    put16(body, static_cast<unsigned>(abc.size() / 3));
    // Expects whole triples; a leftover index would make this read past the end.
    for (std::size_t i = 0; i < abc.size(); i += 3) {
        put16(body, abc[i]);
        put16(body, abc[i + 1]);
        put16(body, abc[i + 2]);
        put16(body, 7); // flags
    }
    return chunk(0x4120, body);
}

inline Bytes texCoords(const std::vector<float>& uv)
{
    Bytes body;
    put16(body, static_cast<unsigned>(uv.size() / 2));
    for (float value : uv)
        putFloat(body, value);
    return chunk(0x4140, body);
}

inline Bytes object(const std::string& name, const Bytes& meshBody)
{
    Bytes body(name.begin(), name.end());
    // The name ends with a zero byte, and the mesh chunk follows directly.
    body.push_back(0);
    const Bytes mesh = chunk(0x4100, meshBody);
    body.insert(body.end(), mesh.begin(), mesh.end());
    return chunk(0x4000, body);
}

inline Bytes file(const Bytes& editBody)
{
    return chunk(0x4D4D, chunk(0x3D3D, editBody));
}

} // namespace rendertest
