#pragma once

#include "application/LoopServices.h"

namespace zel {

class AdHandler;

// The engine's online services as the main loop drives them: the program
// installs one with ZelLoop::setServices. It owns the advertising handler
// from the loop's start-up to its shutdown.
class OnlineServices : public LoopServices {
public:
    OnlineServices() = default;
    ~OnlineServices() override;

    void createAdvertising() override;
    void deleteAdvertising() override;
    bool isFrameHeldBack() override;
    void pauseAdvertising() override;
    void continueAdvertising() override;
    void continueSync() override;

private:
    AdHandler* advertising = nullptr;
};

} // namespace zel
