/*
 * Builds a tiled ground from a height map and draws each tile at a level of detail chosen by its
 * distance from the viewer. build makes the meshes of all three levels at once, and
 * setViewerPosition only records which tile the viewer is over. Both drawing methods go through
 * drawTiles, which asks getLevel for each tile, so moving the viewer rebuilds nothing.
 */
#include "scene/Terrain.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "foundation/Log.h"
#include "render/Bitmap.h"
#include "render/ImageHandler.h"
#include "scene/HeightMap.h"
#include "scene/Mesh.h"

namespace zel {

namespace {

// Four vertices per cell: the cells that fit one mesh's 16-bit indices.
const int cellsPerMesh = (static_cast<int>(Mesh::maxVertexNumber) + 1) / 4;

// floor(value) as an int, NaN as 0 and the rest held to the int range.
int floorToInt(float value)
{
    // NaN would pass through the clamp, and converting it to int is undefined.
    if (std::isnan(value))
        return 0;
    const double floored = std::floor(static_cast<double>(value));
    // The clamp works in double because INT_MAX has no exact float: it would round up to a value
    // that no longer fits an int.
    return static_cast<int>(std::clamp(floored, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

long long tileDistance(long long viewer, long long tile, long long n, bool wrap)
{
    // With wrap, the direct way and the ways around either edge compete. For n = 8, viewer 0 and
    // tile 7, d is -7 and the candidates are 7, 1 and 15, so the distance is 1. The 64-bit type
    // leaves room for a viewer index held at an int limit.
    const long long d = viewer - tile;
    long long distance = std::llabs(d);
    if (wrap)
        distance = std::min({distance, std::llabs(n + d), std::llabs(d - n)});
    return distance;
}

} // namespace

Bitmap* Terrain::loadGroundBitmap()
{
    const char* const path = "Resources/Bitmaps/Rasen2.bmp";
    Bitmap* bitmap = ImageHandler::getInstance()->loadBitmap(path, 2, 0, 1.0f);
    if (bitmap == nullptr || bitmap->hasError() || bitmap->getWidth() <= 0) {
        Log::say("Couldn't load bitmap texture ", path);
        return nullptr;
    }
    return bitmap;
}

Terrain::Terrain(HeightMap* heightMap, int tilesPerSide, bool wrap) : groundBitmap(loadGroundBitmap())
{
    build(heightMap, tilesPerSide, wrap);
}

// Defined here, where Mesh is a complete type: the header only declares it, and the tiles'
// unique_ptrs need it whole to delete.
Terrain::~Terrain()
{
    clearTiles();
}

void Terrain::clearTiles()
{
    tiles.clear();
}

void Terrain::build(HeightMap* map, int n, bool wrapAround)
{
    heightMap = map;
    wrap = wrapAround;
    tilesPerSide = n;
    clearTiles();
    if (map == nullptr || n < 1) {
        tileSizeX = 0.0f;
        tileSizeZ = 0.0f;
        return;
    }
    const float w = static_cast<float>(map->getSizeX());
    const float h = static_cast<float>(map->getSizeZ());
    tileSizeX = w / static_cast<float>(n);
    tileSizeZ = h / static_cast<float>(n);
    tiles.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int x = 0; x < n; ++x)
        for (int z = 0; z < n; ++z) {
            Tile& tile = tiles[static_cast<std::size_t>(z * n + x)];
            // The map is centred on the origin: 256 samples in 8 tiles give tiles 32 wide, the
            // first from -128 to -96.
            tile.minX = static_cast<float>(x) * tileSizeX - 0.5f * w;
            tile.minZ = static_cast<float>(z) * tileSizeZ - 0.5f * h;
            tile.maxX = tile.minX + tileSizeX;
            tile.maxZ = tile.minZ + tileSizeZ;
            buildTileMeshes(tile.farMeshes, x, z, 1);
            buildTileMeshes(tile.middleMeshes, x, z, 4);
            // The x size sets the cell count for both axes; a fraction is cut off and the cells
            // stretch to fill the tile.
            buildTileMeshes(tile.nearMeshes, x, z, static_cast<int>(tileSizeX));
        }
    // Puts the viewer back at the centre, so a caller has to set its position again after a
    // rebuild.
    setViewerPosition(0.0f, 0.0f);
}

void Terrain::buildTileMeshes(std::vector<std::unique_ptr<Mesh>>& list, int x, int z, int resolution)
{
    const float w = static_cast<float>(heightMap->getSizeX());
    const float h = static_cast<float>(heightMap->getSizeZ());
    // A tile narrower than one sample has no cells at the finest level.
    const float stepX = resolution > 0 ? tileSizeX / static_cast<float>(resolution) : 0.0f;
    const float stepZ = resolution > 0 ? tileSizeZ / static_cast<float>(resolution) : 0.0f;
    Mesh* mesh = nullptr;
    int cells = 0;
    // Finishes the normals of the mesh it replaces; the last mesh gets its own after the loops.
    auto startMesh = [&] {
        if (mesh != nullptr)
            mesh->updateNormals(true);
        list.push_back(std::make_unique<Mesh>());
        mesh = list.back().get();
        mesh->setTexture(groundBitmap, true);
        cells = 0;
    };
    startMesh();
    for (int j = 0; j < resolution; ++j)
        for (int i = 0; i < resolution; ++i) {
            // Checked before a cell is added, so an exactly full mesh is not followed by an empty
            // one.
            if (cells == cellsPerMesh)
                startMesh();
            const float x0 = static_cast<float>(x) * tileSizeX + stepX * static_cast<float>(i);
            const float z0 = static_cast<float>(z) * tileSizeZ + stepZ * static_cast<float>(j);
            const float h00 = heightMap->getHeight(x0, z0);
            const float h10 = heightMap->getHeight(x0 + stepX, z0);
            const float h01 = heightMap->getHeight(x0, z0 + stepZ);
            const float h11 = heightMap->getHeight(x0 + stepX, z0 + stepZ);
            const float xs = x0 - 0.5f * w;
            const float zs = z0 - 0.5f * h;
            // The position doubles as the texture coordinate, so the texture runs on without a
            // seam from cell to cell and tile to tile.
            const auto a = static_cast<unsigned int>(mesh->addVertex(xs, h00, zs, xs, zs));
            const auto b = static_cast<unsigned int>(mesh->addVertex(xs + stepX, h10, zs, xs + stepX, zs));
            const auto c = static_cast<unsigned int>(mesh->addVertex(xs, h01, zs + stepZ, xs, zs + stepZ));
            const auto d =
                static_cast<unsigned int>(mesh->addVertex(xs + stepX, h11, zs + stepZ, xs + stepX, zs + stepZ));
            mesh->addTriangle(a, b, c);
            mesh->addTriangle(b, d, c);
            ++cells;
        }
    mesh->updateNormals(true);
}

void Terrain::setViewerPosition(float x, float z)
{
    viewerX = x;
    viewerZ = z;
    if (heightMap == nullptr)
        return;
    const float w = static_cast<float>(heightMap->getSizeX());
    const float h = static_cast<float>(heightMap->getSizeZ());
    // Floor, not truncation, keeps a viewer outside the map off its edge tile: with 8 tiles of 32,
    // x = -130 gives -2 / 32 and so tile -1. The scale is read now, so a later change of scale
    // needs a new call.
    viewerTileX = floorToInt((x / scaleX + 0.5f * w) / tileSizeX);
    viewerTileZ = floorToInt((z / scaleZ + 0.5f * h) / tileSizeZ);
}

Terrain::Level Terrain::getLevel(int x, int z) const
{
    // The larger axis distance counts, so levels form square rings: with the viewer on (4, 4),
    // tile (6, 5) is 2 away and Middle.
    const long long distance = std::max(tileDistance(viewerTileX, x, tilesPerSide, wrap),
                                        tileDistance(viewerTileZ, z, tilesPerSide, wrap));
    if (distance <= 1)
        return Near;
    return distance == 2 ? Middle : Far;
}

template <class Draw> void Terrain::drawTiles(Draw draw)
{
    applyTransform(true, true);
    // tilesPerSide keeps its value when the tiles are cleared, so the emptiness of the list
    // decides.
    const int n = tiles.empty() ? 0 : tilesPerSide;
    for (int x = 0; x < n; ++x)
        for (int z = 0; z < n; ++z) {
            const Tile& tile = getTile(x, z);
            const Level level = getLevel(x, z);
            const auto& meshes =
                level == Near ? tile.nearMeshes : (level == Middle ? tile.middleMeshes : tile.farMeshes);
            for (const std::unique_ptr<Mesh>& mesh : meshes)
                draw(*mesh);
        }
}

void Terrain::render()
{
    drawTiles([](Mesh& mesh) { mesh.render(); });
}

void Terrain::drawGeometry(bool keepCulling)
{
    drawTiles([keepCulling](Mesh& mesh) { mesh.drawGeometry(true, keepCulling); });
}

void Terrain::setTextureSize(float u, float v)
{
    // Covers all three levels, or the texture would change size as a tile changes level. Meshes
    // made by a later build do not get this setting.
    for (Tile& tile : tiles)
        for (auto* list : {&tile.farMeshes, &tile.middleMeshes, &tile.nearMeshes})
            for (std::unique_ptr<Mesh>& mesh : *list)
                mesh->setTextureSize(u, v, true);
}

} // namespace zel
