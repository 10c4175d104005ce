#include "level/LevelRaster.h"

#include <cmath>
#include <limits>

#include "foundation/Log.h"
#include "level/LevelMovable.h"
#include "level/LevelObject.h"
#include "level/LevelParticles.h"
#include "level/LevelText.h"
#include "level/Sprite.h"
#include "platform/Window.h"
#include "render/Image.h"
#include "widgets/Text.h"

namespace zel {

namespace {

// floor as an int32; NaN and values beyond the range clamp instead of being
// undefined, so a wild position lands on a far field rather than anywhere.
std::int32_t floorToInt(double value)
{
    const double floored = std::floor(value);
    if (!(floored == floored))
        return 0;
    if (floored <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (floored >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(floored);
}

// Truncation towards zero, clamped the same way.
std::int32_t truncateToInt(float value)
{
    return floorToInt(value < 0.0f ? -std::floor(-static_cast<double>(value)) : static_cast<double>(value));
}

} // namespace

LevelRaster::LevelRaster()
{
    reset();
}

LevelRaster::~LevelRaster()
{
    reset();
    pool.clear();
    followObject = nullptr;
}

void LevelRaster::update()
{
    follow();
    if (Window::getCurrent() != nullptr)
        updateArea(getVisibleArea());
    else
        logNoWindow();
    retireTexts();
}

namespace {

// One axis of the view's move towards its target, the target held within
// the limits that are switched on; the smallest wins when they conflict.
float followAxis(float view, float target, bool maxSet, float maxValue, bool minSet, float minValue, float factor)
{
    if (maxSet && target > maxValue)
        target = maxValue;
    if (minSet && target < minValue)
        target = minValue;
    return (1.0f - factor) * view + factor * target;
}

} // namespace

void LevelRaster::follow()
{
    if (followObject == nullptr)
        return;
    if (followX)
        viewX = followAxis(viewX, followObject->getX() + followOffsetX + followShiftX, viewMaxXSet, viewMaxX,
                           viewMinXSet, viewMinX, followFactorX);
    if (followY)
        viewY = followAxis(viewY, followObject->getY() + followOffsetY + followShiftY, viewMaxYSet, viewMaxY,
                           viewMinYSet, viewMinY, followFactorY);
}

void LevelRaster::updateArea(const VisibleArea& area)
{
    // One sampled field per block width and height: a block is stepped when
    // a sample falls in it.
    const int x0 = truncateToInt(area.minFieldX);
    const int y0 = truncateToInt(area.minFieldY);
    const int stepX = subRasterWidth > 0 ? subRasterWidth : 1;
    const int stepY = subRasterHeight > 0 ? subRasterHeight : 1;
    for (long long y = y0; static_cast<float>(y) < area.maxFieldY; y += stepY) {
        for (long long x = x0; static_cast<float>(x) < area.maxFieldX; x += stepX) {
            const Location location = getFieldLocation(static_cast<int>(x), static_cast<int>(y), false);
            if (location.subRaster != nullptr)
                location.subRaster->update();
        }
    }
}

void LevelRaster::retireTexts()
{
    for (std::size_t i = 0; i < texts.size();) {
        LevelText* text = texts[i];
        if (text == nullptr || text->update()) {
            ++i;
            continue;
        }
        texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(i));
        delete text;
    }
}

bool LevelRaster::logNoWindow()
{
    if (!noWindowLogged) {
        Log::log("LevelRaster", "No window: the level is neither stepped nor drawn", 3);
        noWindowLogged = true;
    }
    return false;
}

void LevelRaster::render()
{
    if (Window::getCurrent() == nullptr) {
        logNoWindow();
        return;
    }
    renderArea(getVisibleArea());
}

void LevelRaster::renderArea(const VisibleArea& area)
{
    CollisionInfo::segmentTests = 0;
    if (!layersLogged) {
        for (int k = 0; k < layerCount; ++k)
            Log::log("LevelRaster",
                     String("Rendering ZLayer ") + k + (layerObjectCount[k] > 0 ? " enabled" : " disabled"), 5);
        layersLogged = true;
    }
    const int x0 = truncateToInt(area.minFieldX);
    const int y0 = truncateToInt(area.minFieldY);
    for (int layer = 0; layer < layerCount; ++layer) {
        merger.clear();
        for (long long y = y0; static_cast<float>(y) < area.maxFieldY; ++y) {
            // A location per row, and again wherever the row enters the next block.
            Location location = getFieldLocation(x0, static_cast<int>(y), false);
            for (long long x = x0; static_cast<float>(x) < area.maxFieldX; ++x) {
                if (location.subRasterFieldX >= subRasterWidth)
                    computeFieldLocation(location, static_cast<int>(x), static_cast<int>(y), false);
                LevelSubRaster::Field* field =
                    location.subRaster != nullptr
                        ? location.subRaster->getField(location.subRasterFieldX, location.subRasterFieldY)
                        : nullptr;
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
        merger.render();
    }
}

void LevelRaster::drawObject(LevelObject* object, int fieldX, int fieldY, const VisibleArea& area)
{
    const bool byField = object->hasMultiplePlacements();
    const float objectX = object->getX() + area.offsetX;
    const float objectY = object->getY() + area.offsetY;
    const float x = byField ? static_cast<float>(fieldX) * static_cast<float>(fieldWidth) + halfFieldWidth +
                                  area.offsetX + object->getOffsetX()
                            : objectX;
    const float y = byField ? static_cast<float>(fieldY) * static_cast<float>(fieldHeight) + halfFieldHeight +
                                  area.offsetY + object->getOffsetY()
                            : objectY;
    Sprite* sprite = object->getSprite();
    Image* image = object->getImage();
    LevelMovable* movable = object->getAttachment();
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
        if (Text* text = dynamic_cast<Text*>(drawable))
            text->setPosition(x, y);
        drawable->render();
    }
}

void LevelRaster::setViewCenter(float x, float y)
{
    viewSet = true;
    viewX = x;
    viewY = y;
}

void LevelRaster::setFollowObject(LevelObject* object, float offsetX, float offsetY)
{
    if (!viewSet && object != nullptr) {
        viewSet = true;
        viewX = object->getX() - offsetX;
        viewY = object->getY() - offsetY;
    }
    followObject = object;
    followOffsetX = -offsetX;
    followOffsetY = -offsetY;
}

void LevelRaster::setFollowShift(float x, float y)
{
    followShiftX = x;
    followShiftY = y;
}

void LevelRaster::setFollowAxes(bool x, bool y)
{
    followX = x;
    followY = y;
}

void LevelRaster::setFollowFactor(float factor)
{
    followFactorX = factor;
    followFactorY = factor;
}

void LevelRaster::setFollowFactors(float x, float y)
{
    followFactorX = x;
    followFactorY = y;
}

void LevelRaster::setViewLimit(int axis, int kind, float value, bool enabled)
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

void LevelRaster::setViewMargin(int fields)
{
    viewMargin = fields;
}

LevelRaster::VisibleArea LevelRaster::getVisibleArea()
{
    const Window* window = Window::getCurrent();
    if (window == nullptr) {
        logNoWindow();
        return getVisibleArea(0, 0);
    }
    return getVisibleArea(window->getWidth(), window->getHeight());
}

LevelRaster::VisibleArea LevelRaster::getVisibleArea(int viewWidth, int viewHeight) const
{
    const int columns = (fieldWidth > 0 ? viewWidth / fieldWidth : 0) + 2;
    const int rows = (fieldHeight > 0 ? viewHeight / fieldHeight : 0) + 2;
    VisibleArea area;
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

LevelText* LevelRaster::addText(Font* font, const String& text, float fadeInTime, float holdTime, float fadeOutTime,
                                float velocityX, float velocityY, unsigned rgb)
{
    // Callers keep the texts they were given, so a full list refuses the
    // new one rather than free one still in use.
    if (static_cast<int>(texts.size()) >= maxTexts) {
        if (!tooManyTextsLogged) {
            Log::log("LevelRaster", String(maxTexts) + " level texts live: a further text is not shown", 3);
            tooManyTextsLogged = true;
        }
        return nullptr;
    }
    LevelText* added = new LevelText(this, font, text);
    texts.push_back(added);
    added->setTimes(fadeInTime, holdTime, fadeOutTime);
    added->setVelocity(velocityX, velocityY);
    added->setRGB(rgb);
    return added;
}

void LevelRaster::deleteTexts()
{
    // Taken out of the list first: a text's level object leaves the grid
    // while it is deleted.
    std::vector<LevelText*> going;
    going.swap(texts);
    for (LevelText* text : going)
        delete text;
}

void LevelRaster::dumpOrigin() const
{
    for (const Row& row : rows) {
        String line("");
        for (const std::unique_ptr<LevelSubRaster>& block : row)
            line += String(block->getIndexX()) + ";" + block->getIndexY() + " ";
        Log::log("LevelRaster", line, 5);
    }
    if (!rows.empty())
        Log::log("LevelRaster", String("Origin: ") + originX + ";" + originY, 5);
    else
        Log::log("LevelRaster", "Origin: none", 5);
}

void LevelRaster::dumpLocation(const Location& location)
{
    const String tag("LevelRaster");
    Log::log(tag, String("Location.globalPixelPositionX: ") + location.globalPixelPositionX, 5);
    Log::log(tag, String("Location.globalPixelPositionY: ") + location.globalPixelPositionY, 5);
    Log::log(tag, String("Location.globalFieldPositionX: ") + location.globalFieldPositionX, 5);
    Log::log(tag, String("Location.globalFieldPositionY: ") + location.globalFieldPositionY, 5);
    Log::log(tag, String("Location.mainRaster: ") + static_cast<const void*>(location.mainRaster), 5);
    Log::log(tag, String("Location.mainSubRasterX: ") + location.mainSubRasterX, 5);
    Log::log(tag, String("Location.mainSubRasterY: ") + location.mainSubRasterY, 5);
    Log::log(tag, String("Location.subRaster: ") + static_cast<const void*>(location.subRaster), 5);
    Log::log(tag, String("Location.subRasterFieldX: ") + location.subRasterFieldX, 5);
    Log::log(tag, String("Location.subRasterFieldY: ") + location.subRasterFieldY, 5);
}

void LevelRaster::setFieldSize(int width, int height)
{
    fieldWidth = width;
    fieldHeight = height;
    halfFieldWidth = 0.5f * static_cast<float>(width);
    halfFieldHeight = 0.5f * static_cast<float>(height);
}

void LevelRaster::setSubRasterSize(int width, int height)
{
    subRasterWidth = width;
    subRasterHeight = height;
}

LevelSubRaster* LevelRaster::getSubRaster(int sx, int sy) const
{
    if (rows.empty() || sx < originX || sy < originY)
        return nullptr;
    const long long row = static_cast<long long>(sy) - originY;
    const long long column = static_cast<long long>(sx) - originX;
    if (row >= static_cast<long long>(rows.size()))
        return nullptr;
    const Row& cells = rows[static_cast<std::size_t>(row)];
    if (column >= static_cast<long long>(cells.size()))
        return nullptr;
    return cells[static_cast<std::size_t>(column)].get();
}

bool LevelRaster::hasSubRaster(int sx, int sy) const
{
    return getSubRaster(sx, sy) != nullptr;
}

std::unique_ptr<LevelSubRaster> LevelRaster::takeSubRaster(int sx, int sy)
{
    std::unique_ptr<LevelSubRaster> taken;
    if (!pool.empty()) {
        taken = std::move(pool.back());
        pool.pop_back();
    }
    if (taken == nullptr)
        taken.reset(new LevelSubRaster());
    taken->setSize(subRasterWidth, subRasterHeight);
    taken->setIndex(sx, sy);
    return taken;
}

void LevelRaster::releaseSubRaster(std::unique_ptr<LevelSubRaster> subRaster)
{
    subRaster->reset();
    pool.push_back(std::move(subRaster));
}

void LevelRaster::releaseRow(Row& row)
{
    while (!row.empty()) {
        std::unique_ptr<LevelSubRaster> last = std::move(row.back());
        row.pop_back();
        releaseSubRaster(std::move(last));
    }
}

void LevelRaster::ensureSubRaster(int sx, int sy)
{
    if (rows.empty()) {
        originX = sx;
        originY = sy;
        rows.emplace_back();
        rows.back().push_back(takeSubRaster(sx, sy));
        return;
    }
    const int width = getGridWidth();
    auto makeRow = [&](int rowIndex) {
        Row row;
        for (int c = 0; c < width; ++c)
            row.push_back(takeSubRaster(originX + c, rowIndex));
        return row;
    };
    while (sy < originY) {
        --originY;
        rows.insert(rows.begin(), makeRow(originY));
    }
    while (static_cast<long long>(sy) >= static_cast<long long>(originY) + getGridHeight())
        rows.push_back(makeRow(originY + getGridHeight()));
    if (sx < originX) {
        for (Row& row : rows) {
            const int rowIndex = row.front()->getIndexY();
            Row added;
            for (int x = originX - 1; x >= sx; --x)
                added.insert(added.begin(), takeSubRaster(x, rowIndex));
            row.insert(row.begin(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        }
        originX = sx;
    }
    const long long lastColumn = static_cast<long long>(originX) + getGridWidth() - 1;
    if (sx > lastColumn) {
        for (Row& row : rows) {
            const int rowIndex = row.front()->getIndexY();
            for (long long x = lastColumn + 1; x <= sx; ++x)
                row.push_back(takeSubRaster(static_cast<int>(x), rowIndex));
        }
    }
}

void LevelRaster::removeEmptyRows()
{
    if (!rows.empty() && rows.front().empty())
        rows.clear();
}

void LevelRaster::trimColumnsRight(int count)
{
    for (Row& row : rows) {
        for (int i = 0; i < count && !row.empty(); ++i) {
            std::unique_ptr<LevelSubRaster> last = std::move(row.back());
            row.pop_back();
            releaseSubRaster(std::move(last));
        }
    }
    removeEmptyRows();
}

void LevelRaster::trimColumnsLeft(int count)
{
    int removedFromFirst = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        Row& row = rows[r];
        int removed = 0;
        for (; removed < count && !row.empty(); ++removed) {
            std::unique_ptr<LevelSubRaster> first = std::move(row.front());
            row.erase(row.begin());
            releaseSubRaster(std::move(first));
        }
        if (r == 0)
            removedFromFirst = removed;
    }
    originX += removedFromFirst;
    removeEmptyRows();
}

void LevelRaster::trimRowsBottom(int count)
{
    for (int i = 0; i < count && !rows.empty(); ++i) {
        releaseRow(rows.back());
        rows.pop_back();
    }
    removeEmptyRows();
}

void LevelRaster::trimRowsTop(int count)
{
    for (int i = 0; i < count && !rows.empty(); ++i) {
        releaseRow(rows.front());
        rows.erase(rows.begin());
        ++originY;
    }
    removeEmptyRows();
}

void LevelRaster::trim(bool rowsAxis, int kind, int n)
{
    trim(rowsAxis, kind, n, std::numeric_limits<int>::max());
}

void LevelRaster::trim(bool rowsAxis, int kind, int n, int maxCount)
{
    if (rows.empty()) {
        removeEmptyRows();
        return;
    }
    const long long first = rowsAxis ? originY : originX;
    const long long last = first + (rowsAxis ? getGridHeight() : getGridWidth()) - 1;
    long long count = 0;
    bool fromTheEnd = false;
    switch (kind) {
    case 0:
        count = last - n;
        fromTheEnd = true;
        break;
    case 1:
        count = last - n + 1;
        fromTheEnd = true;
        break;
    case 3:
        count = n - first + 1;
        break;
    default:
        count = n - first;
        break;
    }
    if (count > maxCount)
        count = maxCount;
    const int bounded = count <= 0 ? 0 : count > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                                 : static_cast<int>(count);
    if (rowsAxis) {
        if (fromTheEnd)
            trimRowsBottom(bounded);
        else
            trimRowsTop(bounded);
    } else {
        if (fromTheEnd)
            trimColumnsRight(bounded);
        else
            trimColumnsLeft(bounded);
    }
}

void LevelRaster::clear()
{
    while (!rows.empty()) {
        releaseRow(rows.front());
        rows.erase(rows.begin());
        ++originY;
    }
    removeEmptyRows();
    deleteTexts();
}

void LevelRaster::reset()
{
    viewX = 0.0f;
    viewY = 0.0f;
    clear();
}

LevelSubRaster::Field* LevelRaster::getField(int fx, int fy)
{
    const Location location = getFieldLocation(fx, fy, false);
    if (location.subRaster == nullptr)
        return nullptr;
    return location.subRaster->getField(location.subRasterFieldX, location.subRasterFieldY);
}

LevelSubRaster::Field* LevelRaster::getField(const Location& location)
{
    LevelSubRaster* block = location.subRaster;
    if (block == nullptr)
        return nullptr;
    // A block that went back to the pool has no fields; one taken again for
    // another place carries another index.
    if (block->getIndexX() != location.mainSubRasterX || block->getIndexY() != location.mainSubRasterY)
        return nullptr;
    return block->getField(location.subRasterFieldX, location.subRasterFieldY);
}

unsigned LevelRaster::propertiesOf(LevelSubRaster::Field* field) const
{
    unsigned properties = 0;
    if (field == nullptr)
        return properties;
    for (LevelObject* object : *field)
        properties |= static_cast<unsigned>(object->getTypeMask());
    return properties;
}

unsigned LevelRaster::getFieldProperties(int fx, int fy)
{
    return propertiesOf(getField(fx, fy));
}

unsigned LevelRaster::getFieldProperties(const Location& location)
{
    return propertiesOf(getField(location));
}

int LevelRaster::findFreeFieldDown(float fx, float fy)
{
    const int x = truncateToInt(fx);
    int y = truncateToInt(fy);
    while ((getFieldProperties(x, y) & 1u) != 0 && y < std::numeric_limits<int>::max())
        ++y;
    return y;
}

int LevelRaster::findFreeFieldUp(float fx, float fy)
{
    const int x = truncateToInt(fx);
    int y = truncateToInt(fy);
    while ((getFieldProperties(x, y) & 1u) != 0 && y > std::numeric_limits<int>::min())
        --y;
    return y;
}

bool LevelRaster::removeFromField(LevelObject* object, int fx, int fy)
{
    const Location location = getFieldLocation(fx, fy, false);
    if (location.subRaster == nullptr)
        return false;
    return location.subRaster->removeFromField(object, location.subRasterFieldX, location.subRasterFieldY);
}

float LevelRaster::getFieldCenterX(float fx) const
{
    return static_cast<float>(fieldWidth) * fx + halfFieldWidth;
}

float LevelRaster::getFieldCenterY(float fy) const
{
    return static_cast<float>(fieldHeight) * fy + halfFieldHeight;
}

void LevelRaster::computeLocation(Location& out, float px, float py, bool create)
{
    out.globalPixelPositionX = px;
    out.globalPixelPositionY = py;
    out.globalFieldPositionX = static_cast<float>(std::floor(static_cast<double>(px) / fieldWidth));
    out.globalFieldPositionY = static_cast<float>(std::floor(static_cast<double>(py) / fieldHeight));
    out.mainRaster = this;
    out.mainSubRasterX = floorToInt(static_cast<double>(out.globalFieldPositionX) / subRasterWidth);
    out.mainSubRasterY = floorToInt(static_cast<double>(out.globalFieldPositionY) / subRasterHeight);
    out.subRaster = getSubRaster(out.mainSubRasterX, out.mainSubRasterY);
    out.subRasterFieldX = floorToInt(static_cast<double>(out.globalFieldPositionX) -
                                     static_cast<double>(subRasterWidth) * out.mainSubRasterX);
    out.subRasterFieldY = floorToInt(static_cast<double>(out.globalFieldPositionY) -
                                     static_cast<double>(subRasterHeight) * out.mainSubRasterY);
    if (out.subRaster == nullptr && create) {
        ensureSubRaster(out.mainSubRasterX, out.mainSubRasterY);
        out.subRaster = getSubRaster(out.mainSubRasterX, out.mainSubRasterY);
    }
}

void LevelRaster::offsetLocation(Location& out, const Location& base, float fieldsX, float fieldsY)
{
    computeLocation(out, base.globalPixelPositionX + fieldsX * static_cast<float>(fieldWidth),
                    base.globalPixelPositionY + fieldsY * static_cast<float>(fieldHeight), false);
}

void LevelRaster::computeFieldLocation(Location& out, int fx, int fy, bool create)
{
    computeLocation(out, static_cast<float>(fieldWidth) * static_cast<float>(fx) + halfFieldWidth,
                    static_cast<float>(fieldHeight) * static_cast<float>(fy) + halfFieldHeight, create);
}

Location LevelRaster::getFieldLocation(int fx, int fy, bool create)
{
    Location out;
    computeFieldLocation(out, fx, fy, create);
    return out;
}

int LevelRaster::getLayerObjectCount(int layer) const
{
    return layer >= 0 && layer < layerCount ? layerObjectCount[layer] : 0;
}

void LevelRaster::changeLayerObjectCount(int layer, int delta)
{
    if (layer >= 0 && layer < layerCount)
        layerObjectCount[layer] += delta;
}

void LevelRaster::forget(LevelObject* object)
{
    for (Row& row : rows) {
        for (std::unique_ptr<LevelSubRaster>& block : row) {
            if (object->getFieldEntryCount() == 0 && object->getUpdateEntryCount() == 0)
                return;
            block->forget(object);
        }
    }
}

} // namespace zel
