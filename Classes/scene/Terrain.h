#pragma once

#include <memory>
#include <vector>

#include "render/Pivot.h"

namespace zel {

class Bitmap;
class HeightMap;
class Mesh;

// Ground cut into tilesPerSide x tilesPerSide square tiles, each kept at
// three levels of detail: the tile in one cell, in 4 x 4 cells, and in one
// cell per height-map sample. Every tile draws the level that suits its
// distance, in tiles, from the viewer; with wrap, distances are measured
// around the edges. All levels stay in memory, so a change of level costs
// nothing when drawing.
class Terrain : public Pivot {
public:
    enum Level { Near = 0, Middle = 1, Far = 2 };

    struct Tile {
        float minX = 0.0f;
        float minZ = 0.0f;
        float maxX = 0.0f;
        float maxZ = 0.0f;
        std::vector<std::unique_ptr<Mesh>> farMeshes;
        std::vector<std::unique_ptr<Mesh>> middleMeshes;
        // Several meshes when one level holds more cells than 16-bit indices reach.
        std::vector<std::unique_ptr<Mesh>> nearMeshes;
    };

    // The height map is not owned and must outlive the terrain.
    Terrain(HeightMap* heightMap, int tilesPerSide, bool wrap);
    ~Terrain() override;

    // Replaces every tile. Without a height map or with fewer than one tile
    // per side there are none.
    void build(HeightMap* heightMap, int tilesPerSide, bool wrap);
    // The viewer in the terrain's scaled coordinates; the terrain's own
    // position is not taken into account.
    void setViewerPosition(float x, float z);
    void render() override;
    void drawGeometry(bool keepCulling);
    void setTextureSize(float u, float v);
    void clearTiles();

    // The level drawn for the tile of column x and row z.
    Level getLevel(int x, int z) const;
    const Tile& getTile(int x, int z) const { return tiles[static_cast<std::size_t>(z * tilesPerSide + x)]; }
    int getTilesPerSide() const { return tilesPerSide; }
    float getTileSizeX() const { return tileSizeX; }
    float getTileSizeZ() const { return tileSizeZ; }
    int getViewerTileX() const { return viewerTileX; }
    int getViewerTileZ() const { return viewerTileZ; }
    Bitmap* getGroundBitmap() const { return groundBitmap; }

    // "Resources/Bitmaps/Rasen2.bmp" from the image registry; null, with a
    // line on standard error, when it cannot be loaded.
    static Bitmap* loadGroundBitmap();

private:
    void buildTileMeshes(std::vector<std::unique_ptr<Mesh>>& list, int x, int z, int resolution);
    template <class Draw> void drawTiles(Draw draw);

    std::vector<Tile> tiles;
    HeightMap* heightMap = nullptr;
    float viewerX = 0.0f;
    float viewerZ = 0.0f;
    int tilesPerSide = 1;
    float tileSizeX = 0.0f;
    float tileSizeZ = 0.0f;
    int viewerTileX = 0;
    int viewerTileZ = 0;
    bool wrap = false;
    Bitmap* groundBitmap = nullptr;
};

} // namespace zel
