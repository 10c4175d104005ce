/*
 * Moves a runner that speeds up by itself in its run direction and is steered by a single input,
 * up. Each update reads that input, applies gravity and drive according to the state, handles
 * take-off and thrust, moves the body one axis at a time and then advances the state's time.
 * Contacts are reported during the moves and may change speed, state, fuel and score in
 * mid-update, so the later steps read those fields afresh. Points go into the score and, for the
 * player, also into a queue that takeScoreEvent empties in order.
 */
#include "figures/GameFigureHorizontalRunner.h"

#include <algorithm>

#include "foundation/Math.h"
#include "level/LevelObject.h"
#include "level/LevelTile.h"
#include "platform/Preferences.h"
#include "platform/Sound.h"
#include "platform/SoundHandler.h"
#include "platform/Window.h"
#include "widgets/Controller.h"

namespace zel {

namespace {

// Up is negative, for the input as for speeds and positions. An axis value of exactly -0.33 does
// not count as up.
constexpr float upThreshold = -0.33f;
constexpr float pauseCornerSize = 80.0f;
constexpr float worldCeiling = -670.0f;
// A runner lower than the figure it touches by more than this was come down on.
constexpr float stompHeight = 10.0f;
constexpr int jetpackSoundInterval = 800;
constexpr int growingValueLimit = 499;
constexpr int growingValueStep = 50;
constexpr float springSpeed = -17.0f;
constexpr float emptyTankBelow = 18.0f;
constexpr int crowdScoreAbove = 100;

} // namespace

const char* const GameFigureHorizontalRunner::soundNames[soundCount] = {
    "Sounds/coin.wav",   "Sounds/jump1.wav",  "Sounds/falling.wav",   "Sounds/hit.wav",        "Sounds/jetpack.wav",
    "Sounds/spring.wav", "Sounds/hardhit.wav", "Sounds/killerhit.wav", "Sounds/crowdcheers.wav",
};

GameFigureHorizontalRunner::GameFigureHorizontalRunner(LevelRaster* raster) : GameFigure(raster)
{
    levelObject->setCollisionLayer(1);
    GameFigureHorizontalRunner::reset();
    // Filled in the order of soundNames, so an index into one fits the other. A null sound keeps
    // its place, and play skips it.
    for (const char* name : soundNames)
        sounds.push_back(SoundHandler::getSound(name));
}

GameFigureHorizontalRunner::~GameFigureHorizontalRunner() = default;

// In a window 800 wide the corner is x above 720 and y below 80, the limits themselves excluded.
bool GameFigureHorizontalRunner::inPauseCorner(float pointerX, float pointerY, int windowWidth)
{
    return pointerX > static_cast<float>(windowWidth) - pauseCornerSize && pointerY < pauseCornerSize;
}

void GameFigureHorizontalRunner::reset()
{
    GameFigure::reset();
    speedX = 0.0f;
    speedY = 0.0f;
    takeOffSpeedX = 0.0f;
    jumpLatch = false;
    fuel = 0.0f;
    clock.reset();
    clock.resume();
    // Counts as a sound just played, so thrust in the first 800 milliseconds is silent unless a
    // jetpack frame without up comes first.
    lastJetpackSound = clock.getMilliseconds();
    crowdCheered = false;
    // The best score and the sound option are fetched at reset, so a change to the preferences
    // during a run has no effect here until the next one.
    bestScore = Preferences::get("bestScore", "").toInt();
    soundOn = Preferences::get("optionsSound", "").toInt() != 0;
}

void GameFigureHorizontalRunner::update()
{
    float u = 0.0f;
    lastInputY = 0.0f;
    if (controller != nullptr) {
        u = controller->getAxisY();
        // Stored before the pause corner can zero u, so getExtraValue7 and the jetpack's state
        // time get the raw axis.
        lastInputY = u;
        const float pointerX = controller->getPointerX();
        const float pointerY = controller->getPointerY();
        // The corner is the window's: without one there is nothing to press.
        const Window* window = Window::getCurrent();
        if (window != nullptr && inPauseCorner(pointerX, pointerY, window->getWidth()))
            u = 0.0f;
    }
    const bool up = u < upThreshold;
    const float d = runDirection;
    const float g = gravity;

    // Happens before the switches, so a new runner is driven and can jump in its very first
    // update.
    if (state == stateNew) {
        state = stateRunning;
        stateTime = 0.0f;
    }

    switch (state) {
    case stateRunning:
    case stateAirborne:
        if (up) {
            // Holding up weakens gravity, most of all in the fall: with g = 1, a rise loses 0.7 a
            // frame and a fall gains 0.35, against 2 without up.
            speedY += speedY < 0.0f ? 0.7f * g : 0.35f * g;
        } else {
            speedY += 2.0f * g;
            // Up has to be let go before the next plain jump, so holding it through a landing does
            // not jump again.
            jumpLatch = false;
        }
        // Limits the fall alone; upward speeds are negative and pass unchanged.
        speedY = std::min(speedY, 12.5f);
        break;
    case stateJetpack:
        speedY += speedY < 0.0f ? 2.0f * g : g;
        speedY = std::min(speedY, 6.0f);
        break;
    case stateSprung:
        // From -17 the rise ends after 43 frames with up held and no fuel, and after 29 without
        // up. Past the top, up cuts the growth of the fall to 0.01 a frame.
        if (speedY < 0.0f)
            speedY += up ? 0.4f : 0.6f;
        else
            speedY += up ? 0.01f : 0.6f;
        speedY = std::min(speedY, up ? 3.0f : 6.0f);
        break;
    case stateDefeated:
        speedY = std::min(speedY + 0.8f, 9.0f);
        break;
    default:
        speedY = std::min(speedY, 12.5f);
        break;
    }

    switch (state) {
    case stateRunning:
    case stateSprung:
    case stateJetpack:
        // Triple drive below 2.5 gives a quick start and turn. With d = 1 and the 0.9 damping
        // further down, the speed goes 2.7, 3.33 and on towards 9, unless maxSpeedX is lower.
        speedX += Math::abs(speedX) < 2.5f ? 3.0f * d : d;
        break;
    case stateAirborne: {
        // Turning round in the air is slow: a runner that took off against its present direction
        // gains 0.1 a frame at d = 1, others 0.24.
        const bool against = (d > 0.0f && takeOffSpeedX < 0.0f) || (d < 0.0f && takeOffSpeedX > 0.0f);
        speedX += 2.0f * d * (against ? 0.05f : 0.12f);
        break;
    }
    default:
        break;
    }
    speedX = std::min(maxSpeedX, std::max(-maxSpeedX, speedX));

    switch (state) {
    case stateRunning:
        if (up && !jumpLatch) {
            if (fuel <= 0.0f) {
                state = stateAirborne;
                jumpLatch = true;
            } else {
                state = stateJetpack;
            }
            stateTime = 0.0f;
            speedY = -jumpSpeed;
            takeOffSpeedX = speedX;
        }
        speedX *= 0.9f;
        break;
    case stateAirborne:
    case stateSprung:
        speedX *= 0.985f;
        break;
    case stateJetpack:
        speedX *= 0.975f;
        thrust(up);
        break;
    default:
        break;
    }
    // After a spring the jetpack waits until the state time has passed 50, which leaves the launch
    // its rise. The switch above has already run, so thrust begins with the next update.
    if (up && fuel > 0.0f &&
        (state == stateAirborne || (state == stateSprung && stateTime > 50.0f))) {
        state = stateJetpack;
        stateTime = 0.0f;
    }

    switch (state) {
    case stateRunning:
    case stateAirborne:
    case stateSprung:
    case stateJetpack:
        moveWithCollisions();
        break;
    case stateDefeated: {
        // A defeated runner falls through everything.
        const Location location = levelObject->getLocation();
        levelObject->setPosition(location.globalPixelPositionX + speedX, location.globalPixelPositionY + speedY);
        break;
    }
    default:
        break;
    }

    switch (state) {
    case stateRunning:
        // Falling does not end the running state here: a runner that drops off an edge keeps it
        // and can still jump in mid-air.
        if (speedY < -0.001f) {
            state = stateAirborne;
            stateTime = 0.0f;
            takeOffSpeedX = speedX;
            stateTime += 1.0f;
        } else {
            // Running time follows the speed, not the frame count: ten frames at speed 5 add 50.
            stateTime += Math::abs(speedX);
        }
        break;
    case stateAirborne:
    case stateSprung:
        stateTime += 1.0f;
        break;
    case stateDefeated:
        stateTime += 3.0f;
        break;
    case stateJetpack:
        stateTime += lastInputY;
        break;
    default:
        break;
    }

    updateCollisionInfo(false);

    // Cheers once per reset, when the player's score is above both 100 and the best score fetched
    // at reset.
    if (isPlayer() && !crowdCheered && score > crowdScoreAbove && score > bestScore && soundOn) {
        crowdCheered = true;
        play(soundCrowd);
    }
}

void GameFigureHorizontalRunner::thrust(bool up)
{
    const std::int64_t now = clock.getMilliseconds();
    if (!up) {
        // So that the next thrust sounds at once.
        if (soundOn && isPlayer())
            lastJetpackSound = now - 1000;
        return;
    }
    // A weighted mean of the old speed and -jumpSpeed: with jumpSpeed 10, a runner at 0 goes to
    // -2.7, and one already at -10 stays there.
    speedY = 0.73f * speedY - 0.27f * jumpSpeed;
    takeOffSpeedX = speedX;
    // A tank of 100 lasts 200 frames of thrust; the next one takes it below 0 and ends the
    // jetpack.
    fuel -= 0.5f;
    if (fuel < 0.0f) {
        state = stateAirborne;
        stateTime = 0.0f;
    }
    if (soundOn && isPlayer() && now - jetpackSoundInterval > lastJetpackSound) {
        play(soundJetpack);
        lastJetpackSound = now;
    }
}

void GameFigureHorizontalRunner::moveWithCollisions()
{
    // Above the ceiling the runner can no longer rise, but it still runs and falls.
    if (levelObject->getLocation().globalPixelPositionY < worldCeiling && speedY < 0.0f)
        speedY = 0.0f;

    // Contacts are reported during each step, so speeds and state may have
    // changed by the time a step says whether it was blocked.
    if (moveStep(0.0f, speedY)) {
        // Blocked while not rising means ground underfoot, so this runs in each frame on the
        // ground too.
        if (speedY >= 0.0f) {
            // Landing never raises a runner defeated during this very step.
            if (state != stateDefeated) {
                if (state != stateRunning)
                    stateTime = 0.0f;
                state = stateRunning;
            }
            speedY = 0.0f;
            // A small remainder is lost on the ground: with 17.5 left the next press is a plain
            // jump, with 18 it starts the jetpack.
            if (fuel < emptyTankBelow)
                fuel = 0.0f;
        } else if (state != stateSprung) {
            // The runner bumped into something above. A sprung one is left out, because the
            // spring's contact sets the upward speed during this same step and zeroing it would
            // cancel the launch.
            speedY = 0.0f;
        }
    }

    if (moveStep(speedX, 0.0f)) {
        int met = 0;
        for (const LevelObject* object : collisions)
            met |= object->getTypeMask();
        // Obstacles without this property leave speedX as it is, so the runner keeps pushing
        // against them.
        if (met & propertyDeadlyWall) {
            speedX = 0.0f;
            if (hurtByWalls) {
                if (state != stateDefeated)
                    stateTime = 0.0f;
                state = stateDefeated;
                if (isPlayer())
                    play(soundFalling);
            }
        }
    }
}

void GameFigureHorizontalRunner::onCollisionWithTile(LevelTile* tile, bool)
{
    if (tile == nullptr)
        return;
    const int properties = tile->getProperties();
    if (properties & propertyCollectable) {
        if (properties & propertyFuel)
            fuel = 100.0f;
        if (properties & propertyGrowingValue) {
            // The value grows before it is paid out: a tile at 100 pays 150. One at 450 goes to
            // 500 and then grows no more.
            if (tile->getValue() <= growingValueLimit)
                tile->setValue(tile->getValue() + growingValueStep);
            if (isPlayer())
                play(soundCoin);
        }
        gain(tile->getValue());
        tile->removeContactPlacement();
    }
    if (properties & propertySpring) {
        if (state == stateDefeated)
            return;
        // Points are paid on entering the sprung state, not for another spring touched while still
        // in it; the launch is renewed each time.
        if (state != stateSprung) {
            state = stateSprung;
            stateTime = 0.0f;
            gain(tile->getValue());
        }
        stateTime = 0.0f;
        speedY = springSpeed;
        takeOffSpeedX = speedX;
        if (isPlayer())
            play(soundSpring);
    }
}

void GameFigureHorizontalRunner::onCollisionWithFigure(GameFigure* other, bool)
{
    if (other == nullptr)
        return;
    const LevelObject* otherBody = other->getLevelObject();
    const float otherY = otherBody != nullptr ? otherBody->getLocation().globalPixelPositionY : 0.0f;
    const float ownY = levelObject->getLocation().globalPixelPositionY;
    // Y grows downward: with the other at 100, a runner at 111 is defeated, while at 110 or less
    // it wins, so a level meeting goes to this runner.
    if (ownY > otherY + stompHeight)
        defeat(this, other);
    else
        defeat(other, this);
}

void GameFigureHorizontalRunner::gain(int points)
{
    score += points;
    addScoreEvent(points);
}

void GameFigureHorizontalRunner::defeat(GameFigure* loser, GameFigure* winner)
{
    // Keeps a lasting contact from paying the score and playing the sounds again.
    if (loser->state == stateDefeated)
        return;
    loser->state = stateDefeated;
    loser->stateTime = 0.0f;
    if (loser->isPlayer())
        play(soundFalling);
    if (winner->isPlayer()) {
        winner->score += loser->scoreValue;
        // Queued here, so only when this runner is the player too.
        addScoreEvent(loser->scoreValue);
        playHitSound(winner->score);
    }
}

void GameFigureHorizontalRunner::play(int index)
{
    if (!soundOn || index < 0 || index >= static_cast<int>(sounds.size()) || sounds[index] == nullptr)
        return;
    sounds[static_cast<std::size_t>(index)]->play(false, 0.5f, 0.5f);
}

void GameFigureHorizontalRunner::playHitSound(int newScore)
{
    if (newScore > 20000)
        play(soundKillerHit);
    else if (newScore > 10000)
        play(soundHardHit);
    else
        play(soundHit);
}

float GameFigureHorizontalRunner::getSpeedX()
{
    return speedX;
}

float GameFigureHorizontalRunner::getSpeedY()
{
    return speedY;
}

float GameFigureHorizontalRunner::getExtraValue7()
{
    return lastInputY;
}

float GameFigureHorizontalRunner::getFuel()
{
    return fuel;
}

void GameFigureHorizontalRunner::addScoreEvent(int points)
{
    // Points of 0 or less still count in the score through gain, but are not queued.
    if (points > 0 && isPlayer())
        scoreEvents.push_back(points);
}

// The answer 0 can only mean an empty queue, since addScoreEvent lets in nothing but positive
// points.
int GameFigureHorizontalRunner::takeScoreEvent()
{
    if (scoreEvents.empty())
        return 0;
    const int points = scoreEvents.front();
    scoreEvents.pop_front();
    return points;
}

int GameFigureHorizontalRunner::getScoreEventCount()
{
    return static_cast<int>(scoreEvents.size());
}

// The runner's reset does not empty the queue, so points from an earlier run wait until they are
// taken or cleared here.
void GameFigureHorizontalRunner::clearScoreEvents()
{
    scoreEvents.clear();
}

void GameFigureHorizontalRunner::setHurtByWalls(bool hurt)
{
    hurtByWalls = hurt;
}

} // namespace zel
