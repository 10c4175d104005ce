#include "foundation/Rotation.h"

namespace zel {

Rotation::~Rotation() = default;

} // namespace zel
