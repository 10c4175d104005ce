#pragma once

namespace zel {

class GameFigure;
class LevelMovable;
class LevelTile;

// What a level object's collision search asks of the figure, tile or movable
// that owns it. `active` is true on the side whose own search found the
// contact. The questions come only when one of the two objects asks its
// owners; a contact counts when every answer is yes.
class LevelObjectOwner {
public:
    virtual ~LevelObjectOwner() = default;

    virtual void onCollisionWithFigure(GameFigure* figure, bool active) = 0;
    virtual void onCollisionWithTile(LevelTile* tile, bool active) = 0;
    virtual void onCollisionWithMovable(LevelMovable* movable, bool active) = 0;
    virtual bool canCollideWithFigure(GameFigure* figure, bool active) = 0;
    virtual bool canCollideWithTile(LevelTile* tile, bool active) = 0;
    virtual bool canCollideWithMovable(LevelMovable* movable, bool active) = 0;
};

} // namespace zel
