/*
 * Forwards render to a borrowed model and applies no transform itself.
 */
#include "scene/Entity.h"

namespace zel {

Entity::Entity(Draw3DObject* model) : model(model)
{
}

Entity::~Entity() = default;

void Entity::render()
{
    if (model != nullptr)
        model->render();
}

} // namespace zel
