/*
 * Defines the virtual destructor, so handlers can be deleted through this base.
 */
#include "visualization/RenderPrepareHandler.h"

namespace zel {

RenderPrepareHandler::~RenderPrepareHandler() = default;

} // namespace zel
