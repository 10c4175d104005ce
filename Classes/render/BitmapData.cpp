#include "render/BitmapData.h"

namespace zel {

BitmapData::~BitmapData() = default;

} // namespace zel
