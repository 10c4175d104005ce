#include "loop/UpdateObject.h"

namespace zel {

UpdateObject::~UpdateObject() = default;

} // namespace zel
