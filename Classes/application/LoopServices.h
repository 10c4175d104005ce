#pragma once

namespace zel {

// The online services that the main loop drives at start-up, pause, continue
// and shutdown: advertising and synchronisation. They register one of these;
// every operation does nothing unless overridden.
class LoopServices {
public:
    LoopServices() = default;
    LoopServices(const LoopServices&) = delete;
    LoopServices& operator=(const LoopServices&) = delete;
    virtual ~LoopServices();

    virtual void createAdvertising();
    virtual void deleteAdvertising();
    // Either advertising flag that holds back a single frame.
    virtual bool isFrameHeldBack();
    // Restores the remembered banner, then pauses advertising.
    virtual void pauseAdvertising();
    // Continues advertising, shows the banner again and reconnects.
    virtual void continueAdvertising();
    // Records the start and synchronises at once.
    virtual void continueSync();
};

} // namespace zel
