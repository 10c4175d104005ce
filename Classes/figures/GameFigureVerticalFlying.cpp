#include "figures/GameFigureVerticalFlying.h"

#include "level/LevelObject.h"
#include "widgets/Controller.h"

namespace zel {

GameFigureVerticalFlying::GameFigureVerticalFlying(LevelRaster* raster) : GameFigure(raster)
{
    levelObject->setCollisionLayer(3);
    levelObject->setZLayer(2);
}

GameFigureVerticalFlying::~GameFigureVerticalFlying() = default;

void GameFigureVerticalFlying::update()
{
    speedY -= riseAcceleration;
    if (speedY < topRisingSpeed)
        speedY = topRisingSpeed;

    const float steering = readController(&Controller::getAxisX);
    readController(&Controller::getAxisY);
    // The two damping factors one after the other, as the figure was tuned.
    speedX = speedX * 0.985f * 0.9f + steering * steeringGain;

    // The band looks at the position before this update's movement.
    const float x = levelObject->getLocation().globalPixelPositionX;
    if (x < leftLimit && speedX < 0.0f)
        speedX = 0.0f;
    if (x > rightLimit && speedX > 0.0f)
        speedX = 0.0f;

    if (moveStep(0.0f, speedY))
        speedY *= blockFactor;
    if (moveStep(speedX, 0.0f))
        speedX *= blockFactor;
    updateCollisionInfo(false);
}

float GameFigureVerticalFlying::getSpeedX()
{
    return speedX;
}

float GameFigureVerticalFlying::getSpeedY()
{
    return speedY;
}

} // namespace zel
