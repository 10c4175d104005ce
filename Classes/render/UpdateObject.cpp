#include "render/UpdateObject.h"

namespace zel {

UpdateObject::~UpdateObject() = default;

} // namespace zel
