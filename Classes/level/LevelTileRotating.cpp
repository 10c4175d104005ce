/*
 * Works out the picture's width from the tile's own clock at each image query.
 */
#include "level/LevelTileRotating.h"

#include "foundation/Math.h"
#include "level/LevelObject.h"
#include "render/Image.h"

namespace zel {

LevelTileRotating::LevelTileRotating(LevelRaster* raster, const std::string& name, int properties, bool multiple)
    : LevelTile(raster, String(name), properties, multiple, 0, 0.0f, 0.0f)
{
    drawImageThroughTile();
}

LevelTileRotating::~LevelTileRotating() = default;

Image* LevelTileRotating::getImage()
{
    // Full width at 90 ms, none at 180, mirrored at 270.
    image->setScale(Math::sin(static_cast<float>(ownTimer.getMilliseconds())), 1.0f);
    return image;
}

} // namespace zel
