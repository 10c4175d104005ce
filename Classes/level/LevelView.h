#pragma once

#include "render/ImageMerger.h"

namespace zel {

class LevelObject;
class LevelRaster;

// The camera on a level raster: the level pixel at the centre of the window,
// the object it follows and the limits it keeps to, the fields that are in
// view, and the drawing of those fields layer by layer, 0 to 4. The raster
// owns one and hands its view calls on to it.
class LevelView {
public:
    // The fields in view (fractional, with the margin) and the drawing
    // offset: screen x = level pixel x + offsetX.
    struct VisibleArea {
        float minFieldX;
        float maxFieldX;
        float minFieldY;
        float maxFieldY;
        float offsetX;
        float offsetY;
        float centerFieldX;
        float centerFieldY;
    };

    explicit LevelView(LevelRaster& raster);

    LevelView(const LevelView&) = delete;
    LevelView& operator=(const LevelView&) = delete;

    void setCenter(float x, float y);
    // The first call jumps the view to the object; later ones only change the
    // target. Null stops following.
    void setFollowObject(LevelObject* object, float offsetX, float offsetY);
    void setFollowShift(float x, float y);
    void setFollowAxes(bool x, bool y);
    // The share of the distance to the target covered per update.
    void setFollowFactors(float x, float y);
    // Axis 0 is x, 1 is y; kinds 0 and 1 set the largest target, others the
    // smallest. The smallest wins when the two conflict.
    void setLimit(int axis, int kind, float value, bool enabled);
    void setMargin(int fields);
    // Back to the level's origin; whether the view was set stays as it is.
    void resetCenter();
    float getX() const { return viewX; }
    float getY() const { return viewY; }
    bool isSet() const { return viewSet; }

    // Moves the view towards the followed object.
    void follow();
    // From the current window's size.
    VisibleArea getVisibleArea();
    VisibleArea getVisibleArea(int viewWidth, int viewHeight) const;
    void render(const VisibleArea& area);
    // Said once per view: without a window nothing is stepped or drawn.
    void logNoWindow();

private:
    void drawObject(LevelObject* object, int fieldX, int fieldY, const VisibleArea& area);

    LevelRaster& raster;
    bool viewSet = false;
    float viewX = 0.0f;
    float viewY = 0.0f;
    LevelObject* followObject = nullptr;
    float followOffsetX = 0.0f;
    float followOffsetY = 0.0f;
    float followShiftX = 0.0f;
    float followShiftY = 0.0f;
    float followFactorX = 0.5f;
    float followFactorY = 0.5f;
    bool followX = true;
    bool followY = true;
    int viewMargin = 2;
    float viewMaxX = 0.0f;
    float viewMaxY = 0.0f;
    float viewMinX = 0.0f;
    float viewMinY = 0.0f;
    bool viewMaxXSet = false;
    bool viewMaxYSet = false;
    bool viewMinXSet = false;
    bool viewMinYSet = false;
    bool layersLogged = false;
    bool noWindowLogged = false;
    ImageMerger merger;
};

} // namespace zel
