#pragma once

namespace zel {

// Maps the coordinates of a layout (a design of a given size) to screen pixels
// with one scale and one offset per axis, fixed at construction.
class Raster {
public:
    enum Flags {
        RASTER_KEEP_ASPECT_RATIO = 1,
        RASTER_SCALE_IN_INTEGERS = 2,
        // Only with RASTER_KEEP_ASPECT_RATIO: cover the screen instead of fitting.
        RASTER_OVERSIZE = 4,
    };

    Raster();
    Raster(float layoutWidth, float layoutHeight, float screenWidth, float screenHeight, int flags);
    virtual ~Raster();

    float toScreenX(float value) const;
    float toScreenY(float value) const;
    float toScreenWidth(float value) const;
    float toScreenHeight(float value) const;
    float fromScreenX(float value) const;
    float fromScreenY(float value) const;
    float fromScreenWidth(float value) const;
    float fromScreenHeight(float value) const;

    float getScaleX() const { return scaleX; }
    float getScaleY() const { return scaleY; }
    float getOffsetX() const { return offsetX; }
    float getOffsetY() const { return offsetY; }
    int getFlags() const { return flags; }

private:
    void setup(float layoutWidth, float layoutHeight, float screenWidth, float screenHeight, int flags);

    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int flags = 0;
};

} // namespace zel
