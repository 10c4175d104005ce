#include "online/SyncTarget.h"

namespace zel {

namespace {

SyncTarget* installed = nullptr;

} // namespace

// A target that goes away takes itself out, so the commands never reach a
// deleted service.
SyncTarget::~SyncTarget()
{
    if (installed == this)
        installed = nullptr;
}

void SyncTarget::setTarget(SyncTarget* target)
{
    installed = target;
}

SyncTarget* SyncTarget::getTarget()
{
    return installed;
}

} // namespace zel
