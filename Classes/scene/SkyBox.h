#pragma once

#include "scene/Mesh.h"

namespace zel {

class Bitmap;
class Camera;

// A box of five faces around the viewer (no bottom), textured from one strip
// of six squares: back, front, top, an unused square, right, left. It turns
// with the camera, never comes nearer, and leaves nothing in the depth buffer.
class SkyBox : public Mesh {
public:
    // Neither is owned; a null camera gives a box that does not turn.
    SkyBox(Bitmap* texture, Camera* camera);
    ~SkyBox() override;

    void render() override;
    Bitmap* getBoxTexture() const { return boxTexture; }

private:
    Camera* camera = nullptr;
    Bitmap* boxTexture = nullptr;
};

} // namespace zel
