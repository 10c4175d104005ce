/*
 * Draws the backdrop of a scene: a fixed dome and a set of cloud quads, both seen with the
 * camera's rotation. The constructor builds the dome. Cloud textures must be added before
 * generateClouds, which picks one for each cloud as it makes it. update moves the clouds, and
 * render draws the dome first, then the clouds in the order they were made.
 */
#include "scene/Sky.h"

#include <algorithm>

#include <GL/gl.h>

#include "foundation/Random.h"
#include "render/Camera.h"
#include "render/GLDispatch.h"

namespace zel {

namespace {

struct DomeVertex {
    float x, y, z, u, v;
};

// A square ring at eye height, joined to a smaller square above and one below.
const DomeVertex domeVertices[] = {
    {300, 0, 300, 0, 6},     {300, 0, -300, 0, 0},     {-300, 0, -300, 6, 0},   {-300, 0, 300, 6, 6},
    {100, 100, 100, 2, 4},   {100, 100, -100, 2, 2},   {-100, 100, -100, 4, 2}, {-100, 100, 100, 4, 4},
    {100, -100, 100, 2, 4},  {100, -100, -100, 2, 2},  {-100, -100, -100, 4, 2}, {-100, -100, 100, 4, 4},
};

// Counter-clockwise seen from outside, so the mirrored camera sees them from inside.
const unsigned int domeTriangles[][3] = {
    {0, 1, 4},  {4, 1, 5},  {1, 2, 5},  {5, 2, 6},   {2, 3, 6},   {6, 3, 7},  {3, 0, 7},
    {7, 0, 4},  {4, 5, 7},  {6, 7, 5},  {1, 0, 8},   {1, 8, 9},   {2, 1, 9},  {2, 9, 10},
    {3, 2, 10}, {3, 10, 11}, {0, 3, 11}, {0, 11, 8}, {9, 8, 11}, {11, 10, 9},
};

} // namespace

Sky::Sky(Bitmap* domeTexture, Camera* camera) : domeTexture(domeTexture), camera(camera)
{
    buildDome();
    setUseNormals(false, true);
    setCastsShadow(false, true);
    setReceivesShadow(false, true);
}

Sky::~Sky() = default;

// Needs an empty dome: the triangle table holds fixed indices 0 to 11, which would not point at
// vertices appended after others.
void Sky::buildDome()
{
    dome.setTexture(domeTexture, true);
    dome.setTextureSize(6, 6, true);
    for (const DomeVertex& v : domeVertices)
        dome.addVertex(v.x, v.y, v.z, v.u, v.v);
    for (const auto& t : domeTriangles)
        dome.addTriangle(t[0], t[1], t[2]);
    dome.updateNormals(true);
    dome.setUseNormals(false, true);
    dome.setCastsShadow(false, true);
    dome.setReceivesShadow(false, true);
}

void Sky::addCloudTexture(Bitmap* bitmap)
{
    cloudTextures.push_back(bitmap);
}

// Works with the indices addVertex returns, so the quad can join a mesh that already has vertices.
// Both triangles share the edge b-c and are wound the same way, so culling treats them alike.
void Sky::addQuad(Mesh* mesh)
{
    const auto a = static_cast<unsigned int>(mesh->addVertex(-1, 0, 1, 1, 0));
    const auto b = static_cast<unsigned int>(mesh->addVertex(1, 0, 1, 0, 0));
    const auto c = static_cast<unsigned int>(mesh->addVertex(-1, 0, -1, 1, 1));
    const auto d = static_cast<unsigned int>(mesh->addVertex(1, 0, -1, 0, 1));
    mesh->addTriangle(a, b, c);
    mesh->addTriangle(d, c, b);
}

void Sky::generateClouds()
{
    Random random;
    const float maxScale = random.getFloat(500, 1000);
    const int count = random.getInt(0, 150);
    const int greyLow = random.getInt(128, 255);
    // One grey range serves the whole set. A low end of 230 plus 60 gives 290, held to 255 to fit
    // a colour byte.
    const int greyHigh = std::min(greyLow + random.getInt(48, 96), 255);
    for (int i = 0; i < count; ++i) {
        Cloud cloud;
        cloud.mesh = std::make_unique<Mesh>();
        Mesh& mesh = *cloud.mesh;
        // With no textures the upper bound of the pick would be -1.
        if (!cloudTextures.empty()) {
            const int pick = random.getInt(0, static_cast<int>(cloudTextures.size()) - 1);
            mesh.setTexture(cloudTextures[static_cast<std::size_t>(pick)], true);
        }
        addQuad(&mesh);
        cloud.visible = true;
        cloud.positionX = random.getFloat(-1500, 1500);
        cloud.positionY = random.getFloat(100, 150);
        cloud.positionZ = random.getFloat(-1500, 1500);
        cloud.speed = random.getFloat(0.1f, 0.3f);
        const float size = random.getFloat(200, maxScale);
        cloud.scaleX = size;
        cloud.scaleZ = size;
        cloud.rotationY = random.getFloat(-180, 180);
        const auto grey = static_cast<std::uint32_t>(random.getInt(greyLow, greyHigh));
        const auto alpha = static_cast<std::uint32_t>(random.getInt(random.getInt(64, 196), 255));
        mesh.setScale(size, 1, size);
        mesh.setPosition(cloud.positionX, cloud.positionY, cloud.positionZ);
        mesh.setRotation(0, cloud.rotationY, 0);
        // Packed as alpha, red, green, blue: alpha 255 and grey 200 give 0xFFC8C8C8.
        mesh.setColor((alpha << 24) | (grey << 16) | (grey << 8) | grey, true);
        mesh.setUseNormals(false, true);
        mesh.setCastsShadow(false, true);
        mesh.setReceivesShadow(false, true);
        mesh.updateNormals(true);
        clouds.push_back(std::move(cloud));
    }
}

void Sky::update()
{
    for (Cloud& cloud : clouds) {
        // The step is per call, not per second: a speed of 0.2 moves a cloud 12 units in 60
        // updates.
        cloud.positionZ += cloud.speed;
        cloud.mesh->setPosition(cloud.mesh->getX(), cloud.mesh->getY(), cloud.positionZ);
    }
}

void Sky::turnWithCamera() const
{
    GLDispatch::get().loadIdentity();
    if (camera != nullptr)
        camera->applyInverseTransform(false, false);
}

void Sky::render()
{
    const GLDispatch& gl = GLDispatch::get();
    gl.clear(GL_DEPTH_BUFFER_BIT);
    // Depth writes are off so that the dome, 300 units out, does not hide clouds placed as far out
    // as 1500.
    gl.depthMask(GL_FALSE);
    gl.disable(GL_LIGHTING);
    turnWithCamera();
    dome.render();
    for (const Cloud& cloud : clouds) {
        if (!cloud.visible)
            continue;
        // Each cloud starts again from the bare rotation; otherwise the shifts below would add up
        // from cloud to cloud.
        turnWithCamera();
        // The clouds shift by a tenth of the camera's movement.
        if (camera != nullptr)
            gl.translatef(-camera->getX() * 0.1f, -camera->getY() * 0.1f, -camera->getZ() * 0.1f);
        cloud.mesh->render();
    }
    gl.clear(GL_DEPTH_BUFFER_BIT);
    gl.depthMask(GL_TRUE);
}

} // namespace zel
