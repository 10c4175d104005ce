#pragma once

#include <cstring>

#include <SDL/SDL.h>

#include "platform/Platform.h"
#include "platform/XvfbFixture.h"

namespace platformtest {

// Puts SDL 1.2 events on the queue as the X server would, for the next pump.
inline void pushKey(bool down, int key, int unicode)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = static_cast<SDLKey>(key);
    event.key.keysym.unicode = static_cast<Uint16>(unicode);
    SDL_PushEvent(&event);
}

inline void pushButton(bool down, int sdlButton)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.button = static_cast<Uint8>(sdlButton);
    SDL_PushEvent(&event);
}

inline void pushMotion(int x, int y)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_MOUSEMOTION;
    event.motion.x = static_cast<Uint16>(x);
    event.motion.y = static_cast<Uint16>(y);
    SDL_PushEvent(&event);
}

inline void pushQuit()
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

// A fresh SDL start for each test, shut down again after it.
class PlatformTestBase : public XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        platform = zel::Platform::get();
        // Whatever the server queued at start-up is not part of the test.
        platform->handleEvents(false);
    }
    void TearDown() override { zel::Platform::destroy(); }

    zel::Platform* platform = nullptr;
};

} // namespace platformtest
