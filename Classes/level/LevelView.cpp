/*
 * Keeps a view point in level pixels, eases it towards a followed object and draws the fields
 * around it. The point and a window size give getVisibleArea a range of fields and a screen
 * offset; render walks that range once per layer and hands the objects it finds to drawObject. An
 * area is a snapshot, so a view moved afterwards shows only in the next one computed.
 */
#include "level/LevelView.h"

#include "foundation/Log.h"
#include "level/FieldIndex.h"
#include "level/LevelMovable.h"
#include "level/LevelObject.h"
#include "level/LevelParticles.h"
#include "level/LevelRaster.h"
#include "level/Sprite.h"
#include "platform/Window.h"
#include "render/Image.h"
#include "widgets/Text.h"

namespace zel {

namespace {

// One axis of the view's move towards its target, the target held within
// the limits that are switched on; the smallest wins when they conflict.
float followAxis(float view, float target, bool maxSet, float maxValue, bool minSet, float minValue, float factor)
{
    if (maxSet && target > maxValue)
        target = maxValue;
    // Tested after the maximum, which is why the minimum wins: with a maximum of 50 and a minimum
    // of 80, a target of 60 goes to 50 and then to 80.
    if (minSet && target < minValue)
        target = minValue;
    // With a factor of 0.5, a view at 100 and a target of 200 give 150, then 175. Only the target
    // is limited, so a view outside the limits glides back instead of jumping.
    return (1.0f - factor) * view + factor * target;
}

} // namespace

LevelView::LevelView(LevelRaster& raster) : raster(raster) {}

void LevelView::setCenter(float x, float y)
{
    viewSet = true;
    viewX = x;
    viewY = y;
}

void LevelView::setFollowObject(LevelObject* object, float offsetX, float offsetY)
{
    // A null object does not use up the jump, and an earlier setCenter prevents it. The jump
    // ignores limits and shift, which act from the next follow on.
    if (!viewSet && object != nullptr) {
        viewSet = true;
        viewX = object->getX() - offsetX;
        viewY = object->getY() - offsetY;
    }
    followObject = object;
    // Stored negated because follow adds them: an object at 500 with an offset of 100 gives a
    // target of 400, the same point the jump above goes to.
    followOffsetX = -offsetX;
    followOffsetY = -offsetY;
}

void LevelView::setFollowShift(float x, float y)
{
    followShiftX = x;
    followShiftY = y;
}

void LevelView::setFollowAxes(bool x, bool y)
{
    followX = x;
    followY = y;
}

void LevelView::setFollowFactors(float x, float y)
{
    followFactorX = x;
    followFactorY = y;
}

void LevelView::setLimit(int axis, int kind, float value, bool enabled)
{
    const bool maximum = kind == 0 || kind == 1;
    if (axis == 0) {
        (maximum ? viewMaxX : viewMinX) = value;
        (maximum ? viewMaxXSet : viewMinXSet) = enabled;
    } else if (axis == 1) {
        (maximum ? viewMaxY : viewMinY) = value;
        (maximum ? viewMaxYSet : viewMinYSet) = enabled;
    }
}

void LevelView::setMargin(int fields)
{
    viewMargin = fields;
}

// An object still being followed draws the view away again at the next follow.
void LevelView::resetCenter()
{
    viewX = 0.0f;
    viewY = 0.0f;
}

void LevelView::follow()
{
    // The object is read at each call, so it must outlive the following or be replaced through
    // setFollowObject first.
    if (followObject == nullptr)
        return;
    if (followX)
        viewX = followAxis(viewX, followObject->getX() + followOffsetX + followShiftX, viewMaxXSet, viewMaxX,
                           viewMinXSet, viewMinX, followFactorX);
    if (followY)
        viewY = followAxis(viewY, followObject->getY() + followOffsetY + followShiftY, viewMaxYSet, viewMaxY,
                           viewMinYSet, viewMinY, followFactorY);
}

void LevelView::logNoWindow()
{
    if (!noWindowLogged) {
        Log::log("LevelRaster", "No window: the level is neither stepped nor drawn", 3);
        noWindowLogged = true;
    }
}

LevelView::VisibleArea LevelView::getVisibleArea()
{
    const Window* window = Window::getCurrent();
    if (window == nullptr) {
        logNoWindow();
        // A size of zero still yields an area: with the default margin of 2, three fields either
        // way from the centre.
        return getVisibleArea(0, 0);
    }
    return getVisibleArea(window->getWidth(), window->getHeight());
}

LevelView::VisibleArea LevelView::getVisibleArea(int viewWidth, int viewHeight) const
{
    const int fieldWidth = raster.getFieldWidth();
    const int fieldHeight = raster.getFieldHeight();
    // With a width of 800 and fields of 32 this is 25 + 2 = 27. Half of that is 13 fields or 416
    // pixels, enough for the 400 on each side; without the extra two it would be 12 fields, or
    // 384.
    const int columns = (fieldWidth > 0 ? viewWidth / fieldWidth : 0) + 2;
    const int rows = (fieldHeight > 0 ? viewHeight / fieldHeight : 0) + 2;
    VisibleArea area;
    // Brings the view point to the middle of the window: for a view at 1000 and a width of 800 the
    // offset is -600, so level pixel 1000 lands at 400.
    area.offsetX = 0.5f * static_cast<float>(viewWidth) - viewX;
    area.offsetY = 0.5f * static_cast<float>(viewHeight) - viewY;
    area.centerFieldX = viewX / static_cast<float>(fieldWidth);
    area.centerFieldY = viewY / static_cast<float>(fieldHeight);
    area.minFieldX = area.centerFieldX - static_cast<float>(columns / 2) - static_cast<float>(viewMargin);
    area.maxFieldX = area.centerFieldX + static_cast<float>(columns / 2) + static_cast<float>(viewMargin);
    area.minFieldY = area.centerFieldY - static_cast<float>(rows / 2) - static_cast<float>(viewMargin);
    area.maxFieldY = area.centerFieldY + static_cast<float>(rows / 2) + static_cast<float>(viewMargin);
    return area;
}

void LevelView::render(const VisibleArea& area)
{
    CollisionInfo::segmentTests = 0;
    if (!layersLogged) {
        for (int k = 0; k < LevelRaster::layerCount; ++k)
            Log::log("LevelRaster",
                     String("Rendering ZLayer ") + k + (raster.getLayerObjectCount(k) > 0 ? " enabled" : " disabled"),
                     5);
        layersLogged = true;
    }
    const int x0 = truncateToInt(area.minFieldX);
    const int y0 = truncateToInt(area.minFieldY);
    const int subRasterWidth = raster.getSubRasterWidth();
    for (int layer = 0; layer < LevelRaster::layerCount; ++layer) {
        merger.clear();
        for (long long y = y0; static_cast<float>(y) < area.maxFieldY; ++y) {
            // A location per row, and again wherever the row enters the next block.
            Location location = raster.getFieldLocation(x0, static_cast<int>(y), false);
            for (long long x = x0; static_cast<float>(x) < area.maxFieldX; ++x) {
                if (location.subRasterFieldX >= subRasterWidth)
                    raster.computeFieldLocation(location, static_cast<int>(x), static_cast<int>(y), false);
                LevelSubRaster::Field* field =
                    location.subRaster != nullptr
                        ? location.subRaster->getField(location.subRasterFieldX, location.subRasterFieldY)
                        : nullptr;
                // Stepped before the test for an empty field, or the location would fall a column
                // behind x.
                ++location.subRasterFieldX;
                if (field == nullptr)
                    continue;
                // Indexed, as a sprite or text drawn here may not change the
                // list, but the length is read anew all the same.
                for (std::size_t i = 0; i < field->size(); ++i) {
                    LevelObject* object = (*field)[i];
                    if (object != nullptr && object->getZLayer() == layer)
                        drawObject(object, static_cast<int>(x), static_cast<int>(y), area);
                }
            }
        }
        // Drawn before the next layer is collected, so that higher layers come out on top.
        merger.render();
    }
}

void LevelView::drawObject(LevelObject* object, int fieldX, int fieldY, const VisibleArea& area)
{
    // An object with several placements has a single position of its own, so each copy is placed
    // from the centre of the field being drawn.
    const bool byField = object->hasMultiplePlacements();
    const float objectX = object->getX() + area.offsetX;
    const float objectY = object->getY() + area.offsetY;
    const float x = byField ? raster.getFieldCenterX(static_cast<float>(fieldX)) + area.offsetX + object->getOffsetX()
                            : objectX;
    const float y = byField ? raster.getFieldCenterY(static_cast<float>(fieldY)) + area.offsetY + object->getOffsetY()
                            : objectY;
    Sprite* sprite = object->getSprite();
    Image* image = object->getImage();
    LevelMovable* movable = object->getAttachment();
    // The first kind found wins, in the order sprite, image, particles, movable, drawable. Sprites
    // and movables are placed at the object's own position even when it has several placements.
    if (sprite != nullptr) {
        sprite->setPosition(objectX, objectY);
        sprite->render();
        return;
    }
    if (image != nullptr) {
        image->setPosition(x, y);
        merger.addImage(image);
        return;
    }
    Draw2DObject* drawable = object->getDrawable();
    LevelParticles* particles = object->forwardState(object->getUserValue());
    // Particles that have no image still end the drawing here; the movable and the drawable are
    // then passed over.
    if (particles != nullptr) {
        particles->prepareParticle(object->getUserValue());
        Image* particleImage = particles->getImage();
        if (particleImage != nullptr) {
            particleImage->setPosition(x, y);
            merger.addImage(particleImage);
        }
        return;
    }
    if (movable != nullptr) {
        Image* movableImage = movable->getImage();
        if (movableImage != nullptr) {
            movableImage->setRotation(object->getUserFloat());
            movableImage->setPosition(objectX, objectY);
            merger.addImage(movableImage);
        }
        return;
    }
    if (drawable != nullptr) {
        // Only a text is moved to the placement; other drawables render at the position they
        // already hold.
        if (Text* text = dynamic_cast<Text*>(drawable))
            text->setPosition(x, y);
        drawable->render();
    }
}

} // namespace zel
