/*
 * Derives both solidity and look from one sine wave of the timer. getWave is the single source:
 * getImage clamps it to an alpha, and both collision tests compare it unclamped with 0. The
 * constructor ties the level object to this tile for its image, so the alpha follows the timer as
 * the image is asked for.
 */
#include "level/LevelTileFadingBridge.h"

#include "foundation/Log.h"
#include "foundation/Math.h"
#include "level/LevelObject.h"
#include "platform/Timer.h"
#include "render/Image.h"

namespace zel {

LevelTileFadingBridge::LevelTileFadingBridge(LevelRaster* raster, const std::string& name, int properties,
                                             bool multiple, unsigned flags, float outlineSizeX, float outlineSizeY)
    : LevelTile(raster, String(name), properties, multiple, flags, outlineSizeX, outlineSizeY)
{
    levelObject->setAskOwners(true);
    levelObject->setCollisionSource(this);
    levelObject->setImageTile(this);
}

LevelTileFadingBridge::~LevelTileFadingBridge() = default;

float LevelTileFadingBridge::getWave()
{
    float t = 0.0f;
    if (timer != nullptr) {
        t = timer->getSeconds();
    } else if (!noTimerLogged) {
        Log::log("LevelTile", String("Fading bridge ") + imageName + " has no timer: it stays as at time 0", 3);
        noTimerLogged = true;
    }
    // A period of 0 would divide by zero: such a wave stays at its middle.
    const float turns = wavePeriod != 0.0f ? (t + wavePhase) / wavePeriod : 0.0f;
    // With amplitude 1, offset 0.5, period 4 and phase 0, t = 1 gives 1.5, shown as alpha 1, and t
    // = 3 gives -0.5, alpha 0 and passable.
    return Math::sin(360.0f * turns) * waveAmplitude + waveOffset;
}

Image* LevelTileFadingBridge::getImage()
{
    Image* shown = LevelTile::getImage();
    // Without a timer the image keeps the alpha it has, though the collision tests still use the
    // wave at time 0.
    if (timer != nullptr) {
        float v = getWave();
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        shown->setAlpha(v, 0);
    }
    return shown;
}

bool LevelTileFadingBridge::canCollideWithFigure(GameFigure* figure, bool)
{
    return getWave() > 0.0f && oneWayHolds(figure);
}

bool LevelTileFadingBridge::canCollideWithTile(LevelTile*, bool)
{
    return getWave() > 0.0f;
}

void LevelTileFadingBridge::setBlendMode(int mode)
{
    Image* shown = getImage();
    shown->addFlags(Image::FLAG_BLEND);
    shown->setBlendMode(mode);
}

void LevelTileFadingBridge::setTimer(Timer* clock)
{
    timer = clock;
}

void LevelTileFadingBridge::setWave(float amplitude, float offset, float period, float phase)
{
    waveAmplitude = amplitude;
    waveOffset = offset;
    wavePeriod = period;
    wavePhase = phase;
}

} // namespace zel
