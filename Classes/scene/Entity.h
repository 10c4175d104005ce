#pragma once

#include "render/Draw3DObject.h"

namespace zel {

// Draws another 3-D object, its model, where the model's own transform
// places it, so one model can be shown through several entities.
class Entity : public Draw3DObject {
public:
    // Not owned; may be null, and then nothing is drawn.
    explicit Entity(Draw3DObject* model);
    ~Entity() override;

    void render() override;
    Draw3DObject* getModel() const { return model; }

private:
    Draw3DObject* model = nullptr;
};

} // namespace zel
