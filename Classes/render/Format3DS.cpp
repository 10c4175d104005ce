/*
 * Walks a 3DS file once from front to back and collects its meshes in parallel vectors that share
 * one index per mesh. The constructor runs parse, which reads the head of a chunk and hands it to
 * processChunk. A container chunk returns with the file at its first child, so the children come
 * next in the same loop and no nesting is tracked. Data chunks fill the mesh opened last. Faces
 * are filtered once everything is read and before normals are computed, since computeNormals uses
 * the indices unchecked.
 */
#include "render/Format3DS.h"

#include <cmath>
#include <cstring>

#include "foundation/Log.h"

namespace zel {

namespace {

const int chunkMain = 0x4D4D;
const int chunkEdit = 0x3D3D;
const int chunkObject = 0x4000;
const int chunkTriMesh = 0x4100;
const int chunkPointArray = 0x4110;
const int chunkFaceArray = 0x4120;
const int chunkTexCoords = 0x4140;

// Two bytes of id and four of length; the stored length counts these six as well.
const int headerBytes = 6;

bool readU16(std::FILE* file, std::uint16_t& value)
{
    unsigned char bytes[2];
    if (std::fread(bytes, 1, 2, file) != 2)
        return false;
    value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool readU32(std::FILE* file, std::uint32_t& value)
{
    unsigned char bytes[4];
    if (std::fread(bytes, 1, 4, file) != 4)
        return false;
    value = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
            (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return true;
}

// A new array of count little-endian 32-bit floats, whatever the host's byte
// order; null when the file ends first.
float* readFloats(std::FILE* file, std::size_t count)
{
    // A count of zero still gives a non-null array, so null means only that the file ended early.
    float* target = new float[count]();
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t bits = 0;
        if (!readU32(file, bits)) {
            delete[] target;
            return nullptr;
        }
        // Copies the bit pattern, so 0x3F800000 becomes 1.0f; a conversion would give the
        // integer's value instead.
        std::memcpy(&target[i], &bits, sizeof bits);
    }
    return target;
}

} // namespace

Format3DS::Format3DS(std::FILE* stream) : file(stream)
{
    if (file != nullptr)
        parse();
}

Format3DS::~Format3DS()
{
    for (float* array : vertices)
        delete[] array;
    for (std::uint16_t* array : indices)
        delete[] array;
    for (float* array : texCoords)
        delete[] array;
    for (float* array : normals)
        delete[] array;
}

bool Format3DS::parse()
{
    if (file != nullptr && !std::feof(file)) {
        for (;;) {
            std::uint16_t id = 0;
            std::uint32_t length = 0;
            if (!readU16(file, id))
                break;
            if (!readU32(file, length) || std::feof(file))
                break;
            // A length past the int range is as corrupt as one below the header.
            processChunk(id, length > 0x7FFFFFFFu ? 0 : static_cast<int>(length));
            if (ended || std::feof(file))
                break;
        }
    }
    // The stream belongs to the caller (a zel::File closes it itself).
    file = nullptr;
    dropFacesOutOfRange();
    Log::say("calculating");
    computeNormals();
    return true;
}

bool Format3DS::processChunk(int id, int length)
{
    // A length below its own header would move the stream backwards, and the
    // same chunk would be met again for ever.
    if (length < headerBytes) {
        ended = true;
        return true;
    }
    const long body = static_cast<long>(length) - headerBytes;
    const int mesh = static_cast<int>(indexCounts.size()) - 1;

    // alreadyRead counts the body bytes consumed so far: with a body of 20 and the count read, the
    // file moves on by 18.
    auto skipBody = [&](long alreadyRead) {
        if (std::fseek(file, body - alreadyRead, SEEK_CUR) != 0)
            ended = true;
    };

    switch (id) {
    case chunkMain:
        Log::say("Chunk MAIN");
        return true;
    case chunkEdit:
        Log::say("Chunk EDIT");
        return true;
    case chunkObject:
        Log::say("Chunk OBJECT");
        Log::say("   -- " + readName());
        return true;
    case chunkTriMesh:
        Log::say("Chunk TRIMESH");
        // These six vectors grow together, so one index fits them all; counts stay 0 and arrays
        // null until a data chunk arrives. The normals are appended later by computeNormals.
        vertexCounts.push_back(0);
        vertices.push_back(nullptr);
        indexCounts.push_back(0);
        indices.push_back(nullptr);
        texCoordCounts.push_back(0);
        texCoords.push_back(nullptr);
        return true;
    case chunkPointArray:
    case chunkTexCoords:
    case chunkFaceArray:
        break;
    default:
        skipBody(0);
        return true;
    }

    if (id == chunkPointArray)
        Log::say("Chunk POINTARRAY");
    else if (id == chunkTexCoords)
        Log::say("Chunk TEXCOORDS");
    else
        Log::say("Chunk FACEARRAY (" + std::to_string(mesh) + ")");

    // Data without a mesh to hold it is skipped whole.
    if (mesh < 0) {
        skipBody(0);
        return true;
    }
    std::uint16_t count = 0;
    if (body < 2) {
        skipBody(0);
        return true;
    }
    if (!readU16(file, count)) {
        ended = true;
        return true;
    }
    // A vertex takes three floats, a coordinate pair two, and a face four 16-bit values. With the
    // two count bytes, 2 vertices need 2 + 24 = 26 bytes, so a body of 26 holds them and a count
    // of 3 would not fit.
    const long itemBytes = id == chunkPointArray ? 12 : 8;
    // A count the chunk cannot hold is damage: skip the chunk, keep the mesh.
    if (2 + itemBytes * count > body) {
        skipBody(2);
        return true;
    }

    const std::size_t m = static_cast<std::size_t>(mesh);
    if (id == chunkPointArray || id == chunkTexCoords) {
        const bool points = id == chunkPointArray;
        float* array = readFloats(file, (points ? 3 : 2) * static_cast<std::size_t>(count));
        if (array == nullptr) {
            ended = true;
            return true;
        }
        float*& slot = points ? vertices[m] : texCoords[m];
        // The old array goes only once the new one is complete, so a repeated chunk replaces the
        // data and a cut-off one leaves it as it was.
        delete[] slot;
        slot = array;
        // Vertices are counted whole, texture coordinates as single floats: 4 pairs are stored as
        // 8.
        if (points)
            vertexCounts[m] = count;
        else
            texCoordCounts[m] = 2 * count;
    } else {
        std::uint16_t* array = new std::uint16_t[3 * static_cast<std::size_t>(count)]();
        for (std::size_t face = 0; face < count; ++face) {
            std::uint16_t a = 0, b = 0, c = 0, flags = 0;
            if (!readU16(file, a) || !readU16(file, b) || !readU16(file, c) || !readU16(file, flags)) {
                delete[] array;
                ended = true;
                return true;
            }
            // Stored a, c, b: the winding is reversed for the renderer.
            array[face * 3] = a;
            array[face * 3 + 1] = c;
            array[face * 3 + 2] = b;
        }
        delete[] indices[m];
        indices[m] = array;
        indexCounts[m] = 3 * count;
    }
    // Anything behind a face list, such as its sub-chunks, is left in the stream for parse to meet
    // as chunks of their own.
    return true;
}

std::string Format3DS::readName()
{
    std::string name;
    for (;;) {
        const int c = std::fgetc(file);
        if (c == EOF || c == 0)
            break;
        name += static_cast<char>(c);
    }
    return name;
}

void Format3DS::dropFacesOutOfRange()
{
    // A face naming a vertex the mesh does not have would send every user of
    // the index array past the vertex array.
    for (std::size_t m = 0; m < indices.size(); ++m) {
        std::uint16_t* array = indices[m];
        if (array == nullptr)
            continue;
        // Checked here and not while reading, as a vertex chunk may follow the faces or replace an
        // earlier one.
        const int vertexCount = vertexCounts[m];
        // Write position of the compaction, never ahead of i, so no unread face is overwritten.
        // With 4 vertices and faces (0,1,2), (0,4,1), (1,2,3), the second is skipped, the third
        // moves to index 3 and kept ends at 6.
        int kept = 0;
        for (int i = 0; i + 2 < indexCounts[m]; i += 3) {
            if (array[i] >= vertexCount || array[i + 1] >= vertexCount || array[i + 2] >= vertexCount)
                continue;
            array[kept] = array[i];
            array[kept + 1] = array[i + 1];
            array[kept + 2] = array[i + 2];
            kept += 3;
        }
        if (kept < indexCounts[m])
            Log::log("Format3DS",
                     String("Mesh ") + static_cast<long>(m) + ": dropped " +
                         static_cast<long>((indexCounts[m] - kept) / 3) +
                         " faces naming a vertex it does not have (it has " + static_cast<long>(vertexCount) + ")",
                     3);
        indexCounts[m] = kept;
        // A mesh left without faces has a null index array, which computeNormals tests for.
        if (kept == 0) {
            delete[] array;
            indices[m] = nullptr;
        }
    }
}

void Format3DS::computeNormals()
{
    Log::say("calc");
    for (std::size_t m = 0; m < vertexCounts.size(); ++m) {
        const int vertexCount = vertexCounts[m];
        // Zeroed because face normals are summed into it; a mesh without vertices gets null,
        // pushed all the same to keep the index aligned.
        float* normal = vertexCount > 0 ? new float[3 * static_cast<std::size_t>(vertexCount)]() : nullptr;
        normals.push_back(normal);
        normalCounts.push_back(vertexCount);

        const float* v = vertices[m];
        const std::uint16_t* index = indices[m];
        const int indexCount = getIndexCount(static_cast<int>(m));
        for (int i = 0; index != nullptr && i + 2 < indexCount; i += 3) {
            const std::size_t i0 = index[i] * 3u;
            const std::size_t i1 = index[i + 1] * 3u;
            const std::size_t i2 = index[i + 2] * 3u;
            // Since the stored order is a, c, b, the first edge runs to the file's b and the
            // second to its c, and the normal follows the file's own winding. For a (0,0,0), b
            // (1,0,0), c (0,1,0) the cross product is (0,0,1).
            const float ax = v[i2] - v[i0], ay = v[i2 + 1] - v[i0 + 1], az = v[i2 + 2] - v[i0 + 2];
            const float bx = v[i1] - v[i0], by = v[i1 + 1] - v[i0 + 1], bz = v[i1 + 2] - v[i0 + 2];
            float nx = ay * bz - az * by;
            float ny = az * bx - ax * bz;
            float nz = ax * by - ay * bx;
            const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
            // A face without area has no direction to give.
            if (!(length > 0.0f) || !std::isfinite(length))
                continue;
            // Made unit length before summing, so that a large face weighs no more on a vertex
            // than a small one.
            nx /= length;
            ny /= length;
            nz /= length;
            for (std::size_t corner : {i0, i1, i2}) {
                normal[corner] += nx;
                normal[corner + 1] += ny;
                normal[corner + 2] += nz;
            }
        }
        // Every summed normal is made unit length, axis-aligned ones too.
        for (int k = 0; k < vertexCount; ++k) {
            float* n = normal + 3 * k;
            // Zero for a vertex no face uses, or whose faces cancel out; its normal then stays
            // zero.
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (length > 0.0f && std::isfinite(length)) {
                n[0] /= length;
                n[1] /= length;
                n[2] /= length;
            }
        }
    }
}

int Format3DS::getMeshCount() const
{
    return static_cast<int>(indexCounts.size());
}

int Format3DS::getIndexCount(int mesh) const
{
    return indexCounts.at(static_cast<std::size_t>(mesh));
}

// Null for a mesh without faces. The array stays owned by this object and dies with it.
std::uint16_t* Format3DS::getIndices(int mesh) const
{
    return indices.at(static_cast<std::size_t>(mesh));
}

int Format3DS::getVertexCount(int mesh) const
{
    return vertexCounts.at(static_cast<std::size_t>(mesh));
}

float* Format3DS::getVertices(int mesh) const
{
    return vertices.at(static_cast<std::size_t>(mesh));
}

int Format3DS::getTexCoordCount(int mesh) const
{
    return texCoordCounts.at(static_cast<std::size_t>(mesh));
}

float* Format3DS::getTexCoords(int mesh) const
{
    return texCoords.at(static_cast<std::size_t>(mesh));
}

int Format3DS::getNormalCount(int mesh) const
{
    if (mesh < 0 || static_cast<std::size_t>(mesh) >= normalCounts.size())
        return 0;
    return normalCounts[static_cast<std::size_t>(mesh)];
}

float* Format3DS::getNormals(int mesh) const
{
    if (mesh < 0 || static_cast<std::size_t>(mesh) >= normals.size())
        return nullptr;
    return normals[static_cast<std::size_t>(mesh)];
}

} // namespace zel
