#include "scene/SimpleTerrain.h"

#include "foundation/Log.h"
#include "scene/HeightMap.h"
#include "scene/Terrain.h"

namespace zel {

SimpleTerrain::SimpleTerrain(HeightMap* heightMap) : groundBitmap(Terrain::loadGroundBitmap())
{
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
    if (w > 1 && h > 1) {
        const long long needed = static_cast<long long>(w - 1) * (h - 1);
        if (needed > static_cast<long long>(maxVertexNumber) + 1) {
            Log::log("SimpleTerrain",
                     String("A height map of ") + w + " x " + h + " needs " + needed +
                         " vertices, more than one mesh can index: nothing built",
                     2);
            return;
        }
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
                addTriangle(v(r - 1, c), v(r - 1, c + 1), v(r, c));
                addTriangle(v(r - 1, c + 1), v(r, c + 1), v(r, c));
            }
    }
    updateNormals(true);
}

void SimpleTerrain::setTextureSize(float u, float v)
{
    Mesh::setTextureSize(u, v, true);
}

} // namespace zel
