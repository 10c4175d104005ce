#include "level/LevelMovable.h"

#include "level/LevelObject.h"
#include "render/Image.h"
#include "render/ImageHandler.h"

namespace zel {

LevelMovable::LevelMovable(LevelRaster* levelRaster, const String& name, int typeMask) : raster(levelRaster)
{
    levelObject = new LevelObject(raster, 0);
    imageName = name;
    image = ImageHandler::getInstance()->getImage(imageName);
    image->setFlags(Image::FLAG_COLORS | Image::FLAG_LINEAR);
    image->centerHandle(0x1F);
    if (image->hasBitmap())
        image->loadTexture();
    levelObject->setAttachment(this);
    levelObject->setTypeMask(typeMask);
    levelObject->setOwner(this);
}

LevelMovable::~LevelMovable()
{
    delete levelObject;
    levelObject = nullptr;
    delete image;
    image = nullptr;
}

Image* LevelMovable::getImage()
{
    return image;
}

void LevelMovable::refresh()
{
}

void LevelMovable::setPosition(float x, float y)
{
    levelObject->setPosition(x, y);
}

void LevelMovable::setPositionAtField(int fieldX, int fieldY, float dx, float dy)
{
    levelObject->setPositionAtField(fieldX, fieldY, dx, dy);
}

int LevelMovable::getTypeMask()
{
    return levelObject->getTypeMask();
}

void LevelMovable::onCollisionWithFigure(GameFigure*, bool)
{
}

void LevelMovable::onCollisionWithTile(LevelTile*, bool)
{
}

void LevelMovable::onCollisionWithMovable(LevelMovable*, bool)
{
}

bool LevelMovable::canCollideWithFigure(GameFigure*, bool)
{
    return true;
}

bool LevelMovable::canCollideWithTile(LevelTile*, bool)
{
    return true;
}

bool LevelMovable::canCollideWithMovable(LevelMovable*, bool)
{
    return true;
}

void LevelMovable::setBodyTuningA(float value)
{
    levelObject->setTuningA(value);
}

void LevelMovable::setBodyTuningB(float value)
{
    levelObject->setTuningB(value);
}

void LevelMovable::setBodyTuningC(float value)
{
    levelObject->setTuningC(value);
}

void LevelMovable::setZLayer(int layer)
{
    levelObject->setZLayer(layer);
}

} // namespace zel
