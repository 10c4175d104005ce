#pragma once

#include <cstdint>

namespace zel {

// Mouse queries over the platform's input state, in the current window's
// simulated coordinates. Buttons: 1 left, 2 right, 3 middle, 4 wheel up,
// 5 wheel down; only 0 to 7 exist. The left button stands in for one touch.
class Mouse {
public:
    Mouse() = default;
    virtual ~Mouse() = default;

    static bool isButtonDown(int button);
    // Reports each click (a release after a seen press) once.
    static bool wasButtonClicked(int button);
    // Pumps first, so a release still queued is taken and then dropped.
    static void resetButtons();
    static int getX();
    static int getY();
    // Changes with every press of the button: between two looks that see
    // other counts it went down again, and was let go before if it was held.
    static std::uint32_t getPresses(int button);
    // Where the pointer was at the button's latest press.
    static int getPressX(int button);
    static int getPressY(int button);
    static bool wheelUp();
    static bool wheelDown();

    static int isPressed();
    static int getTouchX(int touch);
    static int getTouchY(int touch);
};

} // namespace zel
