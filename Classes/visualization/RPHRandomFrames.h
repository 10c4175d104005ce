#pragma once

#include "foundation/Random.h"
#include "visualization/RenderPrepareHandler.h"

namespace zel {

// Shows a random frame of a textured rectangle's image every time the
// rectangle is prepared; any other object is left alone.
class RPHRandomFrames : public RenderPrepareHandler {
public:
    RPHRandomFrames() = default;
    ~RPHRandomFrames() override;

    void prepare(VisualizationObject* object, float x, float y) override;

private:
    Random random;
};

} // namespace zel
