#pragma once

#include <cstdint>

namespace zel {

class CollisionInfo;
class GameFigure;

// The picture of one game figure: it remembers the figure whose state it
// shows, where it draws and a tag for its user. Kinds choose their image and
// frame anew on every render and every outline query, from the figure's
// state at that moment.
class Sprite {
public:
    Sprite() = default;
    virtual ~Sprite();

    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    virtual GameFigure* getGameFigure() const;
    virtual void setTag(std::int32_t tag);
    virtual std::int32_t getTag() const;
    // The outline of the frame now shown, not owned by the caller.
    virtual CollisionInfo* getCollisionInfo() = 0;
    virtual void render() = 0;
    virtual void loadTextures() = 0;

    void setGameFigure(GameFigure* figure) { gameFigure = figure; }
    // In the coordinates images draw in.
    void setPosition(float x, float y)
    {
        positionX = x;
        positionY = y;
    }
    float getPositionX() const { return positionX; }
    float getPositionY() const { return positionY; }

protected:
    GameFigure* gameFigure = nullptr;
    float positionX = 0.0f;
    float positionY = 0.0f;
    std::int32_t tag = 0;
};

} // namespace zel
