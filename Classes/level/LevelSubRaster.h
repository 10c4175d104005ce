#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zel {

class LevelObject;

// One block of a level raster's fields: width x height fields, each listing
// the level objects placed on it, plus the objects of the block whose update
// objects are stepped with it. The raster makes, indexes and recycles blocks.
class LevelSubRaster {
public:
    // The objects on one field in the order they were added; an object may
    // appear more than once.
    using Field = std::vector<LevelObject*>;

    LevelSubRaster();
    virtual ~LevelSubRaster();

    LevelSubRaster(const LevelSubRaster&) = delete;
    LevelSubRaster& operator=(const LevelSubRaster&) = delete;

    // Frees the current fields as clearFields does, then allocates
    // width x height empty ones.
    void setSize(int width, int height);
    void setIndex(int x, int y);
    int getIndexX() const { return indexX; }
    int getIndexY() const { return indexY; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }

    // Null outside the block or when the block has no fields (a block back in
    // the pool), so a stale location cannot reach freed fields.
    Field* getField(int x, int y);
    Field* getFieldEntry(int x, int y);
    void addToField(LevelObject* object, int x, int y);
    // Removes the first occurrence, keeping the order of the others.
    bool removeFromField(LevelObject* object, int x, int y);

    // Only objects that have an update object are listed.
    void addUpdateObject(LevelObject* object);
    bool removeUpdateObject(LevelObject* object);
    int getUpdateObjectCount() const;

    // Steps the update object of every listed object. Objects listed during
    // the pass are stepped in it; objects taken out during it are not touched
    // again, and no other entry is skipped for it.
    void update();
    // Detaches the single-placement objects, then empties and frees the fields.
    void clearFields();
    void reset();

    // Takes every entry of the object out of the fields and the update list,
    // whether or not it has an update object; for a level object that is
    // going away.
    void forget(LevelObject* object);
    void forgetUpdateObject(LevelObject* object);

private:
    bool inside(int x, int y) const;
    void eraseUpdateEntry(std::size_t index);

    std::int32_t indexX = 0;
    std::int32_t indexY = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::unique_ptr<Field[]> fields;
    std::vector<LevelObject*> updateObjects;
    // While update runs, removed entries become null and are swept afterwards,
    // so the pass never shifts an entry it has not reached yet.
    int updating = 0;
    bool holesLeft = false;
};

} // namespace zel
