#pragma once

#include <cstdint>
#include <vector>

#include "level/LevelObjectOwner.h"
#include "level/LevelSubRaster.h"
#include "level/Location.h"
#include "render/CollisionInfo.h"

namespace zel {

class Draw2DObject;
class GameFigure;
class Image;
class LevelMovable;
class LevelParticles;
class LevelRaster;
class LevelTile;
class Sprite;
class UpdateObject;

// The thing that stands on a level raster: tiles, figures, movables,
// particles and level texts each own one. Its kind is fixed at construction:
// a single-placement object has one dynamic pixel position and is listed in
// the one field that holds it; a multiple-placement object has no position
// and is listed once per fixed placement, so one object serves every brick of
// a kind. The object enters and leaves the field lists itself.
class LevelObject {
public:
    static constexpr int optionMultiplePlacements = 0x2;

    // Bit 0x2 of flags selects multiple placements.
    LevelObject(LevelRaster* raster, int flags);
    // Takes the object out of every field list and update list it is in.
    virtual ~LevelObject();

    LevelObject(const LevelObject&) = delete;
    LevelObject& operator=(const LevelObject&) = delete;

    virtual void setUserValue(int value);
    virtual int getUserValue() const;
    virtual void resetPlacement();
    virtual LevelRaster* getRaster() const;
    virtual void placeAtField(float fieldX, float fieldY);
    virtual void placeAtField(float fieldX, float fieldY, float offsetX, float offsetY);
    virtual void setPosition(float x, float y);
    virtual void setPositionAtField(int fieldX, int fieldY, float offsetX, float offsetY);
    virtual void setOffset(float x, float y);
    virtual void setZLayer(int layer);
    virtual int getZLayer() const;
    // The position plus the drawing offset.
    virtual float getX() const;
    virtual float getY() const;
    virtual float getOffsetX() const;
    virtual float getOffsetY() const;
    virtual void setUserFloat(float value);
    virtual float getUserFloat() const;
    // The source tile's outline when it gives one, else the explicit outline,
    // else the object's own.
    virtual CollisionInfo* getCollisionInfo();
    virtual void copyCollisionInfo(const CollisionInfo* source);
    virtual void setCollisionSource(LevelTile* tile);
    virtual void setCollisionInfo(CollisionInfo* info);
    virtual Location getLocation() const;
    virtual LevelSubRaster::Field* getNeighbourField(int dx, int dy);
    virtual void setCollisionRadius(int radius);
    virtual void setBoundingBoxOnly(bool boxOnly);
    // The objects the outline meets on the fields within the collision
    // radius, in the order found; with notifyOwners both sides' owners hear
    // of each contact before the call returns.
    virtual std::vector<LevelObject*> checkCollisions(bool notifyOwners, bool boundingBoxOnly);
    virtual bool isRemoved() const;
    virtual bool isPlaced() const;
    virtual void setImage(Image* image);
    virtual void setImageTile(LevelTile* tile);
    virtual void setSprite(Sprite* sprite);
    virtual void setDrawable(Draw2DObject* drawable);
    virtual void setStateReceiver(LevelParticles* particles);
    virtual void setAttachment(LevelMovable* movable);
    virtual Sprite* getSprite() const;
    // An image of its own comes with the object's frame selected on it.
    virtual Image* getImage();
    virtual Draw2DObject* getDrawable() const;
    // Selects particle n (when n >= 0) on the particle set this object is a
    // body of, and returns the set.
    virtual LevelParticles* forwardState(int n);
    virtual LevelMovable* getAttachment() const;
    virtual void setImageFrame(int frame);
    virtual UpdateObject* getUpdater() const;
    // Registration with a block happens when setPosition changes blocks.
    virtual void setUpdater(UpdateObject* updater);
    virtual void setTypeMask(int mask);
    virtual int getTypeMask() const;
    virtual void setCollisionField(int x, int y);
    virtual int getCollisionFieldX() const;
    virtual int getCollisionFieldY() const;
    virtual void setCollisionPosition(float x, float y);
    virtual float getCollisionPositionX() const;
    virtual float getCollisionPositionY() const;
    // Takes out the placement on the field of the last contact.
    virtual bool removeFromCollisionField();
    virtual void setOwner(GameFigure* figure);
    virtual void setOwner(LevelTile* tile);
    virtual void setOwner(LevelMovable* movable);
    virtual void notifyFigureHit(GameFigure* hit, bool initiator);
    virtual void notifyTileHit(LevelTile* hit, bool initiator);
    virtual void notifyMovableHit(LevelMovable* hit, bool initiator);
    virtual bool canCollide(LevelObject* a, LevelObject* b);
    virtual void setAskOwners(bool ask);
    virtual bool removePlacement();
    virtual void setUserFlag(bool flag);
    virtual void setTuningA(float value);
    virtual void setTuningB(float value);
    virtual void setTuningC(float value);
    virtual void setLinkId(int id);
    virtual int getLinkId() const;
    // Kept for the object's users; the search does not read it.
    int setCollisionLayer(int layer);
    // Flags the object removed and forgets its block; the field lists stay.
    virtual void markRemoved();

