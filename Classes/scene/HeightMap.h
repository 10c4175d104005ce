#pragma once

#include <vector>

namespace zel {

// A grid of heights, sizeX samples along x by sizeZ along z, row by row
// along z. Reads outside the grid give 0.
class HeightMap {
public:
    // A negative size counts as 0.
    HeightMap(int sizeX, int sizeZ);
    virtual ~HeightMap();

    // The sample at (floor(x), floor(z)), without interpolation.
    float getHeight(float x, float z) const;
    // Ignored outside the grid.
    void setHeight(int x, int z, float value);
    void clear();
    // Every sample from [-amplitude, amplitude), seeded from the clock.
    void randomize(float amplitude);
    // sizeX * sizeZ * passes random picks, each moved toward the average of
    // its eight neighbours by blend (0 keeps it, 1 takes the average). A
    // neighbour outside the grid counts as 0, so the border sinks toward 0.
    // The exponent has no effect: the samples keep their smoothed values.
    void smooth(int passes, float blend, float exponent);
    int getIndex(int x, int z) const { return z * sizeX + x; }
    int getSizeX() const { return sizeX; }
    int getSizeZ() const { return sizeZ; }

private:
    int sizeX;
    int sizeZ;
    std::vector<float> heights;
};

} // namespace zel
