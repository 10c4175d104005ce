#include "scene/SkyBox.h"

#include <GL/gl.h>

#include "render/Camera.h"
#include "render/GLDispatch.h"

namespace zel {

namespace {

struct BoxVertex {
    float x, y, z, u, v;
};

const float sixth = 0.16666667f;
const float third = 0.33333334f;
const float twoThirds = 0.6666667f;
const float fiveSixths = 0.8333334f;

const BoxVertex boxVertices[] = {
    // back (z = -10)
    {10, 10, -10, 0, 1}, {-10, 10, -10, sixth, 1}, {10, -10, -10, 0, 0}, {-10, -10, -10, sixth, 0},
    // left (x = -10)
    {-10, 10, -10, fiveSixths, 1}, {-10, 10, 10, 1, 1}, {-10, -10, -10, fiveSixths, 0}, {-10, -10, 10, 1, 0},
    // right (x = 10)
    {10, 10, -10, twoThirds, 1}, {10, 10, 10, fiveSixths, 1}, {10, -10, -10, twoThirds, 0},
    {10, -10, 10, fiveSixths, 0},
    // front (z = 10)
    {10, 10, 10, third, 1}, {-10, 10, 10, sixth, 1}, {10, -10, 10, third, 0}, {-10, -10, 10, sixth, 0},
    // top (y = 10)
    {10, 10, -10, 0.5f, 0}, {-10, 10, -10, 0.5f, 1}, {10, 10, 10, third, 0}, {-10, 10, 10, third, 1},
};

// Both triangles of a face wound the same way, counter-clockwise seen from
// outside as the sky dome's are, so the mirrored camera sees every face
// whole from inside.
const unsigned int boxTriangles[][3] = {
    {0, 2, 1},    {1, 2, 3},    {4, 6, 5},    {5, 6, 7},    {8, 9, 10},
    {9, 11, 10},  {12, 13, 14}, {13, 15, 14}, {16, 17, 18}, {17, 19, 18},
};

} // namespace

SkyBox::SkyBox(Bitmap* texture, Camera* camera) : camera(camera), boxTexture(texture)
{
    setTexture(texture, true);
    for (const BoxVertex& v : boxVertices)
        addVertex(v.x, v.y, v.z, v.u, v.v);
    for (const auto& t : boxTriangles)
        addTriangle(t[0], t[1], t[2]);
}

SkyBox::~SkyBox() = default;

void SkyBox::render()
{
    const GLDispatch& gl = GLDispatch::get();
    gl.loadIdentity();
    if (camera != nullptr)
        camera->applyInverseTransform(false, false);
    gl.clear(GL_DEPTH_BUFFER_BIT);
    Mesh::render();
    gl.clear(GL_DEPTH_BUFFER_BIT);
}

} // namespace zel
