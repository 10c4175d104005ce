#pragma once

#include <string>

#include "level/LevelTile.h"

namespace zel {

class Timer;

// A one-way bridge that fades in and out on a sine wave of its clock: solid
// while the wave is above 0, its alpha the wave clamped to 0..1, passable
// while the wave is at or below 0.
class LevelTileFadingBridge : public LevelTile {
public:
    LevelTileFadingBridge(LevelRaster* raster, const std::string& imageName, int properties, bool multiplePlacements,
                          unsigned flags, float outlineSizeX, float outlineSizeY);
    ~LevelTileFadingBridge() override;

    // With a clock, the alpha follows the wave each time the image is asked for.
    Image* getImage() override;
    bool canCollideWithFigure(GameFigure* figure, bool active) override;
    bool canCollideWithTile(LevelTile* tile, bool active) override;

    virtual void setBlendMode(int mode);
    // Not owned. Without one the bridge answers as at time 0.
    virtual void setTimer(Timer* timer);
    // v = sin(360 (t + phase) / period) amplitude + offset, t in seconds.
    virtual void setWave(float amplitude, float offset, float period, float phase);

    float getWave();

private:
    Timer* timer = nullptr;
    float waveAmplitude = 2.0f;
    float waveOffset = 2.0f;
    float wavePeriod = 1.0f;
    float wavePhase = 0.0f;
    bool noTimerLogged = false;
};

} // namespace zel
