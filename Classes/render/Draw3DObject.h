#pragma once

#include "render/UpdateAndRenderObject.h"

namespace zel {

// The base of everything drawn in 3-D. It draws into whatever matrices it
// finds current and never saves or restores the model-view matrix: whoever
// draws several objects in a row brackets each one.
class Draw3DObject : public UpdateAndRenderObject {
public:
    Draw3DObject() = default;
    ~Draw3DObject() override;

    void update() override;
    void render() override = 0;
};

} // namespace zel
