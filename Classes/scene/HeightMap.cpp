/*
 * Stores a grid of height samples in one flat vector and changes it in place. Reads and single
 * writes check their bounds, while the bulk methods index the vector directly with coordinates
 * they already keep in range. Smoothing blends samples with each other, so it needs heights to be
 * filled in first to have an effect.
 */
#include "scene/HeightMap.h"

#include <algorithm>
#include <cmath>

#include "foundation/Random.h"

namespace zel {

HeightMap::HeightMap(int sizeX, int sizeZ)
    : sizeX(std::max(sizeX, 0)), sizeZ(std::max(sizeZ, 0)),
      heights(static_cast<std::size_t>(this->sizeX) * static_cast<std::size_t>(this->sizeZ), 0.0f)
{
}

HeightMap::~HeightMap() = default;

float HeightMap::getHeight(float x, float z) const
{
    // Written so that NaN reads as outside too.
    if (!(x >= 0.0f && z >= 0.0f && x < static_cast<float>(sizeX) && z < static_cast<float>(sizeZ)))
        return 0.0f;
    // With sizeX 4, the point (2.7, 1.2) floors to (2, 1) and reads index 1 * 4 + 2 = 6.
    return heights[static_cast<std::size_t>(getIndex(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(z))))];
}

void HeightMap::setHeight(int x, int z, float value)
{
    if (x >= 0 && z >= 0 && x < sizeX && z < sizeZ)
        heights[static_cast<std::size_t>(getIndex(x, z))] = value;
}

void HeightMap::clear()
{
    std::fill(heights.begin(), heights.end(), 0.0f);
}

void HeightMap::randomize(float amplitude)
{
    Random random;
    for (int x = 0; x < sizeX; ++x)
        for (int z = 0; z < sizeZ; ++z)
            heights[static_cast<std::size_t>(getIndex(x, z))] = random.getFloat(-amplitude, amplitude);
}

void HeightMap::smooth(int passes, float blend, float)
{
    Random random;
    // Multiplied as long long so that large grids do not overflow int. An empty grid gives 0
    // steps, so getInt is not asked for a range that ends at -1.
    const long long steps = static_cast<long long>(sizeX) * sizeZ * passes;
    for (long long step = 0; step < steps; ++step) {
        const int x = random.getInt(0, sizeX - 1);
        const int z = random.getInt(0, sizeZ - 1);
        const float fx = static_cast<float>(x);
        const float fz = static_cast<float>(z);
        const float average =
            0.125f * (getHeight(fx - 1, fz - 1) + getHeight(fx, fz - 1) + getHeight(fx + 1, fz - 1) +
                      getHeight(fx - 1, fz) + getHeight(fx + 1, fz) + getHeight(fx - 1, fz + 1) +
                      getHeight(fx, fz + 1) + getHeight(fx + 1, fz + 1));
        // Written in place, so later picks read neighbours that are already smoothed. A height of
        // 8 with average 4 and blend 0.25 becomes 6 + 1 = 7.
        float& h = heights[static_cast<std::size_t>(getIndex(x, z))];
        h = h * (1.0f - blend) + average * blend;
    }
}

} // namespace zel
