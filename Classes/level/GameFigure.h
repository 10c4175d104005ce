#pragma once

#include <cstdint>
#include <vector>

#include "level/LevelObjectOwner.h"
#include "render/UpdateObject.h"

namespace zel {

class Controller;
class LevelObject;
class LevelRaster;
class Sprite;

// The base of the game figures: actors that move over a level raster, meet
// tiles, other figures and movables through a level object of their own, are
// drawn by a sprite and steered by a controller. Each kind implements update;
// the base holds what they share: state, health, score, the collision lists,
// the outline refresh from the sprite, bearings, and the movement step.
class GameFigure : public UpdateObject, public LevelObjectOwner {
public:
    // Property bits of level objects that figures read.
    static constexpr int propertySolid = 0x1;
    static constexpr int propertyFigure = 0x100;
    static constexpr int propertyPlayer = 0x200;
    static constexpr int stateDefeated = 49;

    explicit GameFigure(LevelRaster* raster);
    ~GameFigure() override;

    GameFigure(const GameFigure&) = delete;
    GameFigure& operator=(const GameFigure&) = delete;

    void update() override = 0;
    virtual void reset();
    virtual void resetState();
    virtual float getExtraValue1();
    virtual float getExtraValue2();
    virtual float getExtraValue3();
    virtual float getExtraValue4();
    // Pixels per update.
    virtual float getSpeedX();
    virtual float getSpeedY();
    virtual float getExtraValue5();
    virtual float getExtraValue6();
    virtual float getExtraValue7();
    virtual float getExtraValue8();
    virtual int getExtraInt();
    // Pushes that tiles give a figure (speeds in pixels per update); the
    // kinds decide what they mean.
    virtual void setExtra1(float value);
    virtual void setExtra2(float value);
    virtual void setExtra3(float value);
    // Pointer-sized, so a user may keep a pointer in it.
    virtual void setUserData(std::intptr_t data, float value);
    virtual std::intptr_t getUserData();
    virtual float getUserValue();
    // Clamped to 0..100; a defeated figure only loses health.
    virtual void setHealth(float health);
    virtual void trigger();
    virtual bool isPlayer();
    virtual float getHealth();
    virtual float getContactPositionX();
    virtual float getContactPositionY();
    // Bearings from the contact positions of the last collision checks, in
    // degrees: 0 straight up, 90 to the right, -90 to the left. 0 when a
    // level object is missing.
    virtual float getAngleTo(GameFigure* other);
    virtual float getAngleTo(LevelTile* tile);
    virtual float getAngleTo(LevelObject* object);
    virtual float getDirectionXTo(GameFigure* other);
    virtual float getDirectionXTo(LevelTile* tile);
    virtual float getDirectionXTo(LevelObject* object);
    virtual float getDirectionYTo(GameFigure* other);
    virtual float getDirectionYTo(LevelTile* tile);
    virtual float getDirectionYTo(LevelObject* object);
    void onCollisionWithFigure(GameFigure* other, bool active) override;
    void onCollisionWithTile(LevelTile* tile, bool active) override;
    void onCollisionWithMovable(LevelMovable* movable, bool active) override;
    bool canCollideWithFigure(GameFigure* other, bool active) override;
    bool canCollideWithTile(LevelTile* tile, bool active) override;
    bool canCollideWithMovable(LevelMovable* movable, bool active) override;

    // Makes the figure the owner of its level object and the sprite's figure.
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite; }
    void loadTextures();
    // Takes over the outline of the sprite's current picture; unless forced,
    // only when the figure then collides with nothing.
    bool updateCollisionInfo(bool force);

    void setController(Controller* newController) { controller = newController; }
    Controller* getController() const { return controller; }
    // One of the controller's queries; 0 without a controller.
    float readController(float (Controller::*query)());
    LevelObject* getLevelObject() const { return levelObject; }
    LevelRaster* getLevelRaster() const { return levelRaster; }

    // One movement step on one axis (one of dx, dy is 0): moves the level
    // object, checks collisions (owners told), and moves back when a solid
    // object not ignored was met. True when the step was blocked.
    bool moveStep(float dx, float dy);
    // The same step to a pixel.
    bool moveTo(float x, float y);

    // Read and written directly by the kinds, the sprites and the tiles.
    Controller* controller = nullptr;
    int state = 0;
    std::vector<LevelObject*> collisions;
    std::vector<LevelObject*> ignoredCollisions;
    float stateTime = 0.0f;
    int score = 0;
    int scoreValue = 0;
    float lastX = 0.0f;
    float lastY = 0.0f;
    int moveDone = 0;

protected:
    Sprite* sprite = nullptr;
    LevelRaster* levelRaster;
    LevelObject* levelObject = nullptr;

private:
    bool isIgnored(const LevelObject* object) const;

    std::intptr_t userData = 0;
    float userValue = 0.0f;
    float health = 100.0f;
    bool noControllerLogged = false;
};

} // namespace zel
