/*
 * Advances a figure by one step of simple physics per update: gravity, steering, a possible jump,
 * damping, then the vertical and the horizontal move. The state found at the start picks the
 * steering and damping for the whole update, even when a jump changes the state midway. Blocked
 * moves and the vertical speed that is left decide the state for the next update.
 */
#include "figures/GameFigurePlatformChar.h"

#include <algorithm>

#include "foundation/Math.h"
#include "level/LevelObject.h"
#include "widgets/Controller.h"

namespace zel {

namespace {

constexpr float upThreshold = -0.33f;

float clampSpeed(float speed, float limit)
{
    return std::min(limit, std::max(-limit, speed));
}

} // namespace

GameFigurePlatformChar::GameFigurePlatformChar(LevelRaster* raster) : GameFigure(raster)
{
    levelObject->setCollisionLayer(3);
}

GameFigurePlatformChar::~GameFigurePlatformChar() = default;

void GameFigurePlatformChar::startJump()
{
    if (state != stateAir)
        state = stateAir;
    stateTime = 0.0f;
    // The old vertical speed is replaced, not added to, so a jump during a fall starts as fast as
    // one from the ground.
    speedY = -jumpSpeed;
    takeOffSpeedX = speedX;
    jumpCooldown = jumpPause;
}

void GameFigurePlatformChar::update()
{
    const int startState = state;

    // Gravity acts on the ground too: the 0.15 it adds is either stopped by the floor or, past an
    // edge, exceeds the 0.1 limit below and puts the figure in the air.
    speedY = std::min(maxFallSpeed, speedY + gravity);

    const float h = readController(&Controller::getAxisX);
    const float u = readController(&Controller::getAxisY);
    const bool up = u < upThreshold;

    if (startState == stateGround) {
        const float before = speedX;
        const float size = Math::abs(before);
        if (size < 0.1f)
            speedX += 0.02f * h;
        else if (size < 2.5f)
            speedX += 3.0f * h;
        else
            speedX += h;
        // The figure stops before it turns.
        if ((before > 0.0f && speedX < 0.0f) || (before < 0.0f && speedX > 0.0f))
            speedX = 0.0f;
        else
            speedX = clampSpeed(speedX, maxSpeedX);
    } else if (startState == stateAir) {
        const bool against = (h < 0.0f && takeOffSpeedX > 0.0f) || (h > 0.0f && takeOffSpeedX < 0.0f);
        speedX += 2.0f * h * (against ? 0.05f : 0.12f);
        speedX = clampSpeed(speedX, maxSpeedX);
    } else {
        speedX = clampSpeed(speedX, maxSpeedX);
    }

    // startJump sets 30 and the count drops before the check, so an air jump is possible 30
    // updates after the last jump.
    if (jumpCooldown > 0)
        --jumpCooldown;

    if (startState == stateGround) {
        // A jump from the ground does not wait for the pause.
        if (up)
            startJump();
        // With the axis held at 1 the clamp gives 4.0 and this leaves 3.6, the steady walking
        // speed.
        speedX *= 0.9f;
    } else {
        speedX *= 0.985f;
        if (up && jumpCooldown <= 0)
            startJump();
    }

    if (moveStep(0.0f, speedY)) {
        if (speedY < 0.0f) {
            speedY *= 0.25f;
        } else {
            if (state != stateGround)
                stateTime = 0.0f;
            state = stateGround;
            speedY = 0.0f;
        }
    }
    if (moveStep(speedX, 0.0f))
        speedX *= 0.25f;

    if (state == stateAir) {
        stateTime += 1.0f;
    } else if (Math::abs(speedY) > 0.1f) {
        stateTime = 0.0f;
        state = stateAir;
        takeOffSpeedX = speedX;
        stateTime += 1.0f;
    } else if (state == stateGround) {
        stateTime += Math::abs(speedX);
    }

    updateCollisionInfo(false);
}

float GameFigurePlatformChar::getSpeedX()
{
    return speedX;
}

float GameFigurePlatformChar::getSpeedY()
{
    return speedY;
}

} // namespace zel
