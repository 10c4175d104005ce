/*
 * Keeps, for one block, the lists of level objects on its fields and the list of objects whose
 * updaters are stepped. Each insertion raises a counter inside the object, fieldEntries or
 * updateEntries, and each removal lowers it again, so the counters tell how many list entries
 * still point at an object. The forget methods rely on them to stop searching early. Entries leave
 * the update list as holes while a pass runs, and update sweeps these at the end.
 */
#include "level/LevelSubRaster.h"

#include <algorithm>

#include "level/LevelObject.h"
#include "render/UpdateObject.h"

namespace zel {

LevelSubRaster::LevelSubRaster()
{
    reset();
}

LevelSubRaster::~LevelSubRaster()
{
    // The raster resets a block before it deletes it; a block deleted on its
    // own still lets its objects know.
    reset();
}

void LevelSubRaster::setSize(int newWidth, int newHeight)
{
    // Must come before the new size is stored: clearFields walks the old array with the old width
    // and height.
    clearFields();
    width = newWidth > 0 ? newWidth : 0;
    height = newHeight > 0 ? newHeight : 0;
    fields.reset(new Field[static_cast<std::size_t>(width) * static_cast<std::size_t>(height)]);
}

void LevelSubRaster::setIndex(int x, int y)
{
    indexX = x;
    indexY = y;
}

bool LevelSubRaster::inside(int x, int y) const
{
    return fields != nullptr && x >= 0 && y >= 0 && x < width && y < height;
}

LevelSubRaster::Field* LevelSubRaster::getField(int x, int y)
{
    if (!inside(x, y))
        return nullptr;
    // Fields lie row by row: in a block 10 wide, field (3, 2) is entry 2 * 10 + 3 = 23.
    return &fields[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
}

LevelSubRaster::Field* LevelSubRaster::getFieldEntry(int x, int y)
{
    return getField(x, y);
}

void LevelSubRaster::addToField(LevelObject* object, int x, int y)
{
    Field* field = getField(x, y);
    if (field == nullptr || object == nullptr)
        return;
    field->push_back(object);
    ++object->fieldEntries;
}

bool LevelSubRaster::removeFromField(LevelObject* object, int x, int y)
{
    Field* field = getField(x, y);
    if (field == nullptr)
        return false;
    const auto found = std::find(field->begin(), field->end(), object);
    if (found == field->end())
        return false;
    field->erase(found);
    --object->fieldEntries;
    return true;
}

void LevelSubRaster::addUpdateObject(LevelObject* object)
{
    if (object == nullptr || object->getUpdater() == nullptr)
        return;
    updateObjects.push_back(object);
    ++object->updateEntries;
}

bool LevelSubRaster::removeUpdateObject(LevelObject* object)
{
    // An object that no longer has an updater is refused here even if it is still listed;
    // forgetUpdateObject finds it without that test.
    if (object == nullptr || object->getUpdater() == nullptr)
        return false;
    const auto found = std::find(updateObjects.begin(), updateObjects.end(), object);
    if (found == updateObjects.end())
        return false;
    eraseUpdateEntry(static_cast<std::size_t>(found - updateObjects.begin()));
    return true;
}

int LevelSubRaster::getUpdateObjectCount() const
{
    return static_cast<int>(std::count_if(updateObjects.begin(), updateObjects.end(),
                                          [](const LevelObject* object) { return object != nullptr; }));
}

void LevelSubRaster::eraseUpdateEntry(std::size_t index)
{
    // The entry must not be a hole already, since its object's counter is lowered through it.
    --updateObjects[index]->updateEntries;
    if (updating > 0) {
        updateObjects[index] = nullptr;
        holesLeft = true;
    } else {
        updateObjects.erase(updateObjects.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void LevelSubRaster::update()
{
    // A counter rather than a flag, so that a pass started from within another leaves the sweep to
    // the outermost one.
    ++updating;
    // The length is read anew each step: an update may list or take out objects.
    for (std::size_t i = 0; i < updateObjects.size(); ++i) {
        LevelObject* object = updateObjects[i];
        if (object == nullptr)
            continue;
        UpdateObject* updater = object->getUpdater();
        if (updater != nullptr)
            updater->update();
    }
    --updating;
    if (updating == 0 && holesLeft) {
        updateObjects.erase(std::remove(updateObjects.begin(), updateObjects.end(), nullptr), updateObjects.end());
        holesLeft = false;
    }
}

void LevelSubRaster::clearFields()
{
    if (fields == nullptr)
        return;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < count; ++i) {
        Field& field = fields[i];
        for (LevelObject* object : field) {
            --object->fieldEntries;
            // An object with multiple placements may still stand on other fields, so only its
            // counter changes.
            if (!object->hasMultiplePlacements())
                object->markRemoved();
        }
        field.clear();
    }
    fields.reset();
}

void LevelSubRaster::reset()
{
    clearFields();
    indexX = 0;
    indexY = 0;
    width = 0;
    height = 0;
    for (LevelObject*& object : updateObjects) {
        if (object != nullptr) {
            --object->updateEntries;
            object = nullptr;
        }
    }
    // Inside a pass the list keeps its length, so the running index stays valid, and update sweeps
    // the nulls later.
    if (updating > 0)
        holesLeft = true;
    else
        updateObjects.clear();
}

void LevelSubRaster::forget(LevelObject* object)
{
    if (fields != nullptr) {
        const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        // The counter covers the entries in all blocks, so the scan ends early only once no field
        // anywhere lists the object.
        for (std::size_t i = 0; i < count && object->fieldEntries > 0; ++i) {
            Field& field = fields[i];
            for (auto it = field.begin(); it != field.end();) {
                if (*it == object) {
                    it = field.erase(it);
                    --object->fieldEntries;
                } else {
                    ++it;
                }
            }
        }
    }
    forgetUpdateObject(object);
}

void LevelSubRaster::forgetUpdateObject(LevelObject* object)
{
    for (std::size_t i = 0; i < updateObjects.size() && object->updateEntries > 0;) {
        if (updateObjects[i] == object) {
            eraseUpdateEntry(i);
            // During a pass the slot stays as a hole and is stepped over; otherwise the next entry
            // has moved into it and i must stay.
            if (updating > 0)
                ++i;
        } else {
            ++i;
        }
    }
}

} // namespace zel
