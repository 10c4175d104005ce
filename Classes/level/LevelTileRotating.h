#pragma once

#include <string>

#include "level/LevelTile.h"
#include "platform/Timer.h"

namespace zel {

// A tile that seems to spin about its vertical axis: its image is scaled
// horizontally by the sine of its age in milliseconds taken as degrees, one
// turn every 360 ms.
class LevelTileRotating : public LevelTile {
public:
    LevelTileRotating(LevelRaster* raster, const std::string& imageName, int properties, bool multiplePlacements);
    ~LevelTileRotating() override;

    Image* getImage() override;

private:
    Timer ownTimer;
};

} // namespace zel
