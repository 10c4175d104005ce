/*
 * Base behaviour for objects without sub-meshes: the recursive arguments are ignored, and draw
 * ends in the render a subclass supplies.
 */
#include "scene/Object3D.h"

namespace zel {

Object3D::~Object3D() = default;

void Object3D::setCastsShadow(bool value, bool)
{
    castsShadow = value;
}

void Object3D::setReceivesShadow(bool value, bool)
{
    receivesShadow = value;
}

void Object3D::setUseNormals(bool value, bool)
{
    useNormals = value;
}

void Object3D::draw(bool)
{
    render();
}

void Object3D::drawGeometry(bool, bool)
{
}

} // namespace zel
