#pragma once

#include "level/GameFigure.h"

namespace zel {

// The character of a classic platform game: walks as the horizontal axis
// says, jumps when the vertical axis points up (in the air again once the
// jump pause has passed), falls under a light gravity and stops against solid
// objects. Pure movement: the game's rules come from the tiles it meets.
class GameFigurePlatformChar : public GameFigure {
public:
    static constexpr int stateGround = 1;
    static constexpr int stateAir = 17;
    static constexpr float gravity = 0.15f;
    static constexpr float maxFallSpeed = 5.5f;
    static constexpr float maxSpeedX = 4.0f;
    static constexpr float jumpSpeed = 6.0f;
    static constexpr int jumpPause = 30;

    explicit GameFigurePlatformChar(LevelRaster* raster);
    ~GameFigurePlatformChar() override;

    void update() override;
    float getSpeedX() override;
    float getSpeedY() override;

private:
    void startJump();

    float speedX = 0.0f;
    float speedY = 0.0f;
    float takeOffSpeedX = 0.0f;
    int jumpCooldown = 0;
};

} // namespace zel
