#pragma once

#include "render/Pivot.h"

namespace zel {

class Window;

// The perspective viewpoint of a window. Its projection is mirrored left to
// right (left is the positive extent), so the winding of every triangle is
// reversed on the screen.
class Camera : public Pivot {
public:
    // The window must have a positive height: the aspect divides by it.
    explicit Camera(Window* window);
    ~Camera() override;

    void render() override;
    // Loads the perspective projection and leaves the projection matrix current.
    void apply();
    void loadViewMatrix();
    void setFieldOfView(float degrees);
    void setClipPlanes(float nearDistance, float farDistance);
    void computeFrustum();

    Window* getWindow() const { return window; }
    float getFieldOfView() const { return fieldOfView; }
    float getAspect() const { return aspect; }
    float getNearPlane() const { return nearPlane; }
    float getFarPlane() const { return farPlane; }
    float getHalfHeight() const { return halfHeight; }

private:
    Window* window = nullptr;
    float fieldOfView = 55.0f;
    float aspect = 1.0f;
    float nearPlane = 1.0f;
    float farPlane = 5000.0f;
    float halfHeight = 0.0f;
};

} // namespace zel
