#pragma once

#include "render/RenderObject.h"
#include "render/UpdateObject.h"

namespace zel {

// An object that is both stepped and drawn. UpdateObject comes first, so the
// object's address is its UpdateObject part; its RenderObject part lies behind
// it at another address. Code that compares a RenderObject pointer with such an
// object must convert the object first (the scheduler's task lookup does).
class UpdateAndRenderObject : public UpdateObject, public RenderObject {
public:
    UpdateAndRenderObject() = default;
    ~UpdateAndRenderObject() override;

    void update() override = 0;
    void render() override = 0;
};

} // namespace zel
