#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "level/GameFigure.h"
#include "platform/Timer.h"

namespace zel {

class Sound;

// The figure of a side-scrolling runner: it speeds up by itself towards
// growing x, jumps when the vertical axis points up, flies with a jetpack
// while it has fuel, glides when up is held while falling, bounces off
// springs, collects coins and fuel, defeats figures by coming down on them
// and is defeated by figures coming down on it and by deadly walls. It plays
// its own sounds and queues the points of each scoring event for the game
// screen. It reads the best score and the sound switch from the preferences
// and never writes them.
class GameFigureHorizontalRunner : public GameFigure {
public:
    enum State {
        stateNew = 0,
        stateRunning = 1,
        stateAirborne = 17,
        stateSprung = 25,
        stateJetpack = 73,
    };

    // Property bits of touched objects and tiles.
    static constexpr int propertyCollectable = 0x4;
    static constexpr int propertyDeadlyWall = 0x10;
    static constexpr int propertyFuel = 0x1000;
    static constexpr int propertySpring = 0x2000;
    static constexpr int propertyGrowingValue = 0x4000;

    enum SoundIndex {
        soundCoin,
        soundJump,
        soundFalling,
        soundHit,
        soundJetpack,
        soundSpring,
        soundHardHit,
        soundKillerHit,
        soundCrowd,
        soundCount,
    };
    static const char* const soundNames[soundCount];

    explicit GameFigureHorizontalRunner(LevelRaster* raster);
    ~GameFigureHorizontalRunner() override;

    void update() override;
    void reset() override;
    float getSpeedX() override;
    float getSpeedY() override;
    // The vertical input read in the last update.
    float getExtraValue7() override;
    void onCollisionWithFigure(GameFigure* other, bool active) override;
    void onCollisionWithTile(LevelTile* tile, bool active) override;

    virtual float getFuel();
    // Queued only for the player, and only for points above 0.
    virtual void addScoreEvent(int points);
    // The oldest queued points; 0 when none are queued.
    virtual int takeScoreEvent();
    virtual int getScoreEventCount();
    virtual void clearScoreEvents();
    virtual void setHurtByWalls(bool hurt);

    // The top-right corner where the game screen keeps its pause button:
    // input there is not taken as a jump.
    static bool inPauseCorner(float pointerX, float pointerY, int windowWidth);

private:
    void play(int index);
    void playHitSound(int newScore);
    // Adds to the score and queues the points.
    void gain(int points);
    // The figure come down on falls; the other scores if it is the player.
    void defeat(GameFigure* loser, GameFigure* winner);
    void thrust(bool up);
    void moveWithCollisions();

    float speedX = 0.0f;
    float speedY = 0.0f;
    float lastInputY = 0.0f;
    float takeOffSpeedX = 0.0f;
    bool jumpLatch = false;
    float maxSpeedX = 6.0f;
    float jumpSpeed = 11.0f;
    float gravity = 1.0f;
    float runDirection = 1.0f;
    float fuel = 0.0f;
    std::deque<int> scoreEvents;
    std::vector<Sound*> sounds;
    bool soundOn = false;
    bool crowdCheered = false;
    int bestScore = 0;
    Timer clock;
    // Signed and wide, so marking "a second ago" early in a run cannot wrap.
    std::int64_t lastJetpackSound = 0;
    bool hurtByWalls = true;
};

} // namespace zel
