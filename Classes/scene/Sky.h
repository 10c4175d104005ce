#pragma once

#include <memory>
#include <vector>

#include "scene/Mesh.h"
#include "scene/Object3D.h"

namespace zel {

class Bitmap;
class Camera;

// A textured dome around the viewer, with cloud quads drifting along +z.
// It turns with the camera but never comes nearer, and clears the depth
// buffer before and after it draws, so it belongs first in a scene.
class Sky : public Object3D {
public:
    struct Cloud {
        bool visible = true;
        float positionX = 0.0f;
        float positionY = 0.0f;
        float positionZ = 0.0f;
        float scaleX = 1.0f;
        float scaleZ = 1.0f;
        float rotationY = 0.0f;
        // Distance moved along +z per update.
        float speed = 0.0f;
        std::unique_ptr<Mesh> mesh;
    };

    // Neither is owned; a null texture gives an untextured dome, a null
    // camera a dome that does not turn.
    Sky(Bitmap* domeTexture, Camera* camera);
    ~Sky() override;

    void update() override;
    void render() override;

    void buildDome();
    void addCloudTexture(Bitmap* bitmap);
    // A random set of up to 150 clouds, added to those there are. Without a
    // cloud texture the clouds draw untextured.
    void generateClouds();
    // A 2 x 2 quad in the xz plane, seen from below.
    static void addQuad(Mesh* mesh);

    const Mesh& getDome() const { return dome; }
    const std::vector<Cloud>& getClouds() const { return clouds; }

private:
    void turnWithCamera() const;

    Bitmap* domeTexture = nullptr;
    Mesh dome;
    Camera* camera = nullptr;
    std::vector<Bitmap*> cloudTextures;
    std::vector<Cloud> clouds;
};

} // namespace zel
