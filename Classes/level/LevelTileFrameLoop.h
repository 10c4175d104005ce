#pragma once

#include <string>
#include <vector>

#include "level/LevelTile.h"
#include "platform/Timer.h"

namespace zel {

// A tile whose image plays its frames in a loop on a clock. Figures on its
// trigger list that touch it start a short vanishing, after which the tile
// takes itself off the raster; or, when hurting, every figure touching it
// (optionally only in some frames) loses health and is knocked away, and the
// outline follows the frame shown.
class LevelTileFrameLoop : public LevelTile {
public:
    LevelTileFrameLoop(LevelRaster* raster, const std::string& imageName, int properties, bool multiplePlacements,
                       unsigned flags, float outlineSizeX, float outlineSizeY);
    ~LevelTileFrameLoop() override;

    // Advances the animation (and the vanishing) by the clock.
    Image* getImage() override;
    // The current frame's outline, while hurting.
    CollisionInfo* getCollisionInfo() override;
    void onCollisionWithFigure(GameFigure* figure, bool active) override;
    void onCollisionWithMovable(LevelMovable* movable, bool active) override;

    virtual void reset();
    // Not owned; null goes back to the tile's own clock.
    virtual void setExternalTimer(Timer* timer);
    virtual void addTriggerFigure(GameFigure* figure);
    // A hook for kinds: a listed figure has just triggered the tile.
    virtual void onTriggered(GameFigure* figure, bool active);
    virtual void setFrameRate(float framesPerMillisecond);
    virtual float getFrameRate();
    virtual void setHurting(bool on, float pushSpeedY);
    // Hurting only while frames first to last (both included) show.
    virtual void setHurtingInFrames(bool on, int firstFrame, int lastFrame, float pushSpeedY);

    int getCurrentFrame() const { return currentFrame; }
    float getScale() const { return scale; }

private:
    std::uint32_t clockMilliseconds() const;

    Timer ownTimer;
    Timer* externalTimer = nullptr;
    bool triggered = false;
    float scale = 1.0f;
    std::uint32_t triggerStart = 0;
    std::vector<GameFigure*> triggerFigures;
    float frameRate = 0.04f;
    bool hurting = false;
    int hurtFirstFrame = 0;
    int hurtLastFrame = 0;
    float pushSpeedY = 0.0f;
    bool hurtOnlyInFrames = false;
    int currentFrame = 0;
    bool noFramesLogged = false;
};

} // namespace zel
