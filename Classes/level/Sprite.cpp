/*
 * Plain accessors for the figure and the tag, virtual so that kinds of sprite can replace them.
 */
#include "level/Sprite.h"

namespace zel {

Sprite::~Sprite() = default;

GameFigure* Sprite::getGameFigure() const
{
    return gameFigure;
}

void Sprite::setTag(std::int32_t newTag)
{
    tag = newTag;
}

std::int32_t Sprite::getTag() const
{
    return tag;
}

} // namespace zel
