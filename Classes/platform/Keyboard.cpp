/*
 * Answers key queries from two sources: SDL's own table for keys held now, and Platform's fields
 * for presses and the last key, which reading clears.
 */
#include "platform/Keyboard.h"

#include <cstring>

#include <SDL.h>

#include "platform/Platform.h"

namespace zel {

namespace {

bool isKeyCode(int key)
{
    // A negative key wraps to a huge unsigned value, so -1 fails this one comparison too.
    return static_cast<unsigned>(key) < static_cast<unsigned>(Platform::KeyCount);
}

} // namespace

bool Keyboard::isKeyDown(int key)
{
    if (!isKeyCode(key))
        return false;
    Platform::get();
    int count = 0;
    const Uint8* state = SDL_GetKeyState(&count);
    // SDL's table has its own length, so the key is checked against that as well.
    return state != nullptr && key < count && state[key] != 0;
}

bool Keyboard::wasKeyPressed(int key)
{
    Platform* platform = Platform::get();
    platform->handleEvents(false);
    if (!isKeyCode(key))
        return false;
    if (!platform->keyDown[key])
        return false;
    platform->keyDown[key] = 0;
    return true;
}

Keyboard::KeyEvent Keyboard::getLastKey()
{
    Platform* platform = Platform::get();
    platform->handleEvents(false);
    KeyEvent event;
    event.key = platform->lastKey;
    event.unicode = platform->lastCharacter;
    // For 0x20AC this keeps 0xAC, while printable stays false as 8364 exceeds 255.
    event.character = static_cast<std::uint8_t>(platform->lastCharacter & 0xFF);
    event.printable = platform->lastCharacter >= 32 && platform->lastCharacter <= 255;
    platform->lastKey = 0;
    platform->lastCharacter = 0;
    return event;
}

void Keyboard::reset()
{
    // Without a pump, events still queued in SDL outlive the reset.
    Platform* platform = Platform::get();
    std::memset(platform->keyDown, 0, sizeof platform->keyDown);
    platform->lastKey = 0;
    platform->lastCharacter = 0;
}

} // namespace zel
