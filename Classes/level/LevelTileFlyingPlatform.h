#pragma once

#include <string>
#include <vector>

#include "level/LevelTile.h"

namespace zel {

// A tile that moves by itself and carries the figures standing on it: at a
// constant velocity, easing round at horizontal and vertical limits, or
// following another tile at an offset. Figures whose contact counts become
// passengers; each update carries them along, pulls them to the carry
// height and lets them go at its edges. Figures below jump through it. The
// game calls update once per frame.
class LevelTileFlyingPlatform : public LevelTile {
public:
    LevelTileFlyingPlatform(LevelRaster* raster, const std::string& imageName, int properties,
                            bool multiplePlacements, unsigned flags, float outlineSizeX, float outlineSizeY);
    ~LevelTileFlyingPlatform() override;

    // The boarding rule.
    void onCollisionWithFigure(GameFigure* figure, bool active) override;
    void onCollisionWithTile(LevelTile* tile, bool active) override;
    void onCollisionWithMovable(LevelMovable* movable, bool active) override;
    // Only figures moving down at least as fast as the platform.
    bool canCollideWithFigure(GameFigure* figure, bool active) override;
    bool canCollideWithTile(LevelTile* tile, bool active) override;
    bool canCollideWithMovable(LevelMovable* movable, bool active) override;

    virtual void update();
    virtual void setHorizontalLimits(float minX, float maxX);
    virtual void setVerticalLimits(float minY, float maxY);
    // Pixels per update; the length becomes the cruising speed.
    virtual void setVelocity(float vx, float vy);
    // Null ends following.
    virtual void followTile(LevelTile* leader, float dx, float dy);
    // The passengers' height from the platform (negative above).
    virtual void setCarryOffset(float offset);
    virtual void setCarryTolerance(float tolerance);
    // Passengers are marked with the platform's level object in their user
    // data and stay aboard only while the mark holds.
    virtual void setSticky(bool sticky);

    float getVelocityX() const { return velocityX; }
    float getVelocityY() const { return velocityY; }
    float getSpeed() const { return speed; }
    float getDirectionX() const { return directionX; }
    float getDirectionY() const { return directionY; }
    const std::vector<GameFigure*>& getPassengers() const { return passengers; }

private:
    bool outsideTolerance(float dy) const;
    void moveStep(GameFigure* passenger, float x, float y);
    // Returns whether the passenger goes.
    bool carry(GameFigure* passenger, float platformX, float platformY);
    std::intptr_t mark() const;

    bool hasHorizontalLimits = false;
    bool hasVerticalLimits = false;
    float minX = 0.0f;
    float maxX = 0.0f;
    float minY = 0.0f;
    float maxY = 0.0f;
    float speed = 1.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    LevelTile* leader = nullptr;
    float leaderOffsetX = 0.0f;
    float leaderOffsetY = 0.0f;
    float directionX = 0.0f;
    float directionY = 0.0f;
    bool hasCarryOffset = false;
    float carryOffset = 0.0f;
    bool hasCarryTolerance = false;
    float carryTolerance = 0.0f;
    bool sticky = false;
    std::vector<GameFigure*> passengers;
};

} // namespace zel
