#pragma once

#include "level/LevelObjectOwner.h"

namespace zel {

// An actor that moves over a level raster through a level object of its own.
class GameFigure : public LevelObjectOwner {
};

} // namespace zel
