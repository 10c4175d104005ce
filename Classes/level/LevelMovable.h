#pragma once

#include "level/LevelObjectOwner.h"

namespace zel {

class Image;

// A free element of a level with a look and a place.
class LevelMovable : public LevelObjectOwner {
public:
    // Drawn at the body's position, turned by the body's user float.
    virtual Image* getImage() = 0;
};

} // namespace zel
