#pragma once

#include "loop/LoopServices.h"

namespace zel {

// The engine's online services as the main loop drives them: the program
// installs one with ZelLoop::setServices.
class OnlineServices : public LoopServices {
public:
    OnlineServices() = default;
    ~OnlineServices() override;

    void continueSync() override;
};

} // namespace zel
