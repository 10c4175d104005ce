#pragma once

#include <vector>

#include "foundation/Matrix4x4.h"
#include "render/Draw3DObject.h"

namespace zel {

class Camera;
class Light;
class Object3D;

// The root of a 3-D scene. Each render draws in three passes: the shadow
// casters' geometry seen from the light, copied from the depth buffer into
// the shadow map; every object lit, seen from the camera; and the shadow
// receivers again at half light, with the shadow map compared on the second
// texture unit, which darkens what lies in shadow. The world points to its
// objects, camera and light and owns none of them.
class World : public Draw3DObject {
public:
    // renderObjects flags.
    enum : int {
        Geometry = 1,
        Full = 2,
        OwnCulling = 4,
        SwappedCulling = 8,
        Casters = 16,
        Receivers = 32,
        Others = 64,
    };

    World();
    ~World() override;

    void render() override;

    void setCamera(Camera* camera) { this->camera = camera; }
    void setLight(Light* light) { this->light = light; }
    // Drawn in the order added; an object added twice is drawn twice.
    void addObject(Object3D* object);
    // Every entry of the object.
    void removeObject(Object3D* object);

    // The base states of the 3-D scene: depth test, back-face culling.
    static void initGL();
    // Once: later calls change nothing.
    void createShadowTexture(int size);
    void initialize();
    // Loads and reads back the camera's and the light's matrices. While the
    // l key is held the camera's are replaced by the light's, so the frame
    // shows what the shadow map sees.
    void updateMatrices();
    void renderObjects(int flags);

    const std::vector<Object3D*>& getObjects() const { return objects; }
    unsigned int getShadowTexture() const { return shadowTexture; }
    int getShadowMapSize() const { return shadowMapSize; }
    const Matrix4x4& getLightProjection() const { return lightProjection; }
    const Matrix4x4& getLightView() const { return lightView; }
    const Matrix4x4& getCameraProjection() const { return cameraProjection; }
    const Matrix4x4& getCameraView() const { return cameraView; }

private:
    using ActiveTexture = void (*)(unsigned int unit);

    void shadowMapPass();
    void copyShadowMap();
    void litPass();
    void shadowPass();
    void warnOnce(bool& warned, const char* message);

    std::vector<Object3D*> objects;
    Camera* camera = nullptr;
    Light* light = nullptr;
    unsigned int shadowTexture = 0;
    int shadowMapSize = 0;
    Matrix4x4 lightProjection;
    Matrix4x4 lightView;
    Matrix4x4 cameraProjection;
    Matrix4x4 cameraView;
    // glActiveTextureARB, looked up when the world is made; null when the
    // driver has no second texture unit, and the world draws without shadows.
    ActiveTexture activeTexture = nullptr;
    // A plain depth buffer into which a multisampled one is resolved.
    unsigned int resolveFramebuffer = 0;
    unsigned int resolveDepth = 0;
    bool warnedNoCamera = false;
    bool warnedNoShadows = false;
};

} // namespace zel
