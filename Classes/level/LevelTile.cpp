/*
 * Builds a tile from a named picture and a level object, and passes placement, offset and contact
 * queries on to that object. The constructor enters the tile in a registry by picture name,
 * derives a collision outline from the picture and applies the flags; the destructor clears the
 * entry and deletes both object and picture. The collision handlers do nothing and the matching
 * checks permit every contact. The last two functions decide whether a figure is held.
 */
#include "level/LevelTile.h"

#include <map>
#include <string>

#include "foundation/Log.h"
#include "level/GameFigure.h"
#include "level/ImageCollisionInfo.h"
#include "level/LevelObject.h"
#include "render/CollisionInfo.h"
#include "render/Image.h"
#include "render/ImageHandler.h"

namespace zel {

namespace {

// Keyed by the name's bytes; an entry whose tile went away holds null.
std::map<std::string, LevelTile*>& registry()
{
    // Built at the first call, so it exists whenever a tile is made, even during static
    // initialisation.
    static std::map<std::string, LevelTile*> tiles;
    return tiles;
}

struct OutlineArguments {
    int reductions;
    int alphaThreshold;
    bool flag;
    float sizeX;
    float sizeY;
};

// The first matching variant wins if several flags are set. A size of 48 x 48 becomes 51.5 x 50
// with variant 2 and 48.5 x 43.5 with variant 3.
OutlineArguments outlineFor(unsigned flags, float sizeX, float sizeY)
{
    if (flags & LevelTile::OUTLINE_VARIANT_1)
        return {0, 64, true, sizeX + 7.0f, sizeY + 2.0f};
    if (flags & LevelTile::OUTLINE_VARIANT_2)
        return {1, 16, false, sizeX + 3.5f, sizeY + 2.0f};
    if (flags & LevelTile::OUTLINE_VARIANT_3)
        return {0, 64, false, sizeX + 0.5f, sizeY - 4.5f};
    return {0, 64, false, sizeX + 0.5f, sizeY + 0.5f};
}

} // namespace

LevelTile::LevelTile(LevelRaster* levelRaster, const String& name, int properties, bool multiple, unsigned flags,
                     float outlineSizeX, float outlineSizeY)
    : raster(levelRaster), multiplePlacements(multiple)
{
    levelObject = new LevelObject(raster, multiple ? LevelObject::optionMultiplePlacements : 0);
    imageName = name;
    // A later tile of the same name takes over the entry, and getTile then finds that one.
    registry()[imageName.getText()] = this;

    image = ImageHandler::getInstance()->getImage(imageName);
    image->setFlags(Image::FLAG_COLORS | Image::FLAG_LINEAR);
    image->centerHandle(0x1F);
    if (image->hasBitmap())
        image->loadTexture();
    if (image->getFrameCount() == 0)
        Log::log("LevelTile", String("Tile ") + imageName + " has no picture to draw", 3);
    levelObject->setImage(image);

    const OutlineArguments outline = outlineFor(flags, outlineSizeX, outlineSizeY);
    levelObject->setCollisionInfo(createCollisionInfo(*image, outline.reductions, outline.alphaThreshold, outline.flag,
                                                      outline.sizeX, outline.sizeY));

    const unsigned layerBits[] = {LAYER_0, LAYER_1, LAYER_2, LAYER_3, LAYER_4};
    // Layers are tried in ascending order, so with several bits set the highest is applied last:
    // bits for 1 and 3 end on layer 3. With none set the level object keeps the layer it was made
    // with.
    for (int layer = 0; layer < 5; ++layer)
        if (flags & layerBits[layer])
            levelObject->setZLayer(layer);

    levelObject->setTypeMask(properties);
    levelObject->setOwner(this);
}

LevelTile::~LevelTile()
{
    auto& tiles = registry();
    const auto entry = tiles.find(imageName.getText());
    // The entry may belong to a newer tile of the same name, which must stay findable.
    if (entry != tiles.end() && entry->second == this)
        entry->second = nullptr;
    delete levelObject;
    levelObject = nullptr;
    delete image;
    image = nullptr;
}

LevelTile* LevelTile::getTile(const String& name)
{
    const auto& tiles = registry();
    // Uses find, so asking for an unknown name adds no entry; a name whose tile is gone gives null
    // just the same.
    const auto entry = tiles.find(name.getText());
    return entry != tiles.end() ? entry->second : nullptr;
}

void LevelTile::setTag(int newTag)
{
    tag = newTag;
}

int LevelTile::getTag() const
{
    return tag;
}

String LevelTile::getImageName() const
{
    return imageName;
}

Image* LevelTile::getImage()
{
    return image;
}

LevelObject* LevelTile::getLevelObject()
{
    return levelObject;
}

void LevelTile::placeAtField(int fieldX, int fieldY)
{
    levelObject->placeAtField(static_cast<float>(fieldX), static_cast<float>(fieldY));
}

void LevelTile::setPosition(float x, float y)
{
    levelObject->setPosition(x, y);
}

void LevelTile::setPositionToField(int fieldX, int fieldY, float offsetX, float offsetY)
{
    levelObject->setPositionAtField(fieldX, fieldY, offsetX, offsetY);
}

void LevelTile::setOffset(float x, float y)
{
    levelObject->setOffset(x, y);
}

float LevelTile::getOffsetX()
{
    return levelObject->getOffsetX();
}

float LevelTile::getOffsetY()
{
    return levelObject->getOffsetY();
}

bool LevelTile::removeContactPlacement()
{
    return levelObject->removeFromCollisionField();
}

int LevelTile::getProperties()
{
    return levelObject->getTypeMask();
}

CollisionInfo* LevelTile::getCollisionInfo()
{
    return nullptr;
}

void LevelTile::onCollisionWithFigure(GameFigure*, bool)
{
}

void LevelTile::onCollisionWithTile(LevelTile*, bool)
{
}

void LevelTile::onCollisionWithMovable(LevelMovable*, bool)
{
}

bool LevelTile::canCollideWithFigure(GameFigure*, bool)
{
    return true;
}

bool LevelTile::canCollideWithTile(LevelTile*, bool)
{
    return true;
}

bool LevelTile::canCollideWithMovable(LevelMovable*, bool)
{
    return true;
}

void LevelTile::setValue(int newValue)
{
    value = newValue;
}

int LevelTile::getValue() const
{
    return value;
}

bool LevelTile::isPlaced()
{
    // Only a warning; the level object's answer is returned all the same.
    if (multiplePlacements)
        Log::log("LevelTile", "isPlaced() cannot be used for tiles with multiple placements", 3);
    return levelObject->isPlaced();
}

int LevelTile::getContactFieldX()
{
    return levelObject->getCollisionFieldX();
}

int LevelTile::getContactFieldY()
{
    return levelObject->getCollisionFieldY();
}

float LevelTile::getContactPositionX()
{
    return levelObject->getCollisionPositionX();
}

float LevelTile::getContactPositionY()
{
    return levelObject->getCollisionPositionY();
}

LevelRaster* LevelTile::getLevelRaster() const
{
    return raster;
}

void LevelTile::drawImageThroughTile()
{
    image->addFlags(Image::FLAG_SCALE);
    image->setMergeable(false);
    levelObject->setImageTile(this);
}

// The figure must not be null; oneWayHolds tests that first.
bool LevelTile::alwaysHeld(const GameFigure* figure)
{
    const int state = figure->state;
    return state == 0x23 || state == 0x40 || state == 0x41 || state == 0x42;
}

// True without a figure, in one of the states above at any speed, or when the vertical speed is 0
// or more. At speed -3 a figure in state 0x40 is held, while one in state 0 is not.
bool LevelTile::oneWayHolds(GameFigure* figure)
{
    return figure == nullptr || alwaysHeld(figure) || figure->getSpeedY() >= 0.0f;
}

} // namespace zel
