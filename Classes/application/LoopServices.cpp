/*
 * Empty defaults, so a service overrides just the operations it needs; isFrameHeldBack answers
 * false, which lets runOneFrame go ahead.
 */
#include "application/LoopServices.h"

namespace zel {

LoopServices::~LoopServices() = default;

void LoopServices::createAdvertising()
{
}

void LoopServices::deleteAdvertising()
{
}

bool LoopServices::isFrameHeldBack()
{
    return false;
}

void LoopServices::pauseAdvertising()
{
}

void LoopServices::continueAdvertising()
{
}

void LoopServices::continueSync()
{
}

} // namespace zel
