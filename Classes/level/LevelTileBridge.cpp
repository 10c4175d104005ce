/*
 * Holds or passes a figure by the base class's oneWayHolds test alone, with the level object set
 * at construction to ask its owners; the other collision answers are inherited.
 */
#include "level/LevelTileBridge.h"

#include "level/LevelObject.h"

namespace zel {

LevelTileBridge::LevelTileBridge(LevelRaster* raster, const std::string& name, int properties, bool multiple,
                                 unsigned flags, float outlineSizeX, float outlineSizeY)
    : LevelTile(raster, String(name), properties, multiple, flags, outlineSizeX, outlineSizeY)
{
    levelObject->setAskOwners(true);
}

LevelTileBridge::~LevelTileBridge() = default;

bool LevelTileBridge::canCollideWithFigure(GameFigure* figure, bool)
{
    return oneWayHolds(figure);
}

} // namespace zel
