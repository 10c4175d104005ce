/*
 * Stores a position, scale and rotation and multiplies them onto the current OpenGL matrix,
 * forwards to place an object or inverted to look from it. The setters only store values; OpenGL
 * sees them when one of the transform methods runs.
 */
#include "render/Pivot.h"

#include <GL/gl.h>

#include "foundation/Vertex.h"
#include "render/GLDispatch.h"

namespace zel {

Pivot::~Pivot() = default;

void Pivot::setPosition(float x, float y, float z)
{
    positionX = x;
    positionY = y;
    positionZ = z;
}

void Pivot::setPosition(const Vertex& position)
{
    setPosition(position.getX(), position.getY(), position.getZ());
}

void Pivot::setScale(float x, float y, float z)
{
    scaleX = x;
    scaleY = y;
    scaleZ = z;
}

void Pivot::setRotation(float x, float y, float z)
{
    rotationX = x;
    rotationY = y;
    rotationZ = z;
}

// OpenGL applies the last multiplied matrix to a vertex first, so a point is scaled, turned about
// X, Y and Z, and then moved.
void Pivot::applyTransform(bool scale, bool translate) const
{
    const GLDispatch& gl = GLDispatch::get();
    if (translate)
        gl.translatef(positionX, positionY, positionZ);
    gl.rotatef(rotationZ, 0.0f, 0.0f, 1.0f);
    gl.rotatef(rotationY, 0.0f, 1.0f, 0.0f);
    gl.rotatef(rotationX, 1.0f, 0.0f, 0.0f);
    if (scale)
        gl.scalef(scaleX, scaleY, scaleZ);
}

// Undoes applyTransform by taking its steps in reverse order with negated or reciprocal values: a
// scale of 2 becomes 0.5. The two must change together, and take the same arguments to cancel out.
void Pivot::applyInverseTransform(bool scale, bool translate) const
{
    const GLDispatch& gl = GLDispatch::get();
    if (scale)
        gl.scalef(1.0f / scaleX, 1.0f / scaleY, 1.0f / scaleZ);
    gl.rotatef(-rotationX, 1.0f, 0.0f, 0.0f);
    gl.rotatef(-rotationY, 0.0f, 1.0f, 0.0f);
    gl.rotatef(-rotationZ, 0.0f, 0.0f, 1.0f);
    if (translate)
        gl.translatef(-positionX, -positionY, -positionZ);
}

// Leaves the model-view matrix mode selected.
void Pivot::loadInverseAsView() const
{
    const GLDispatch& gl = GLDispatch::get();
    gl.matrixMode(GL_MODELVIEW);
    gl.loadIdentity();
    applyInverseTransform(true, true);
}

} // namespace zel
