#pragma once

namespace zel {

// Four float channels lying next to each other in the order r, g, b, a, so
// &r can be handed to the graphics library as an RGBA array. 0..1 is only a
// convention: clamp() is the one operation that enforces it.
class Color {
public:
    constexpr Color(float red, float green, float blue, float alpha)
        : r(red), g(green), b(blue), a(alpha)
    {
    }

    // NaN channels compare neither greater nor less, so they stay NaN.
    void clamp();

    // Exact per channel: -0 equals 0, and a colour holding NaN is not equal to itself.
    bool operator==(const Color& other) const;

    float r;
    float g;
    float b;
    float a;
};

// Scales alpha as well and does not clamp.
Color operator*(float s, const Color& c);

// Constant-initialised and with internal linkage, so every file has its own
// copies before any initialiser of another file can read them.
constexpr Color WHITE(1.0f, 1.0f, 1.0f, 1.0f);
// Transparent black: the only constant with alpha 0.
constexpr Color CLEAR(0.0f, 0.0f, 0.0f, 0.0f);
constexpr Color RED(1.0f, 0.0f, 0.0f, 1.0f);
constexpr Color GREEN(0.0f, 1.0f, 0.0f, 1.0f);
constexpr Color BLUE(0.0f, 0.0f, 1.0f, 1.0f);
constexpr Color CYAN(0.0f, 1.0f, 1.0f, 1.0f);
constexpr Color MAGENTA(1.0f, 0.0f, 1.0f, 1.0f);
constexpr Color YELLOW(1.0f, 1.0f, 0.0f, 1.0f);

} // namespace zel
