#pragma once

#include "level/LevelObjectOwner.h"

namespace zel {

class CollisionInfo;
class Image;

// A piece of level scenery drawn from one image, standing on the raster
// through a level object it owns.
class LevelTile : public LevelObjectOwner {
public:
    // The current image, for a level object that draws the tile's image.
    virtual Image* getImage() = 0;
    // The current outline, or null, for a level object that asks the tile first.
    virtual CollisionInfo* getCollisionInfo() = 0;
};

} // namespace zel
