#include "level/LevelTileSpring.h"

#include "foundation/Math.h"
#include "level/LevelObject.h"
#include "render/Image.h"

namespace zel {

LevelTileSpring::LevelTileSpring(LevelRaster* raster, const std::string& name, int properties, bool multiple)
    : LevelTile(raster, String(name), properties, multiple, 0, 0.0f, 0.0f)
{
    drawImageThroughTile();
    image->setHandle(Image::HANDLE_SCALE, static_cast<float>(image->getWidth() / 2),
                     static_cast<float>(image->getHeight()));
    animationTimer.reset();
    animationTimer.pause();
}

LevelTileSpring::~LevelTileSpring() = default;

Image* LevelTileSpring::getImage()
{
    if (animationTimer.isPaused()) {
        phase = 0;
        return image;
    }
    const auto t = static_cast<std::int32_t>(animationTimer.getMilliseconds());
    if (t > 120) {
        animationTimer.pause();
        image->setScale(1.0f, 1.0f);
        return image;
    }
    float v = 0.0f;
    if (t < 40) {
        v = Math::sqrt(1.0f - static_cast<float>(t) / 40.0f);
        phase = 1;
    } else {
        v = static_cast<float>(t - 40) / 80.0f;
        phase = 2;
    }
    image->setScale(1.0f, 0.95f * v + 0.05f);
    return image;
}

void LevelTileSpring::onCollisionWithFigure(GameFigure*, bool)
{
    if (animationTimer.isPaused()) {
        animationTimer.reset();
        animationTimer.resume();
    }
}

void LevelTileSpring::onCollisionWithTile(LevelTile*, bool)
{
}

int LevelTileSpring::getPhase()
{
    return phase;
}

} // namespace zel
