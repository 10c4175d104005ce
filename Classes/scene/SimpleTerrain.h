#pragma once

#include "scene/Mesh.h"

namespace zel {

class Bitmap;
class HeightMap;

// One mesh laid over a height map: a vertex per sample (the last column and
// row left out), textured with the ground bitmap. It receives shadows and
// casts none. A grid of more vertices than 16-bit indices can name is built
// as sub-meshes, blocks that share their edge vertices.
class SimpleTerrain : public Mesh {
public:
    // The height map is not owned and must outlive the terrain.
    explicit SimpleTerrain(HeightMap* heightMap);
    ~SimpleTerrain() override;

    // Appends the grid of the map.
    void build(HeightMap* heightMap);
    void setTextureSize(float u, float v);
    HeightMap* getHeightMap() const { return heightMap; }
    Bitmap* getGroundBitmap() const { return groundBitmap; }

private:
    void buildBlocks(HeightMap& map);

    HeightMap* heightMap = nullptr;
    Bitmap* groundBitmap = nullptr;
};

} // namespace zel
