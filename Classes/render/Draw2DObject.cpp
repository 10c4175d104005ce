/*
 * Supplies the empty update that a drawable inherits unless it overrides it.
 */
#include "render/Draw2DObject.h"

namespace zel {

Draw2DObject::~Draw2DObject() = default;

void Draw2DObject::update()
{
}

} // namespace zel
