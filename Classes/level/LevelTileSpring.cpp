#include "level/LevelTileSpring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/Math.h"
#include "level/LevelObject.h"
#include "render/Image.h"

namespace zel {

namespace {

// The height of the quad an image draws: a frame's whole height, while its
// texture keeps a one-texel edge inside it.
float drawnHeight(Image* image)
{
    image->updateArrays();
    const float* quad = image->getVertices();
    return quad != nullptr ? quad[5] : static_cast<float>(image->getHeight());
}

} // namespace

LevelTileSpring::LevelTileSpring(LevelRaster* raster, const std::string& name, int properties, bool multiple)
    : LevelTile(raster, String(name), properties, multiple, 0, 0.0f, 0.0f)
{
    drawImageThroughTile();
    quadHeight = drawnHeight(image);
    image->setHandle(Image::HANDLE_SCALE, static_cast<float>(image->getWidth() / 2), quadHeight);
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
        squash(1.0f);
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
    squash(0.95f * v + 0.05f);
    return image;
}

void LevelTileSpring::squash(float scaleY)
{
    image->setScale(1.0f, scaleY);
    // Squeezed into a few pixels, the whole picture would be sampled a row
    // here and there, and a pixel the quad's edge only partly covers takes
    // its texel from beyond that edge: from the next picture of the atlas.
    // Squeezed past half, the spring shows its bottom rows at two texels a
    // pixel, keeping a row above them for that edge.
    const int rows = std::abs(image->getTextureBottom() - image->getTextureTop());
    int shown = rows;
    if (scaleY < 1.0f)
        shown = std::min(rows - 1, static_cast<int>(std::ceil(2.0f * quadHeight * scaleY)));
    image->setTextureInsets(0, std::max(0, rows - shown), 0, 0);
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
