#pragma once

namespace zel {

// A vector as a screen bearing in degrees (0 up, clockwise on a y-down
// screen) and a length.
struct Polar {
    float angle;
    float length;
};

} // namespace zel
