/*
 * Turns a height map into a textured triangle grid that receives shadows but casts none. A grid
 * whose vertices fit 16-bit indices goes straight into this mesh; buildBlocks cuts a larger one
 * into sub-meshes that overlap by one row or column. Both layouts use grid coordinates as
 * positions and as texture coordinates, so the texture size is the number of grid units one repeat
 * covers. Both leave out the last column and row of samples.
 */
#include "scene/SimpleTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "foundation/Math.h"
#include "foundation/Vertex.h"
#include "scene/HeightMap.h"
#include "scene/Terrain.h"

namespace zel {

namespace {

// Columns of one block of a grid too large for one mesh; its rows fill the
// 16-bit indices.
const int blockColumns = 256;

} // namespace

SimpleTerrain::SimpleTerrain(HeightMap* heightMap) : groundBitmap(Terrain::loadGroundBitmap())
{
    // The build comes first because the recursive setters below reach only blocks that already
    // exist.
    build(heightMap);
    setTexture(groundBitmap, true);
    setCastsShadow(false, true);
    setReceivesShadow(true, true);
    setUseNormals(true, true);
}

SimpleTerrain::~SimpleTerrain() = default;

void SimpleTerrain::build(HeightMap* map)
{
    heightMap = map;
    if (map == nullptr)
        return;
    const int w = map->getSizeX();
    const int h = map->getSizeZ();
    // The mesh needs (w - 1) * (h - 1) vertices and 16-bit indices can name 65536. A 257 by 257
    // map has 256 * 256 = 65536 and stays one mesh; 258 by 257 has 65792 and is split.
    if (w > 1 && h > 1 && static_cast<long long>(w - 1) * (h - 1) > static_cast<long long>(maxVertexNumber) + 1) {
        buildBlocks(*map);
        return;
    }
    if (w > 1 && h > 1) {
        for (int r = 0; r <= h - 2; ++r)
            for (int c = 0; c <= w - 2; ++c) {
                const float x = static_cast<float>(c);
                const float z = static_cast<float>(r);
                addVertex(x, map->getHeight(x, z), z, x, z);
            }
    }
    if (w > 2 && h > 2) {
        auto v = [w](int r, int c) { return static_cast<unsigned int>(r * (w - 1) + c); };
        for (int r = 1; r <= h - 2; ++r)
            for (int c = 0; c <= w - 3; ++c) {
                // Both triangles of a cell are wound so that flat ground gets the normal (0, 1,
                // 0).
                addTriangle(v(r - 1, c), v(r - 1, c + 1), v(r, c));
                addTriangle(v(r - 1, c + 1), v(r, c + 1), v(r, c));
            }
    }
    // The blocks of a larger grid keep the normals of the whole grid.
    updateNormals(false);
}

void SimpleTerrain::buildBlocks(HeightMap& map)
{
    const int columns = map.getSizeX() - 1;
    const int rows = map.getSizeZ() - 1;
    // Offset of a vertex's three floats in sums, widened before multiplying so that a huge grid
    // does not overflow int.
    auto index = [columns](int c, int r) { return 3 * (static_cast<std::size_t>(r) * columns + c); };
    auto position = [&map](int c, int r) {
        const float x = static_cast<float>(c);
        const float z = static_cast<float>(r);
        return Vertex(x, map.getHeight(x, z), z);
    };

    // Smooth normals over the whole grid, as one mesh would have them, so
    // neighbouring blocks agree on the edge they share.
    std::vector<float> sums(index(0, rows), 0.0f);
    // Follows the winding and the equal face weights of updateNormals, and likewise passes over
    // faces without area. The sums are scaled to length 1 only when a block copies them.
    auto addFace = [&](int c0, int r0, int c1, int r1, int c2, int r2) {
        const Vertex p0 = position(c0, r0);
        const Vertex face = Math::cross(position(c2, r2) - p0, position(c1, r1) - p0);
        const float length = face.length();
        if (!(length > 0.0f) || !std::isfinite(length))
            return;
        for (std::size_t at : {index(c0, r0), index(c1, r1), index(c2, r2)}) {
            sums[at] += face.getX() / length;
            sums[at + 1] += face.getY() / length;
            sums[at + 2] += face.getZ() / length;
        }
    };
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            addFace(c, r - 1, c + 1, r - 1, c, r);
            addFace(c + 1, r - 1, c + 1, r, c, r);
        }

    // Neighbouring blocks share a column or row of vertices, so no cell is lost.
    const int width = std::min(columns, blockColumns);
    // A block 256 columns wide can have 65536 / 256 = 256 rows; a narrower grid gets taller
    // blocks.
    const int height = std::min(rows, static_cast<int>((maxVertexNumber + 1) / static_cast<unsigned int>(width)));
    // One less than the block's size, which makes the overlap. With 512 columns the blocks cover 0
    // to 255, 255 to 510 and 510 to 511. A width of 1 still steps by 1, so the loop moves on.
    const int columnStep = width > 1 ? width - 1 : 1;
    const int rowStep = height > 1 ? height - 1 : 1;
    for (int r0 = 0;; r0 += rowStep) {
        const int r1 = std::min(r0 + height, rows);
        for (int c0 = 0;; c0 += columnStep) {
            const int c1 = std::min(c0 + width, columns);
            Mesh& block = addSubMesh();
            for (int r = r0; r < r1; ++r)
                for (int c = c0; c < c1; ++c) {
                    const Vertex p = position(c, r);
                    block.addVertex(p.getX(), p.getY(), p.getZ(), p.getX(), p.getZ());
                    const std::size_t at = index(c, r);
                    const Vertex sum(sums[at], sums[at + 1], sums[at + 2]);
                    const float length = sum.length();
                    // A vertex no face reached keeps the zero normal.
                    if (length > 0.0f && std::isfinite(length))
                        block.addNormal(sum.getX() / length, sum.getY() / length, sum.getZ() / length);
                    else
                        block.addNormal(0.0f, 0.0f, 0.0f);
                }
            const int blockWidth = c1 - c0;
            // Vertex numbers start from 0 in each block, in the order the loop above added them.
            auto v = [&](int r, int c) { return static_cast<unsigned int>((r - r0) * blockWidth + (c - c0)); };
            for (int r = r0 + 1; r < r1; ++r)
                for (int c = c0; c + 1 < c1; ++c) {
                    block.addTriangle(v(r - 1, c), v(r - 1, c + 1), v(r, c));
                    block.addTriangle(v(r - 1, c + 1), v(r, c + 1), v(r, c));
                }
            // Stopping at the edge avoids a further block that would hold only the shared column.
            if (c1 == columns)
                break;
        }
        if (r1 == rows)
            break;
    }
}

void SimpleTerrain::setTextureSize(float u, float v)
{
    Mesh::setTextureSize(u, v, true);
}

} // namespace zel
