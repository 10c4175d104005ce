#pragma once

#include <string>

#include "level/LevelTile.h"

namespace zel {

// A one-way platform: a figure moving upwards passes through it, a figure
// falling or standing is held.
class LevelTileBridge : public LevelTile {
public:
    LevelTileBridge(LevelRaster* raster, const std::string& imageName, int properties, bool multiplePlacements,
                    unsigned flags, float outlineSizeX, float outlineSizeY);
    ~LevelTileBridge() override;

    bool canCollideWithFigure(GameFigure* figure, bool active) override;
};

} // namespace zel
