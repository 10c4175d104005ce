#pragma once

#include <string>

#include "foundation/Random.h"
#include "level/LevelTile.h"
#include "platform/Timer.h"

namespace zel {

// A tile that flashes on and off in a fixed rhythm, shows a random frame at
// every query and hurts every figure touching it while it is on.
class LevelTileLightning : public LevelTile {
public:
    LevelTileLightning(LevelRaster* raster, const std::string& imageName, int properties, bool multiplePlacements,
                       unsigned flags);
    ~LevelTileLightning() override;

    Image* getImage() override;
    void onCollisionWithFigure(GameFigure* figure, bool active) override;

    virtual void reset();
    // Not owned; null goes back to the tile's own clock.
    virtual void setExternalTimer(Timer* timer);
    // Milliseconds on, then off, in every cycle.
    virtual void setTiming(int onMs, int offMs);
    virtual void setBlendMode(int mode);

    bool isOn() const;

private:
    Timer ownTimer;
    Timer* externalTimer = nullptr;
    Random random;
    bool useBlendMode = false;
    int blendMode = 0;
    int period = 2000;
    int onTime = 400;
    bool noFramesLogged = false;
};

} // namespace zel
