#pragma once

#include "Sheet.h"

namespace imagegen {

// Placeholder tiles for the level kit's tests: flat coloured squares, a few
// shapes on clear ground and short animations, in 48-pixel cells (the
// level's default field size) and 16-pixel particles. README.md lists them.
class TileSet {
public:
    static Sheet build();
};

} // namespace imagegen
