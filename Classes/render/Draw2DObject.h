#pragma once

#include "render/UpdateAndRenderObject.h"

namespace zel {

// Base of every 2-D drawable. Most of them have nothing to step per frame,
// so update does nothing and a drawable in the scheduler costs only its render.
class Draw2DObject : public UpdateAndRenderObject {
public:
    Draw2DObject() = default;
    ~Draw2DObject() override;

    void update() override;
    void render() override = 0;
};

} // namespace zel
