#pragma once

#include "render/Pivot.h"

namespace zel {

// The viewpoint of the world's shadow map: an orthographic box 100 units
// wide and high around its axis, reaching 1000 units to either side. It has
// no colour of its own; the world sets the OpenGL light.
class Light : public Pivot {
public:
    Light() = default;
    ~Light() override;

    void render() override;
    // Loads the orthographic projection and leaves the projection matrix current.
    void apply();
    void loadViewMatrix();
};

} // namespace zel
