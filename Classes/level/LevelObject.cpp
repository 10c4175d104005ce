#include "level/LevelObject.h"

#include <cmath>

#include "foundation/Log.h"
#include "foundation/String.h"
#include "level/GameFigure.h"
#include "level/LevelMovable.h"
#include "level/LevelParticles.h"
#include "level/LevelRaster.h"
#include "level/LevelTile.h"
#include "render/Image.h"

namespace zel {

namespace {

const char* const multipleWarning = "LevelObjects with multiple placements set their fix positions with placeAtField";
const char* const singleWarning = "LevelObjects without multiple placements set their dynamic position with setPosition";

void warn(const String& message)
{
    Log::log("LevelObject", message, 3);
}

// The one owner an object has, whatever its kind.
LevelObjectOwner* ownerOf(const LevelObject* object)
{
    if (object->getOwnerFigure() != nullptr)
        return object->getOwnerFigure();
    if (object->getOwnerTile() != nullptr)
        return object->getOwnerTile();
    return object->getOwnerMovable();
}

// Asks `asker` whether it accepts the owner of `other`, by that owner's kind.
bool accepts(LevelObjectOwner* asker, const LevelObject* other, bool active)
{
    if (other->getOwnerFigure() != nullptr)
        return asker->canCollideWithFigure(other->getOwnerFigure(), active);
    if (other->getOwnerTile() != nullptr)
        return asker->canCollideWithTile(other->getOwnerTile(), active);
    return asker->canCollideWithMovable(other->getOwnerMovable(), active);
}

int truncated(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

} // namespace

LevelObject::LevelObject(LevelRaster* levelRaster, int flags)
    : raster(levelRaster), multiplePlacements((flags & optionMultiplePlacements) != 0)
{
    if (raster == nullptr) {
        Log::log("LevelObject", "LevelRaster does not exist", 3);
        return;
    }
    raster->computeLocation(location, 0.0f, 0.0f, false);
    location.subRaster = nullptr;
    raster->changeLayerObjectCount(zLayer, 1);
}

LevelObject::~LevelObject()
{
    LevelObject::removePlacement();
    // Placements of a multiple-placement object, and entries left by a reset
    // of the placement, are nowhere on record but in the lists themselves.
    // While any are counted the grid still holds them, so the raster lives.
    if ((fieldEntries > 0 || updateEntries > 0) && raster != nullptr)
        raster->forget(this);
}

void LevelObject::setUserValue(int value)
{
    userValue = value;
}

int LevelObject::getUserValue() const
{
    return userValue;
}

void LevelObject::resetPlacement()
{
    removed = false;
    if (raster != nullptr)
        raster->computeLocation(location, 0.0f, 0.0f, false);
    location.subRaster = nullptr;
    inField = false;
}

LevelRaster* LevelObject::getRaster() const
{
    return raster;
}

void LevelObject::placeAtField(float fieldX, float fieldY)
{
    if (raster == nullptr)
        return;
    if (!multiplePlacements) {
        warn(singleWarning);
        setPositionAtField(truncated(fieldX), truncated(fieldY), 0.0f, 0.0f);
        return;
    }
    Location place;
    raster->computeLocation(place, raster->getFieldCenterX(fieldX), raster->getFieldCenterY(fieldY), true);
    if (place.subRaster != nullptr)
        place.subRaster->addToField(this, place.subRasterFieldX, place.subRasterFieldY);
}

void LevelObject::placeAtField(float fieldX, float fieldY, float x, float y)
{
    setOffset(x, y);
    placeAtField(fieldX, fieldY);
}

void LevelObject::setPosition(float x, float y)
{
    if (x == location.globalPixelPositionX && y == location.globalPixelPositionY && inField)
        return;
    if (multiplePlacements) {
        warn(multipleWarning);
        return;
    }
    if (raster == nullptr)
        return;
    LevelSubRaster* const oldBlock = location.subRaster;
    const int oldFieldX = location.subRasterFieldX;
    const int oldFieldY = location.subRasterFieldY;
    raster->computeLocation(location, x, y, true);
    LevelSubRaster* const newBlock = location.subRaster;
    if (newBlock == oldBlock && location.subRasterFieldX == oldFieldX && location.subRasterFieldY == oldFieldY)
        return;
    if (oldBlock != nullptr && !oldBlock->removeFromField(this, oldFieldX, oldFieldY))
        logMissingEntry(oldBlock, oldFieldX, oldFieldY);
    if (newBlock != nullptr) {
        newBlock->addToField(this, location.subRasterFieldX, location.subRasterFieldY);
        inField = true;
    }
    if (newBlock != oldBlock && updater != nullptr) {
        if (oldBlock != nullptr)
            oldBlock->removeUpdateObject(this);
        if (newBlock != nullptr)
            newBlock->addUpdateObject(this);
    }
}

void LevelObject::setPositionAtField(int fieldX, int fieldY, float x, float y)
{
    if (raster == nullptr)
        return;
    setPosition(raster->getFieldCenterX(static_cast<float>(fieldX)) + x,
                raster->getFieldCenterY(static_cast<float>(fieldY)) + y);
}

void LevelObject::setOffset(float x, float y)
{
    offsetX = x;
    offsetY = y;
}

void LevelObject::setZLayer(int layer)
{
    if (raster != nullptr) {
        raster->changeLayerObjectCount(zLayer, -1);
        raster->changeLayerObjectCount(layer, 1);
    }
    zLayer = layer;
}

int LevelObject::getZLayer() const
{
    return zLayer;
}

float LevelObject::getX() const
{
    return location.globalPixelPositionX + offsetX;
}

float LevelObject::getY() const
{
    return location.globalPixelPositionY + offsetY;
}

float LevelObject::getOffsetX() const
{
    return offsetX;
}

float LevelObject::getOffsetY() const
{
    return offsetY;
}

void LevelObject::setUserFloat(float value)
{
    userFloat = value;
}

float LevelObject::getUserFloat() const
{
    return userFloat;
}

CollisionInfo* LevelObject::getCollisionInfo()
{
    if (collisionSource != nullptr) {
        CollisionInfo* sourced = collisionSource->getCollisionInfo();
        if (sourced != nullptr)
            return sourced;
    }
    if (explicitInfo != nullptr)
        return explicitInfo;
    return &collisionInfo;
}

void LevelObject::copyCollisionInfo(const CollisionInfo* source)
{
    if (source != nullptr && source != &collisionInfo)
        collisionInfo = *source;
    collisionSource = nullptr;
}

void LevelObject::setCollisionSource(LevelTile* tile)
{
    collisionSource = tile;
}

void LevelObject::setCollisionInfo(CollisionInfo* info)
{
    explicitInfo = info;
    collisionSource = nullptr;
}

Location LevelObject::getLocation() const
{
    return location;
}

LevelSubRaster::Field* LevelObject::getNeighbourField(int dx, int dy)
{
    Location neighbour;
    return getNeighbourField(&neighbour, dx, dy);
}

LevelSubRaster::Field* LevelObject::getNeighbourField(Location* out, int dx, int dy)
{
    if (raster == nullptr)
        return nullptr;
    raster->offsetLocation(*out, location, static_cast<float>(dx), static_cast<float>(dy));
    return raster->getField(*out);
}

void LevelObject::setCollisionRadius(int radius)
{
    collisionRadius = radius;
}

void LevelObject::setBoundingBoxOnly(bool boxOnly)
{
    boundingBoxOnly = boxOnly;
}

void LevelObject::placeOutlineFor(LevelObject* other, int dx, int dy)
{
    CollisionInfo* outline = other->getCollisionInfo();
    if (other->multiplePlacements) {
        // One outline serves every placement: move it to the one tested.
        outline->setOffset(raster->getFieldCenterX(location.globalFieldPositionX + static_cast<float>(dx)) +
                               other->offsetX,
                           raster->getFieldCenterY(location.globalFieldPositionY + static_cast<float>(dy)) +
                               other->offsetY);
    } else {
        outline->setOffset(other->getX(), other->getY());
    }
}

std::vector<LevelObject*> LevelObject::checkCollisions(bool notifyOwners, bool boxOnly)
{
    std::vector<LevelObject*> found;
    if (multiplePlacements) {
        warn("Multiple placement objects must not call collision checks themselves");
        return found;
    }
    if (raster == nullptr)
        return found;
    CollisionInfo* own = getCollisionInfo();
    own->setOffset(getX(), getY());
    const bool boundsOnly = boundingBoxOnly || boxOnly;
    const int r = collisionRadius;
    for (int dx = -r; dx <= r; ++dx) {
        for (int dy = -r; dy <= r; ++dy) {
            if (getNeighbourField(&scratch, dx, dy) == nullptr)
                continue;
            // Owners may change the list, or clear the whole grid, while it is
            // walked: the field and its length are looked up anew every step.
            for (std::size_t i = 0;; ++i) {
                LevelSubRaster::Field* field = raster->getField(scratch);
                if (field == nullptr || i >= field->size())
                    break;
                LevelObject* other = (*field)[i];
                if (other == nullptr || other == this)
                    continue;
                placeOutlineFor(other, dx, dy);
                CollisionInfo* theirs = other->getCollisionInfo();
                if (!own->intersects(*theirs, boundsOnly) || !canCollide(this, other))
                    continue;
                const int fieldX = truncated(location.globalFieldPositionX) + dx;
                const int fieldY = truncated(location.globalFieldPositionY) + dy;
                setCollisionField(fieldX, fieldY);
                other->setCollisionField(fieldX, fieldY);
                found.push_back(other);
                setCollisionPosition(own->getOffsetX(), own->getOffsetY());
                other->setCollisionPosition(theirs->getOffsetX(), theirs->getOffsetY());
                if (notifyOwners) {
                    notifyFigureHit(other->ownerFigure, true);
                    notifyTileHit(other->ownerTile, true);
                    notifyMovableHit(other->ownerMovable, true);
                    other->notifyFigureHit(ownerFigure, false);
                    other->notifyTileHit(ownerTile, false);
                    other->notifyMovableHit(ownerMovable, false);
                }
            }
        }
    }
    return found;
}

bool LevelObject::isRemoved() const
{
    return removed;
}

bool LevelObject::isPlaced() const
{
    return location.subRaster != nullptr;
}

void LevelObject::setImage(Image* newImage)
{
    image = newImage;
    imageTile = nullptr;
}

void LevelObject::setImageTile(LevelTile* tile)
{
    imageTile = tile;
    image = nullptr;
}

void LevelObject::setSprite(Sprite* newSprite)
{
    sprite = newSprite;
}

void LevelObject::setDrawable(Draw2DObject* newDrawable)
{
    drawable = newDrawable;
}

void LevelObject::setStateReceiver(LevelParticles* particles)
{
    stateReceiver = particles;
}

void LevelObject::setAttachment(LevelMovable* movable)
{
    attachment = movable;
}

Sprite* LevelObject::getSprite() const
{
    return sprite;
}

Image* LevelObject::getImage()
{
    if (image != nullptr) {
        image->setFrame(imageFrame);
        return image;
    }
    if (imageTile != nullptr)
        return imageTile->getImage();
    return nullptr;
}

Draw2DObject* LevelObject::getDrawable() const
{
    return drawable;
}

LevelParticles* LevelObject::forwardState(int n)
{
    if (stateReceiver != nullptr && n >= 0)
        stateReceiver->selectParticle(n);
    return stateReceiver;
}

LevelMovable* LevelObject::getAttachment() const
{
    return attachment;
}

void LevelObject::setImageFrame(int frame)
{
    imageFrame = frame;
}

UpdateObject* LevelObject::getUpdater() const
{
    return updater;
}

void LevelObject::setUpdater(UpdateObject* newUpdater)
{
    updater = newUpdater;
}

void LevelObject::setTypeMask(int mask)
{
    typeMask = mask;
}

int LevelObject::getTypeMask() const
{
    return typeMask;
}

void LevelObject::setCollisionField(int x, int y)
{
    collisionFieldX = x;
    collisionFieldY = y;
}

int LevelObject::getCollisionFieldX() const
{
    return collisionFieldX;
}

int LevelObject::getCollisionFieldY() const
{
    return collisionFieldY;
}

void LevelObject::setCollisionPosition(float x, float y)
{
    collisionPositionX = x;
    collisionPositionY = y;
}

float LevelObject::getCollisionPositionX() const
{
    return collisionPositionX;
}

float LevelObject::getCollisionPositionY() const
{
    return collisionPositionY;
}

bool LevelObject::removeFromCollisionField()
{
    if (raster == nullptr || !raster->removeFromField(this, collisionFieldX, collisionFieldY))
        return false;
    markRemoved();
    return true;
}

void LevelObject::setOwner(GameFigure* figure)
{
    ownerFigure = figure;
    ownerTile = nullptr;
    ownerMovable = nullptr;
}

void LevelObject::setOwner(LevelTile* tile)
{
    ownerFigure = nullptr;
    ownerTile = tile;
    ownerMovable = nullptr;
}

void LevelObject::setOwner(LevelMovable* movable)
{
    ownerFigure = nullptr;
    ownerTile = nullptr;
    ownerMovable = movable;
}

template <class Hit>
void LevelObject::tellOwners(Hit* hit, bool initiator, void (LevelObjectOwner::*report)(Hit*, bool))
{
    if (hit == nullptr)
        return;
    if (ownerFigure != nullptr)
        (ownerFigure->*report)(hit, initiator);
    if (ownerTile != nullptr)
        (ownerTile->*report)(hit, initiator);
    if (ownerMovable != nullptr)
        (ownerMovable->*report)(hit, initiator);
}

void LevelObject::notifyFigureHit(GameFigure* hit, bool initiator)
{
    tellOwners(hit, initiator, &LevelObjectOwner::onCollisionWithFigure);
}

void LevelObject::notifyTileHit(LevelTile* hit, bool initiator)
{
    tellOwners(hit, initiator, &LevelObjectOwner::onCollisionWithTile);
}

void LevelObject::notifyMovableHit(LevelMovable* hit, bool initiator)
{
    tellOwners(hit, initiator, &LevelObjectOwner::onCollisionWithMovable);
}

bool LevelObject::canCollide(LevelObject* a, LevelObject* b)
{
    if (!a->askOwners && !b->askOwners)
        return true;
    LevelObjectOwner* first = ownerOf(a);
    LevelObjectOwner* second = ownerOf(b);
    if (first == nullptr || second == nullptr)
        return true;
    // Both questions are asked even after a refusal.
    const bool firstAccepts = accepts(first, b, true);
    const bool secondAccepts = accepts(second, a, false);
    return firstAccepts && secondAccepts;
}

void LevelObject::setAskOwners(bool ask)
{
    askOwners = ask;
}

bool LevelObject::removePlacement()
{
    if (multiplePlacements) {
        warn(multipleWarning);
        return false;
    }
    LevelSubRaster* block = location.subRaster;
    if (block == nullptr)
        return false;
    if (!block->removeFromField(this, location.subRasterFieldX, location.subRasterFieldY)) {
        logMissingEntry(block, location.subRasterFieldX, location.subRasterFieldY);
        return false;
    }
    // An object off the grid is not stepped by its old block either.
    block->forgetUpdateObject(this);
    markRemoved();
    return true;
}

void LevelObject::setUserFlag(bool flag)
{
    userFlag = flag;
}

void LevelObject::setTuningA(float value)
{
    tuningA = value;
}

void LevelObject::setTuningB(float value)
{
    tuningB = value;
}

void LevelObject::setTuningC(float value)
{
    tuningC = value;
}

void LevelObject::setLinkId(int id)
{
    linkId = id;
}

int LevelObject::getLinkId() const
{
    return linkId;
}

int LevelObject::setCollisionLayer(int layer)
{
    collisionLayer = layer;
    return collisionLayer;
}

void LevelObject::markRemoved()
{
    removed = true;
    location.subRaster = nullptr;
}

void LevelObject::logMissingEntry(LevelSubRaster* block, int fieldX, int fieldY)
{
    warn(String("Wasn't able to remove object ") + static_cast<const void*>(this) + " at LevelSubRaster " +
         static_cast<const void*>(block) + " at " + fieldX + ";" + fieldY);
}

} // namespace zel
