#pragma once

#include "foundation/String.h"
#include "level/LevelObjectOwner.h"

namespace zel {

class Image;
class LevelObject;
class LevelRaster;

// A free element of a level with a look and a place: a single-placement body
// on the raster and an image of its own, which the raster draws at the body's
// position, turned by the body's user float. It moves only when told to; its
// collision reports do nothing and it accepts every contact, so it is the
// base for elements that react.
class LevelMovable : public LevelObjectOwner {
public:
    LevelMovable(LevelRaster* raster, const String& imageName, int typeMask);
    ~LevelMovable() override;

    LevelMovable(const LevelMovable&) = delete;
    LevelMovable& operator=(const LevelMovable&) = delete;

    virtual Image* getImage();
    virtual void refresh();
    virtual void setPosition(float x, float y);
    virtual void setPositionAtField(int fieldX, int fieldY, float dx, float dy);
    virtual int getTypeMask();
    void onCollisionWithFigure(GameFigure* other, bool initiator) override;
    void onCollisionWithTile(LevelTile* other, bool initiator) override;
    void onCollisionWithMovable(LevelMovable* other, bool initiator) override;
    bool canCollideWithFigure(GameFigure* other, bool initiator) override;
    bool canCollideWithTile(LevelTile* other, bool initiator) override;
    bool canCollideWithMovable(LevelMovable* other, bool initiator) override;
    virtual void setBodyTuningA(float value);
    virtual void setBodyTuningB(float value);
    virtual void setBodyTuningC(float value);

    void setZLayer(int layer);

protected:
    LevelRaster* raster;
    LevelObject* levelObject = nullptr;
    Image* image = nullptr;
    String imageName;
};

} // namespace zel
