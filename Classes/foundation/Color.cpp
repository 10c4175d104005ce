/*
 * Clamps, compares and scales colours one channel at a time. Values inside 0..1 pass
 * clampChannel() unchanged, while 1.5 becomes 1 and -0.2 becomes 0.
 */
#include "foundation/Color.h"

namespace zel {
namespace {

void clampChannel(float& value)
{
    if (value > 1.0f) {
        value = 1.0f;
    } else if (value < 0.0f) {
        value = 0.0f;
    }
}

} // namespace

void Color::clamp()
{
    clampChannel(r);
    clampChannel(g);
    clampChannel(b);
    clampChannel(a);
}

bool Color::operator==(const Color& other) const
{
    return r == other.r && g == other.g && b == other.b && a == other.a;
}

Color operator*(float s, const Color& c)
{
    return Color(s * c.r, s * c.g, s * c.b, s * c.a);
}

} // namespace zel
