#pragma once

#include "level/GameFigure.h"

namespace zel {

// A figure that rises by itself up to a top speed and is steered sideways
// with inertia, within a horizontal band of the raster. A step blocked by
// something solid slows it on that axis.
class GameFigureVerticalFlying : public GameFigure {
public:
    static constexpr float riseAcceleration = 0.15f;
    static constexpr float topRisingSpeed = -5.5f;
    static constexpr float steeringGain = 0.6f;
    static constexpr float leftLimit = -100.0f;
    static constexpr float rightLimit = 145.0f;
    static constexpr float blockFactor = 0.75f;

    explicit GameFigureVerticalFlying(LevelRaster* raster);
    ~GameFigureVerticalFlying() override;

    void update() override;
    float getSpeedX() override;
    float getSpeedY() override;

private:
    float speedX = 0.0f;
    float speedY = 0.0f;
};

} // namespace zel
