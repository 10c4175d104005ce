/*
 * Derives on and off from the clock alone: isOn is worked out afresh for each image query and each
 * touch, so harm does not depend on when the tile was last drawn. While off, the image is still
 * returned, but with an alpha of 0.
 */
#include "level/LevelTileLightning.h"

#include "foundation/Log.h"
#include "level/GameFigure.h"
#include "level/LevelObject.h"
#include "render/Image.h"

namespace zel {

LevelTileLightning::LevelTileLightning(LevelRaster* raster, const std::string& name, int properties, bool multiple,
                                       unsigned flags)
    : LevelTile(raster, String(name), properties, multiple, flags, 0.0f, 0.0f)
{
    drawImageThroughTile();
}

LevelTileLightning::~LevelTileLightning() = default;

bool LevelTileLightning::isOn() const
{
    const auto milliseconds =
        static_cast<std::int32_t>(externalTimer != nullptr ? externalTimer->getMilliseconds() : ownTimer.getMilliseconds());
    // A cycle of no length would divide by zero: such a tile is on exactly
    // when it has an on time at all.
    if (period <= 0)
        return onTime > 0;
    // With the default 400 ms on in a period of 2000, a reading of 2300 leaves 300 and is on,
    // while 2400 leaves 400 and is off.
    return milliseconds % period < onTime;
}

Image* LevelTileLightning::getImage()
{
    image->setAlpha(isOn() ? 1.0f : 0.0f, 0);
    const int frames = image->getFrameCount();
    if (frames > 0) {
        image->setFrame(random.getInt(0, frames - 1));
    } else if (!noFramesLogged) {
        Log::log("LevelTile", String("Lightning tile ") + imageName + " has no frames to show", 3);
        noFramesLogged = true;
    }
    if (useBlendMode) {
        image->addFlags(Image::FLAG_BLEND);
        image->setBlendMode(blendMode);
    }
    return image;
}

void LevelTileLightning::onCollisionWithFigure(GameFigure* figure, bool)
{
    if (figure == nullptr || figure->state == GameFigure::stateDefeated || figure->state == 51 || !isOn())
        return;
    if (figure->state != 48) {
        figure->state = 48;
        figure->stateTime = 0.0f;
    }
    // Taken at every touch while on, even when the figure is already in state 48.
    figure->setHealth(figure->getHealth() - 5.0f);
}

// Puts the placement back; the rhythm runs on with its clock.
void LevelTileLightning::reset()
{
    levelObject->resetPlacement();
}

void LevelTileLightning::setExternalTimer(Timer* timer)
{
    externalTimer = timer;
}

void LevelTileLightning::setTiming(int onMs, int offMs)
{
    // Added in a wider type and clamped, since two large ints could overflow. 300 on and 700 off
    // give a period of 1000.
    const long long sum = static_cast<long long>(onMs) + offMs;
    period = sum > 2147483647LL ? 2147483647 : (sum < -2147483647LL ? -2147483647 : static_cast<int>(sum));
    onTime = onMs;
}

void LevelTileLightning::setBlendMode(int mode)
{
    blendMode = mode;
    useBlendMode = true;
}

} // namespace zel