    // Also writes the neighbour's location into out.
    LevelSubRaster::Field* getNeighbourField(Location* out, int dx, int dy);

    bool hasMultiplePlacements() const { return multiplePlacements; }
    GameFigure* getOwnerFigure() const { return ownerFigure; }
    LevelTile* getOwnerTile() const { return ownerTile; }
    LevelMovable* getOwnerMovable() const { return ownerMovable; }
    bool isAskingOwners() const { return askOwners; }
    int getCollisionRadius() const { return collisionRadius; }
    bool getUserFlag() const { return userFlag; }
    float getTuningA() const { return tuningA; }
    float getTuningB() const { return tuningB; }
    float getTuningC() const { return tuningC; }
    // How many field-list entries name this object, over the whole grid.
    int getFieldEntryCount() const { return fieldEntries; }
    int getUpdateEntryCount() const { return updateEntries; }

private:
    friend class LevelSubRaster;

    void logMissingEntry(LevelSubRaster* block, int fieldX, int fieldY);
    // Reports a hit to each owner this object has.
    template <class Hit>
    void tellOwners(Hit* hit, bool initiator, void (LevelObjectOwner::*report)(Hit*, bool));
    void placeOutlineFor(LevelObject* other, int dx, int dy);

    CollisionInfo collisionInfo;
    LevelTile* collisionSource = nullptr;
    CollisionInfo* explicitInfo = nullptr;
    LevelRaster* raster;
    Location location;
    Image* image = nullptr;
    LevelTile* imageTile = nullptr;
    Sprite* sprite = nullptr;
    Draw2DObject* drawable = nullptr;
    LevelParticles* stateReceiver = nullptr;
    LevelMovable* attachment = nullptr;
    std::int32_t userValue = 0;
    std::int32_t collisionRadius = 0;
    bool boundingBoxOnly = false;
    bool removed = false;
    bool multiplePlacements;
    bool inField = false;
    std::int32_t zLayer = 2;
    UpdateObject* updater = nullptr;
    std::int32_t imageFrame = 0;
    std::int32_t typeMask = 0;
    std::int32_t collisionFieldX = 0;
    std::int32_t collisionFieldY = 0;
    float collisionPositionX = 0.0f;
    float collisionPositionY = 0.0f;
    GameFigure* ownerFigure = nullptr;
    LevelTile* ownerTile = nullptr;
    LevelMovable* ownerMovable = nullptr;
    bool askOwners = false;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    // Reused by the collision search for its neighbour lookups, so a search
    // allocates nothing; it also makes a search non-reentrant per object.
    Location scratch;
    float userFloat = 0.0f;
    bool userFlag = false;
    float tuningA = 0.3f;
    float tuningB = 1.0f;
    float tuningC = 0.005f;
    std::int32_t linkId = -1;
    std::int32_t collisionLayer = 0;
    // Entries naming this object in field lists and block update lists,
    // kept by the blocks, so the destructor knows whether any are left.
    int fieldEntries = 0;
    int updateEntries = 0;
};

} // namespace zel
