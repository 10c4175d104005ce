#pragma once

#include <string>
#include <vector>

#include "level/LevelTile.h"

namespace zel {

class LevelParticles;
class Timer;

// A tile that breaks when one of its breaker figures touches it: its level
// object takes other property bits and a broken image (or none), and its
// debris bursts fly off, in the breaker's direction for breakers that need
// a state. Breaking may wait a number of updates after the first touch. The
// tile can also be a one-way platform that figures pass from below.
class LevelTileBreakable : public LevelTile {
public:
    LevelTileBreakable(LevelRaster* raster, const std::string& imageName, int properties, bool multiplePlacements,
                       unsigned flags, float outlineSizeX, float outlineSizeY);
    ~LevelTileBreakable() override;

    Image* getImage() override;
    void onCollisionWithFigure(GameFigure* figure, bool active) override;
    bool canCollideWithFigure(GameFigure* figure, bool active) override;

    // An empty name breaks to nothing.
    virtual void setBrokenImage(const std::string& imageName, int properties);
    // A debris burst of count particles that starts at the tile plus the offset.
    virtual void addParticles(const std::string& imageName, float offsetX, float offsetY, int count);
    // Once per frame, by the game.
    virtual void update();
    // An index outside the breaker list breaks without a breaker.
    virtual void breakTile(int breakerIndex);
    // For bursts added from now on; not owned.
    virtual void setTimer(Timer* timer);
    virtual void addBreaker(GameFigure* figure);
    // Directional: only a figure running into the tile horizontally counts.
    virtual void addBreaker(GameFigure* figure, int state, bool directional);
    virtual void makeOneWay();
    // Updates between the first counting touch and the break, truncated.
    virtual void setBreakDelay(float steps);

    Image* getBrokenImage() const { return hasBrokenImage ? brokenImage : nullptr; }
    bool isBroken() const { return broken; }
    int getBreakCountdown() const { return breakCountdown; }
    const std::vector<LevelParticles*>& getParticleSets() const { return particleSets; }

private:
    bool counts(std::size_t entry, GameFigure* figure) const;

    Timer* timer = nullptr;
    bool broken = false;
    bool hasBrokenImage = false;
    String brokenImageName;
    Image* brokenImage = nullptr;
    int brokenProperties = 0;
    std::vector<LevelParticles*> particleSets;
    std::vector<GameFigure*> breakers;
    std::vector<bool> breakerNeedsState;
    std::vector<int> breakerState;
    std::vector<bool> breakerDirectional;
    bool oneWay = false;
    int breakCountdown = 0;
    int breakDelay = 0;
};

} // namespace zel
