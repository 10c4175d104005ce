/*
 * Gives 3-D drawables an empty per-frame step, which they may override.
 */
#include "render/Draw3DObject.h"

namespace zel {

Draw3DObject::~Draw3DObject() = default;

void Draw3DObject::update()
{
}

} // namespace zel
