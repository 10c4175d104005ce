#include "scene/Light.h"

#include <GL/gl.h>

#include "render/GLDispatch.h"

namespace zel {

Light::~Light() = default;

void Light::render()
{
    apply();
}

void Light::apply()
{
    const GLDispatch& gl = GLDispatch::get();
    gl.matrixMode(GL_PROJECTION);
    gl.loadIdentity();
    // Bottom and top exchanged: the vertical axis is flipped.
    gl.ortho(-50.0, 50.0, 50.0, -50.0, -1000.0, 1000.0);
}

void Light::loadViewMatrix()
{
    loadInverseAsView();
}

} // namespace zel
