#pragma once

#include <cstdint>

namespace zel {

// Keyboard queries over the platform's input state and SDL's key state.
// Key codes are SDL 1.2 key symbols, 0 to 322; others are never down.
class Keyboard {
public:
    struct KeyEvent {
        std::int32_t key = 0;
        std::uint8_t character = 0; // low byte of unicode
        std::uint16_t unicode = 0;
        bool printable = false;     // unicode from 32 to 255
    };

    Keyboard() = default;
    virtual ~Keyboard() = default;

    // The present state as SDL last saw it; does not pump.
    static bool isKeyDown(int key);
    // Pumps; reports each press once.
    static bool wasKeyPressed(int key);
    // Pumps; hands out the last key with its character and forgets it.
    static KeyEvent getLastKey();
    static void reset();
};

} // namespace zel
