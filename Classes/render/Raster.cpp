/*
 * Computes a scale and a centring offset per axis once, in setup, and converts coordinates with
 * them afterwards. Positions use scale and offset, while widths and heights use the scale alone.
 * The from-screen methods reverse the to-screen ones.
 */
#include "render/Raster.h"

#include <algorithm>
#include <cmath>

namespace zel {

namespace {

// An axis that scales to nothing (whole-number scaling of a screen smaller
// than the layout) has no way back: every screen value maps to layout 0
// instead of dividing by zero.
float unscale(float value, float scale)
{
    return scale != 0.0f ? value / scale : 0.0f;
}

} // namespace

Raster::Raster()
{
    setup(1.0f, 1.0f, 1.0f, 1.0f, 0);
}

Raster::Raster(float layoutWidth, float layoutHeight, float screenWidth, float screenHeight, int flags)
{
    setup(layoutWidth, layoutHeight, screenWidth, screenHeight, flags);
}

Raster::~Raster() = default;

void Raster::setup(float layoutWidth, float layoutHeight, float screenWidth, float screenHeight, int rasterFlags)
{
    flags = rasterFlags;
    // Both layout sizes must be non-zero, since they are divisors.
    scaleX = screenWidth / layoutWidth;
    scaleY = screenHeight / layoutHeight;
    // Rounds down, so 2.7 becomes 2 and 0.8 becomes 0. Doing this before the aspect step keeps the
    // shared scale a whole number too.
    if (flags & RASTER_SCALE_IN_INTEGERS) {
        scaleX = std::floor(scaleX);
        scaleY = std::floor(scaleY);
    }
    if (flags & RASTER_KEEP_ASPECT_RATIO) {
        // A 320 x 480 layout on a 640 x 1136 screen has scales 2 and about 2.37. Fitting takes 2
        // and leaves 88 pixels free above and below; oversize takes 2.37 and gives a negative x
        // offset, cutting both sides equally.
        const float scale = (flags & RASTER_OVERSIZE) ? std::max(scaleX, scaleY) : std::min(scaleX, scaleY);
        scaleX = scale;
        scaleY = scale;
    }
    offsetX = (screenWidth - layoutWidth * scaleX) * 0.5f;
    offsetY = (screenHeight - layoutHeight * scaleY) * 0.5f;
}

float Raster::toScreenX(float value) const
{
    return value * scaleX + offsetX;
}

float Raster::toScreenY(float value) const
{
    return value * scaleY + offsetY;
}

float Raster::toScreenWidth(float value) const
{
    return value * scaleX;
}

float Raster::toScreenHeight(float value) const
{
    return value * scaleY;
}

// The offset was added last on the way to the screen, so it comes off before the division.
float Raster::fromScreenX(float value) const
{
    return unscale(value - offsetX, scaleX);
}

float Raster::fromScreenY(float value) const
{
    return unscale(value - offsetY, scaleY);
}

float Raster::fromScreenWidth(float value) const
{
    return unscale(value, scaleX);
}

float Raster::fromScreenHeight(float value) const
{
    return unscale(value, scaleY);
}

} // namespace zel
