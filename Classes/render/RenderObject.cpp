#include "render/RenderObject.h"

namespace zel {

RenderObject::~RenderObject() = default;

} // namespace zel
