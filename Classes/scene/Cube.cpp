#include "scene/Cube.h"

namespace zel {

namespace {

struct CubeVertex {
    float x, y, z, u, v;
};

const CubeVertex corners[] = {
    {-1, 1, 1, 0, 0},  {1, 1, 1, 1, 0},  {-1, -1, 1, 0, 1},  {1, -1, 1, 1, 1},
    {-1, 1, -1, 1, 1}, {1, 1, -1, 0, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0},
};

// Two per face: z = 1, z = -1, x = -1, x = 1, y = 1, y = -1. Every face is
// wound clockwise seen from outside, as the mesh family's faces are (the
// mirrored camera shows them from outside), so every face normal points out.
const unsigned int triangles[][3] = {
    {0, 1, 2}, {2, 1, 3}, {4, 6, 5}, {6, 7, 5}, {0, 2, 4}, {2, 6, 4},
    {1, 5, 3}, {3, 5, 7}, {0, 4, 1}, {1, 4, 5}, {2, 3, 6}, {3, 7, 6},
};

} // namespace

Cube::Cube()
{
    for (const CubeVertex& c : corners)
        addVertex(c.x, c.y, c.z, c.u, c.v);
    for (const auto& t : triangles)
        addTriangle(t[0], t[1], t[2]);
    updateNormals(true);
}

Cube::~Cube() = default;

} // namespace zel
