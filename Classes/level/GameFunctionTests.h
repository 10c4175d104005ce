#pragma once

namespace zel {

// The engine's check of the level kit's bookkeeping: constructing one builds
// a small raster, dumps a few locations, places two objects side by side and
// logs how many objects stand on the first one's field and the field to its
// right and how many collisions the first finds (tag "GameFunctionTests",
// level 5). It compares nothing: a developer reads the lines.
class GameFunctionTests {
public:
    GameFunctionTests();
    virtual ~GameFunctionTests();

    GameFunctionTests(const GameFunctionTests&) = delete;
    GameFunctionTests& operator=(const GameFunctionTests&) = delete;
};

} // namespace zel
