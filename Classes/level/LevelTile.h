#pragma once

#include "foundation/String.h"
#include "level/LevelObjectOwner.h"

namespace zel {

class CollisionInfo;
class Image;
class LevelObject;
class LevelRaster;

// A piece of level scenery (brick, bridge, door, spring...) drawn from one
// image, standing on the raster through a level object it owns. A tile made
// with multiple placements stands on many fields at once, the same object,
// image and outline everywhere. Every tile enters itself under its image name
// in a registry, through which a level builder finds the tile for a cell.
class LevelTile : public LevelObjectOwner {
public:
    // Construction flags: the first outline variant set wins; with several
    // layer bits the highest wins; without one the object keeps layer 2.
    enum Flags : unsigned {
        OUTLINE_VARIANT_1 = 0x1,
        OUTLINE_VARIANT_2 = 0x2,
        OUTLINE_VARIANT_3 = 0x4,
        LAYER_0 = 0x20,
        LAYER_1 = 0x40,
        LAYER_2 = 0x80,
        LAYER_3 = 0x100,
        LAYER_4 = 0x200,
    };

    LevelTile(LevelRaster* raster, const String& imageName, int properties, bool multiplePlacements, unsigned flags,
              float outlineSizeX, float outlineSizeY);
    ~LevelTile() override;

    LevelTile(const LevelTile&) = delete;
    LevelTile& operator=(const LevelTile&) = delete;

    virtual void setTag(int tag);
    virtual int getTag() const;
    virtual String getImageName() const;
    // The image drawn for the tile; kinds supply or adjust it.
    virtual Image* getImage();
    virtual LevelObject* getLevelObject();
    virtual void placeAtField(int fieldX, int fieldY);
    virtual void setPosition(float x, float y);
    virtual void setPositionToField(int fieldX, int fieldY, float offsetX, float offsetY);
    virtual void setOffset(float x, float y);
    virtual float getOffsetX();
    virtual float getOffsetY();
    virtual bool removeContactPlacement();
    virtual int getProperties();
    // Null here: the level object then uses the outline set at construction.
    virtual CollisionInfo* getCollisionInfo();
    void onCollisionWithFigure(GameFigure* figure, bool active) override;
    void onCollisionWithTile(LevelTile* tile, bool active) override;
    void onCollisionWithMovable(LevelMovable* movable, bool active) override;
    bool canCollideWithFigure(GameFigure* figure, bool active) override;
    bool canCollideWithTile(LevelTile* tile, bool active) override;
    bool canCollideWithMovable(LevelMovable* movable, bool active) override;
    virtual void setValue(int value);
    virtual int getValue() const;
    // Warns for a tile with multiple placements, whose placed state means little.
    virtual bool isPlaced();
    virtual int getContactFieldX();
    virtual int getContactFieldY();
    virtual float getContactPositionX();
    virtual float getContactPositionY();
    virtual LevelRaster* getLevelRaster() const;

    // The tile most recently made under that name, or null.
    static LevelTile* getTile(const String& name);

protected:
    // States in which a one-way tile holds a figure whatever its speed.
    static bool alwaysHeld(const GameFigure* figure);
    // A one-way tile lets a figure moving up pass and holds one falling or
    // standing (y grows downwards).
    static bool oneWayHolds(GameFigure* figure);
    // For kinds that change their image as they are asked for it: the image
    // scales, is drawn on its own rather than merged, and the level object
    // asks the tile for it at every draw.
    void drawImageThroughTile();

    LevelRaster* raster;
    LevelObject* levelObject = nullptr;
    String imageName;
    Image* image = nullptr;
    bool multiplePlacements;
    int value = 0;
    int tag = 0;
};

} // namespace zel
