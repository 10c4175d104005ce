/*
 * Defines only the destructor; update and render stay pure for derived classes.
 */
#include "render/UpdateAndRenderObject.h"

namespace zel {

UpdateAndRenderObject::~UpdateAndRenderObject() = default;

} // namespace zel
