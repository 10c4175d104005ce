#pragma once

#include "scene/Mesh.h"

namespace zel {

class Bitmap;
class HeightMap;

// One mesh laid over a height map: a vertex per sample (the last column and
// row left out), textured with the ground bitmap. It receives shadows and
// casts none.
class SimpleTerrain : public Mesh {
public:
    // The height map is not owned and must outlive the terrain.
    explicit SimpleTerrain(HeightMap* heightMap);
    ~SimpleTerrain() override;

    // Appends the grid of the map. A grid of more vertices than 16-bit
    // indices can name is refused with a log line.
    void build(HeightMap* heightMap);
    void setTextureSize(float u, float v);
    HeightMap* getHeightMap() const { return heightMap; }
    Bitmap* getGroundBitmap() const { return groundBitmap; }

private:
    HeightMap* heightMap = nullptr;
    Bitmap* groundBitmap = nullptr;
};

} // namespace zel
