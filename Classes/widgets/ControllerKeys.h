#pragma once

namespace zel {

// The keyboard layout that the action-game controllers share, over SDL 1.2
// key symbols: Y or Z button A (both, for QWERTY and QWERTZ), X, left Shift
// or Space button B, C button C, V button D, the arrows the two axes.
class ControllerKeys {
public:
    static bool buttonA();
    static bool buttonB();
    static bool buttonC();
    static bool buttonD();
    // -1, 0 or 1; opposite keys held together cancel.
    static float axisX();
    static float axisY();
};

} // namespace zel
