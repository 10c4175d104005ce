#pragma once

#include "online/AdHandler.h"

namespace zel {

// The handler's process-wide state, for tests that set a banner choice or a
// switch up and read back what the static calls left.
struct AdHandlerTestAccess {
    static AdHandler::Shared& state() { return AdHandler::shared; }
};

} // namespace zel

namespace onlinetest {

inline auto& adState()
{
    return zel::AdHandlerTestAccess::state();
}

} // namespace onlinetest
