/*
 * Moves an actor over a level raster, tests what it touches and takes the step back when something
 * solid is in the way. A step runs from moveStep to moveTo, which sets the position, fills
 * collisions, drops what ignoredCollisions covers and then judges the type masks that remain. The
 * bearing functions end in one angle computed from contact positions. Hooks and extra values are
 * neutral defaults for the kinds to override.
 */
#include "level/GameFigure.h"

#include <algorithm>

#include "foundation/Log.h"
#include "foundation/Math.h"
#include "level/LevelObject.h"
#include "level/LevelTile.h"
#include "level/Sprite.h"
#include "render/CollisionInfo.h"
#include "widgets/Controller.h"

namespace zel {

// The type mask starts as 0x101, solid and figure. The player bit is not set here, so isPlayer
// answers false until something adds it to the mask.
GameFigure::GameFigure(LevelRaster* raster) : levelRaster(raster)
{
    levelObject = new LevelObject(raster, 1);
    levelObject->setTypeMask(propertySolid | propertyFigure);
}

GameFigure::~GameFigure()
{
    delete levelObject;
    levelObject = nullptr;
}

// Goes through the virtual resetState, so a kind's own state is cleared as well. Health and score
// keep their values.
void GameFigure::reset()
{
    resetState();
    collisions.clear();
    ignoredCollisions.clear();
    if (levelObject != nullptr)
        levelObject->resetPlacement();
    userData = 0;
}

void GameFigure::resetState()
{
    state = 0;
    stateTime = 0.0f;
}

float GameFigure::getExtraValue1()
{
    return 0.0f;
}

float GameFigure::getExtraValue2()
{
    return 0.0f;
}

float GameFigure::getExtraValue3()
{
    return 0.0f;
}

float GameFigure::getExtraValue4()
{
    return 0.0f;
}

float GameFigure::getSpeedX()
{
    return 0.0f;
}

float GameFigure::getSpeedY()
{
    return 0.0f;
}

float GameFigure::getExtraValue5()
{
    return 0.0f;
}

float GameFigure::getExtraValue6()
{
    return 0.0f;
}

float GameFigure::getExtraValue7()
{
    return 0.0f;
}

float GameFigure::getExtraValue8()
{
    return 0.0f;
}

int GameFigure::getExtraInt()
{
    return 1;
}

void GameFigure::setExtra1(float)
{
}

void GameFigure::setExtra2(float)
{
}

void GameFigure::setExtra3(float)
{
}

void GameFigure::setUserData(std::intptr_t data, float value)
{
    userData = data;
    userValue = value;
}

std::intptr_t GameFigure::getUserData()
{
    return userData;
}

float GameFigure::getUserValue()
{
    return userValue;
}

// Clamping comes first, so the test for a defeated figure sees the value that would be stored.
// With health 30 in stateDefeated, 50 and 30 are ignored, while 10 is taken.
void GameFigure::setHealth(float value)
{
    if (value > 100.0f)
        value = 100.0f;
    else if (value < 0.0f)
        value = 0.0f;
    if (state == stateDefeated && !(value < health))
        return;
    health = value;
}

void GameFigure::trigger()
{
}

bool GameFigure::isPlayer()
{
    return levelObject != nullptr && (levelObject->getTypeMask() & propertyPlayer) != 0;
}

float GameFigure::getHealth()
{
    return health;
}

float GameFigure::getContactPositionX()
{
    return levelObject != nullptr ? levelObject->getCollisionPositionX() : 0.0f;
}

float GameFigure::getContactPositionY()
{
    return levelObject != nullptr ? levelObject->getCollisionPositionY() : 0.0f;
}

float GameFigure::getAngleTo(GameFigure* other)
{
    return getAngleTo(other != nullptr ? other->levelObject : nullptr);
}

float GameFigure::getAngleTo(LevelTile* tile)
{
    return getAngleTo(tile != nullptr ? tile->getLevelObject() : nullptr);
}

// The other overloads end here, a missing target arriving as null. Y grows downwards, so b is
// positive for a target above; one 10 pixels to the right gives a = -10, b = 0 and atan2(10, 0) =
// 90.
float GameFigure::getAngleTo(LevelObject* object)
{
    if (object == nullptr || levelObject == nullptr)
        return 0.0f;
    const float a = getContactPositionX() - object->getCollisionPositionX();
    const float b = getContactPositionY() - object->getCollisionPositionY();
    return Math::atan2(-a, b);
}

float GameFigure::getDirectionXTo(GameFigure* other)
{
    return Math::sin(getAngleTo(other));
}

float GameFigure::getDirectionXTo(LevelTile* tile)
{
    return Math::sin(getAngleTo(tile));
}

float GameFigure::getDirectionXTo(LevelObject* object)
{
    return Math::sin(getAngleTo(object));
}

// The minus fits the downward y axis: a target straight above has angle 0 and gives -1. A missing
// target also has angle 0, so it yields the direction (0, -1) and not a zero vector.
float GameFigure::getDirectionYTo(GameFigure* other)
{
    return -Math::cos(getAngleTo(other));
}

float GameFigure::getDirectionYTo(LevelTile* tile)
{
    return -Math::cos(getAngleTo(tile));
}

float GameFigure::getDirectionYTo(LevelObject* object)
{
    return -Math::cos(getAngleTo(object));
}

void GameFigure::onCollisionWithFigure(GameFigure*, bool)
{
}

void GameFigure::onCollisionWithTile(LevelTile*, bool)
{
}

void GameFigure::onCollisionWithMovable(LevelMovable*, bool)
{
}

bool GameFigure::canCollideWithFigure(GameFigure*, bool)
{
    return true;
}

bool GameFigure::canCollideWithTile(LevelTile*, bool)
{
    return true;
}

bool GameFigure::canCollideWithMovable(LevelMovable*, bool)
{
    return true;
}

void GameFigure::setSprite(Sprite* newSprite)
{
    sprite = newSprite;
    if (sprite != nullptr)
        sprite->setGameFigure(this);
    if (levelObject != nullptr) {
        levelObject->setSprite(sprite);
        levelObject->setOwner(this);
    }
}

void GameFigure::loadTextures()
{
    if (sprite != nullptr)
        sprite->loadTextures();
}

bool GameFigure::updateCollisionInfo(bool force)
{
    if (sprite == nullptr) {
        Log::log("GameFigure", "updateCollisionInfo requires sprite", 5);
        return false;
    }
    if (levelObject == nullptr) {
        Log::log("GameFigure", "updateCollisionInfo requires levelObject", 3);
        return false;
    }
    // Copied by value, because copyCollisionInfo overwrites the outline and the old one must come
    // back when the new one does not fit. Objects met count here whether solid or not, and
    // ignoredCollisions is not consulted. After a refusal collisions keeps what was met.
    const CollisionInfo previous(*levelObject->getCollisionInfo());
    const CollisionInfo* pictured = sprite->getCollisionInfo();
    if (pictured == nullptr) {
        Log::log("GameFigure", "updateCollisionInfo requires sprite image with collisionInfo", 3);
        return false;
    }
    levelObject->copyCollisionInfo(pictured);
    if (force)
        return true;
    collisions = levelObject->checkCollisions(true, false);
    if (collisions.empty())
        return true;
    levelObject->copyCollisionInfo(&previous);
    return false;
}

float GameFigure::readController(float (Controller::*query)())
{
    if (controller == nullptr) {
        if (!noControllerLogged) {
            Log::log("GameFigure", "No controller: the figure gets no input", 4);
            noControllerLogged = true;
        }
        return 0.0f;
    }
    return (controller->*query)();
}

// Objects sharing a link id of 0 or more count as one: when an object with link id 4 is ignored,
// every object with link id 4 is. A negative id links nothing, so just the object itself matches.
bool GameFigure::isIgnored(const LevelObject* object) const
{
    for (const LevelObject* ignored : ignoredCollisions) {
        if (ignored == object)
            return true;
        if (object->getLinkId() >= 0 && ignored != nullptr && object->getLinkId() == ignored->getLinkId())
            return true;
    }
    return false;
}

// A blocked step is undone as a whole, so moving both axes in one call would lose the free one
// too. Separate steps let a figure slide along a wall.
bool GameFigure::moveStep(float dx, float dy)
{
    if (levelObject == nullptr)
        return false;
    const Location location = levelObject->getLocation();
    return moveTo(location.globalPixelPositionX + dx, location.globalPixelPositionY + dy);
}

bool GameFigure::moveTo(float targetX, float targetY)
{
    if (levelObject == nullptr)
        return false;
    const Location location = levelObject->getLocation();
    lastX = location.globalPixelPositionX;
    lastY = location.globalPixelPositionY;
    moveDone = 0;
    // A step to the current position needs no check; the list is emptied so that no contacts of an
    // earlier step remain.
    if (targetX == lastX && targetY == lastY) {
        collisions.clear();
        moveDone = 1;
        return false;
    }
    levelObject->setPosition(targetX, targetY);
    collisions = levelObject->checkCollisions(true, false);
    if (!ignoredCollisions.empty())
        collisions.erase(std::remove_if(collisions.begin(), collisions.end(),
                                        [this](const LevelObject* object) { return isIgnored(object); }),
                         collisions.end());
    int properties = 0;
    for (const LevelObject* met : collisions)
        properties |= met->getTypeMask();
    moveDone = 1;
    if ((properties & propertySolid) == 0)
        return false;
    // Only the position goes back. The list still holds what was met, so the caller can see what
    // blocked the step.
    levelObject->setPosition(lastX, lastY);
    return true;
}

} // namespace zel
