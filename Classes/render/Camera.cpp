/*
 * Turns a field of view and clip planes into an OpenGL projection. The setters only store values
 * and refresh halfHeight, so a change reaches OpenGL at the next apply, which render calls.
 */
#include "render/Camera.h"

#include <cmath>

#include <GL/gl.h>

#include "platform/Window.h"
#include "render/GLDispatch.h"

namespace zel {

Camera::Camera(Window* window) : window(window)
{
    // Without a usable window the aspect keeps its default of 1, a square view.
    if (window != nullptr && window->getHeight() > 0)
        aspect = static_cast<float>(window->getWidth()) / static_cast<float>(window->getHeight());
    computeFrustum();
}

Camera::~Camera() = default;

void Camera::render()
{
    apply();
}

void Camera::apply()
{
    const GLDispatch& gl = GLDispatch::get();
    gl.matrixMode(GL_PROJECTION);
    gl.loadIdentity();
    const double extent = static_cast<double>(aspect * halfHeight);
    gl.frustum(extent, -extent, -static_cast<double>(halfHeight), static_cast<double>(halfHeight),
               static_cast<double>(nearPlane), static_cast<double>(farPlane));
}

void Camera::loadViewMatrix()
{
    loadInverseAsView();
}

void Camera::setFieldOfView(float degrees)
{
    fieldOfView = degrees;
    computeFrustum();
}

void Camera::setClipPlanes(float nearDistance, float farDistance)
{
    nearPlane = nearDistance;
    farPlane = farDistance;
    computeFrustum();
}

void Camera::computeFrustum()
{
    // Dividing by 360 halves the angle as it turns degrees into radians: 55 degrees at near plane
    // 1 gives tan(27.5 degrees), about 0.52.
    const double pi = 3.141592653589793;
    halfHeight = static_cast<float>(std::tan(pi * static_cast<double>(fieldOfView) / 360.0) *
                                    static_cast<double>(nearPlane));
}

} // namespace zel
