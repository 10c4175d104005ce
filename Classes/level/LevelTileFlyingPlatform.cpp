/*
 * Moves a platform by its velocity and takes the figures on it along. onCollisionWithFigure puts a
 * figure on the passenger list; update carries the listed figures relative to the platform's old
 * place, drops those that left, then moves the platform and lets turn ease the velocity at the
 * limits. A sticky platform also marks its passengers and lets go of one that bears a different
 * mark. With a leader set none of this runs: the platform just keeps its offset to that tile and
 * holds no figures.
 */
#include "level/LevelTileFlyingPlatform.h"

#include <algorithm>

#include "foundation/Math.h"
#include "level/GameFigure.h"
#include "level/LevelObject.h"
#include "render/Image.h"

namespace zel {

namespace {

Location placeOf(const LevelObject* object)
{
    return object->getLocation();
}

// One axis of the easing round the limits; position is the platform's new one.
void turn(float position, float low, float high, float cruise, float& velocity, float& direction)
{
    // The direction flips at once but the velocity only bit by bit, so the platform overshoots and
    // swings back: at cruise 2, velocity 2 becomes 1.8, then 1.61, on towards -2. The flipped
    // direction also keeps this branch from running twice per turn.
    if (direction > 0.0f && position > high) {
        velocity = 0.95f * velocity - 0.05f * cruise;
        direction = -1.0f;
    } else if (direction < 0.0f && position < low) {
        velocity = 0.95f * velocity + 0.05f * cruise;
        direction = 1.0f;
    } else if (Math::abs(velocity) < cruise) {
        velocity = 0.95f * velocity + 0.05f * cruise * direction;
    }
}

} // namespace

LevelTileFlyingPlatform::LevelTileFlyingPlatform(LevelRaster* raster, const std::string& name, int properties,
                                                 bool multiple, unsigned flags, float outlineSizeX,
                                                 float outlineSizeY)
    : LevelTile(raster, String(name), properties, multiple, flags, outlineSizeX, outlineSizeY)
{
    levelObject->setAskOwners(true);
}

LevelTileFlyingPlatform::~LevelTileFlyingPlatform() = default;

std::intptr_t LevelTileFlyingPlatform::mark() const
{
    return reinterpret_cast<std::intptr_t>(levelObject);
}

bool LevelTileFlyingPlatform::outsideTolerance(float dy) const
{
    // Needs both values set. With offset -50 and tolerance 10, a dy of -58 is inside, and -60,
    // exactly on the limit, is already outside.
    return hasCarryOffset && hasCarryTolerance && !(Math::abs(dy - carryOffset) < carryTolerance);
}

void LevelTileFlyingPlatform::onCollisionWithFigure(GameFigure* figure, bool)
{
    // A figure listed twice would be carried twice per update.
    if (leader != nullptr || figure == nullptr ||
        std::find(passengers.begin(), passengers.end(), figure) != passengers.end())
        return;
    const float dy = placeOf(figure->getLevelObject()).globalPixelPositionY -
                     placeOf(levelObject).globalPixelPositionY;
    if (outsideTolerance(dy) || figure->state == GameFigure::stateDefeated)
        return;
    passengers.push_back(figure);
    if (sticky)
        figure->setUserData(mark(), carryOffset);
}

void LevelTileFlyingPlatform::onCollisionWithTile(LevelTile*, bool)
{
}

void LevelTileFlyingPlatform::onCollisionWithMovable(LevelMovable*, bool)
{
}

bool LevelTileFlyingPlatform::canCollideWithFigure(GameFigure* figure, bool)
{
    if (leader != nullptr)
        return false;
    if (alwaysHeld(figure))
        return true;
    // A comparison with NaN counts as consent.
    return !(velocityY > figure->getSpeedY());
}

bool LevelTileFlyingPlatform::canCollideWithTile(LevelTile*, bool)
{
    return true;
}

bool LevelTileFlyingPlatform::canCollideWithMovable(LevelMovable*, bool)
{
    return true;
}

void LevelTileFlyingPlatform::setHorizontalLimits(float low, float high)
{
    minX = low;
    maxX = high;
    hasHorizontalLimits = true;
}

void LevelTileFlyingPlatform::setVerticalLimits(float low, float high)
{
    minY = low;
    maxY = high;
    hasVerticalLimits = true;
}

void LevelTileFlyingPlatform::setVelocity(float vx, float vy)
{
    velocityX = vx;
    velocityY = vy;
    // The length serves as the cruise speed of either limited axis: (3, 4) gives 5.
    speed = Math::sqrt(vx * vx + vy * vy);
    if (vx != 0.0f)
        directionX = Math::sign(vx);
    if (vy != 0.0f)
        directionY = Math::sign(vy);
}

void LevelTileFlyingPlatform::followTile(LevelTile* newLeader, float dx, float dy)
{
    // Read on every update, so the leader must live as long as this link; null ends the following.
    leader = newLeader;
    leaderOffsetX = dx;
    leaderOffsetY = dy;
}

void LevelTileFlyingPlatform::setCarryOffset(float offset)
{
    carryOffset = offset;
    hasCarryOffset = true;
}

void LevelTileFlyingPlatform::setCarryTolerance(float tolerance)
{
    carryTolerance = tolerance;
    hasCarryTolerance = true;
}

void LevelTileFlyingPlatform::setSticky(bool on)
{
    sticky = on;
}

void LevelTileFlyingPlatform::moveStep(GameFigure* passenger, float x, float y)
{
    LevelObject* body = passenger->getLevelObject();
    const Location from = body->getLocation();
    passenger->moveStep(x - from.globalPixelPositionX, y - from.globalPixelPositionY);
}

bool LevelTileFlyingPlatform::carry(GameFigure* passenger, float platformX, float platformY)
{
    // True tells update to take the passenger off the list. With a different mark on the figure,
    // its data is left untouched.
    if (sticky && passenger->getUserData() != mark())
        return true;
    if (passenger->state == GameFigure::stateDefeated)
        return true;
    LevelObject* body = passenger->getLevelObject();
    const float dy = placeOf(body).globalPixelPositionY - platformY;
    const bool leaving = outsideTolerance(dy);
    if (!leaving) {
        passenger->setExtra2(velocityY);
        // Pulls the passenger towards its carrying height: fully within 4 pixels, by half at 9,
        // and by a tenth from 49 on.
        float weight = 5.0f / (Math::abs(dy - carryOffset) + 1.0f);
        if (weight > 1.0f)
            weight = 1.0f;
        else if (weight < 0.1f)
            weight = 0.1f;
        const Location before = placeOf(body);
        moveStep(passenger, before.globalPixelPositionX + velocityX, before.globalPixelPositionY);
        // Reading the place again makes the second step purely vertical, wherever the first one
        // ended.
        const Location after = placeOf(body);
        moveStep(passenger, after.globalPixelPositionX,
                 weight * (platformY + carryOffset) + (1.0f - weight) * after.globalPixelPositionY);
        if (passenger->state == 17) {
            passenger->state = 1;
            passenger->stateTime = 0.0f;
        }
    }
    const float dx = placeOf(body).globalPixelPositionX - platformX;
    // Five pixels past the half width are allowed: an image 101 wide gives 50 + 5.
    const float halfWidth = static_cast<float>(getImage()->getWidth() / 2) + 5.0f;
    const bool beyond = Math::abs(dx) > halfWidth;
    if (beyond) {
        const float speedX = passenger->getSpeedX();
        // Only a figure moving outwards is sent off; one that stands still beyond the edge is just
        // dropped.
        if ((speedX > 0.0f && dx > 0.0f) || (speedX < 0.0f && dx < 0.0f)) {
            if (passenger->state != 17) {
                passenger->state = 17;
                passenger->stateTime = 0.0f;
            }
            passenger->setExtra1(2.5f * Math::sign(dx) + velocityX);
            passenger->setExtra2(-2.0f);
        }
    }
    if (!beyond && !leaving)
        return false;
    if (passenger->getUserData() == mark())
        passenger->setUserData(0, 0.0f);
    return true;
}

void LevelTileFlyingPlatform::update()
{
    if (leader != nullptr) {
        const Location lead = placeOf(leader->getLevelObject());
        setPosition(lead.globalPixelPositionX + leaderOffsetX, lead.globalPixelPositionY + leaderOffsetY);
        return;
    }
    const Location here = placeOf(levelObject);
    for (std::size_t i = 0; i < passengers.size();) {
        // Erasing moves the next passenger to i, so i advances only when one stays.
        if (carry(passengers[i], here.globalPixelPositionX, here.globalPixelPositionY))
            passengers.erase(passengers.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // Comes after the carrying, which measures passengers against the old place and shifts them by
    // the same sideways velocity.
    setPosition(here.globalPixelPositionX + velocityX, here.globalPixelPositionY + velocityY);
    const Location moved = placeOf(levelObject);
    if (hasHorizontalLimits)
        turn(moved.globalPixelPositionX, minX, maxX, speed, velocityX, directionX);
    if (hasVerticalLimits)
        turn(moved.globalPixelPositionY, minY, maxY, speed, velocityY, directionY);
}

} // namespace zel
