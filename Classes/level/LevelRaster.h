#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/String.h"
#include "level/LevelSubRaster.h"
#include "level/LevelView.h"
#include "level/Location.h"
#include "render/UpdateAndRenderObject.h"

namespace zel {

class Font;
class LevelObject;
class LevelText;

// The level grid: a plane of fields (48 x 48 pixels unless set otherwise)
// addressed by signed field coordinates, grouped into blocks of 10 x 10
// fields (the sub-rasters). The raster keeps a rectangular grid of blocks
// that grows on demand in any direction and can be trimmed at its edges;
// blocks that leave the grid wait in a pool for reuse. The fields list the
// level objects, which place and remove themselves through locations.
// Each frame update moves the view and steps the objects of the visible
// blocks; render has the view draw the visible fields.
class LevelRaster : public UpdateAndRenderObject {
public:
    static constexpr int layerCount = 5;
    // Live level texts at most; addText refuses a further one.
    static constexpr int maxTexts = 256;

    using VisibleArea = LevelView::VisibleArea;

    LevelRaster();
    ~LevelRaster() override;

    LevelRaster(const LevelRaster&) = delete;
    LevelRaster& operator=(const LevelRaster&) = delete;

    // Follows the followed object, steps the visible blocks' objects and
    // retires finished texts. Without a window only the blocks are skipped.
    void update() override;
    // Draws the visible fields; nothing without a window.
    void render() override;
    // The two steps for a given area, which the window's size otherwise gives.
    void updateArea(const VisibleArea& area);
    void renderArea(const VisibleArea& area);

    // The view (LevelView): the level pixel shown at the centre of the window.
    void setViewCenter(float x, float y) { view.setCenter(x, y); }
    void setFollowObject(LevelObject* object, float offsetX, float offsetY)
    {
        view.setFollowObject(object, offsetX, offsetY);
    }
    void setFollowShift(float x, float y) { view.setFollowShift(x, y); }
    void setFollowAxes(bool x, bool y) { view.setFollowAxes(x, y); }
    void setFollowFactor(float factor) { view.setFollowFactors(factor, factor); }
    void setFollowFactors(float x, float y) { view.setFollowFactors(x, y); }
    void setViewLimit(int axis, int kind, float value, bool enabled) { view.setLimit(axis, kind, value, enabled); }
    void setViewMargin(int fields) { view.setMargin(fields); }
    float getViewX() const { return view.getX(); }
    float getViewY() const { return view.getY(); }
    bool isViewSet() const { return view.isSet(); }
    VisibleArea getVisibleArea() { return view.getVisibleArea(); }
    VisibleArea getVisibleArea(int viewWidth, int viewHeight) const
    {
        return view.getVisibleArea(viewWidth, viewHeight);
    }

    // A floating text of the level, owned by the raster. Seconds, pixels per
    // second and 0xRRGGBB; the caller may place and move it but never deletes it.
    // Null while maxTexts texts live.
    LevelText* addText(Font* font, const String& text, float fadeInTime, float holdTime, float fadeOutTime,
                       float velocityX, float velocityY, unsigned rgb);
    const std::vector<LevelText*>& getTexts() const { return texts; }

    // Diagnostics, tag "LevelRaster", level 5.
    void dumpOrigin() const;
    static void dumpLocation(const Location& location);

    void setFieldSize(int width, int height);
    // Blocks already in the grid keep their size.
    void setSubRasterSize(int width, int height);
    int getFieldWidth() const { return fieldWidth; }
    int getFieldHeight() const { return fieldHeight; }
    int getSubRasterWidth() const { return subRasterWidth; }
    int getSubRasterHeight() const { return subRasterHeight; }

    // The grid. Lookups never create anything.
    LevelSubRaster* getSubRaster(int sx, int sy) const;
    bool hasSubRaster(int sx, int sy) const;
    void ensureSubRaster(int sx, int sy);
    // Kinds 0: above n, 1: n and above, 2 (and any other): below n, 3: n and below.
    void trim(bool rowsAxis, int kind, int n);
    void trim(bool rowsAxis, int kind, int n, int maxCount);
    void trimColumnsRight(int count);
    void trimColumnsLeft(int count);
    void trimRowsBottom(int count);
    void trimRowsTop(int count);
    void clear();
    void reset();

    bool isGridStarted() const { return !rows.empty(); }
    int getOriginX() const { return originX; }
    int getOriginY() const { return originY; }
    int getGridWidth() const { return rows.empty() ? 0 : static_cast<int>(rows.front().size()); }
    int getGridHeight() const { return static_cast<int>(rows.size()); }
    int getPoolSize() const { return static_cast<int>(pool.size()); }

    // Fields.
    LevelSubRaster::Field* getField(int fx, int fy);
    // Null as well when the location's block has since left the grid.
    LevelSubRaster::Field* getField(const Location& location);
    unsigned getFieldProperties(int fx, int fy);
    unsigned getFieldProperties(const Location& location);
    int findFreeFieldDown(float fx, float fy);
    int findFreeFieldUp(float fx, float fy);
    bool removeFromField(LevelObject* object, int fx, int fy);

    // Locations.
    float getFieldCenterX(float fx) const;
    float getFieldCenterY(float fy) const;
    void computeLocation(Location& out, float px, float py, bool create);
    void offsetLocation(Location& out, const Location& base, float fieldsX, float fieldsY);
    void computeFieldLocation(Location& out, int fx, int fy, bool create);
    Location getFieldLocation(int fx, int fy, bool create);

    // Kept by the level objects as they change layers; out-of-range layers
    // are not counted.
    int getLayerObjectCount(int layer) const;
    void changeLayerObjectCount(int layer, int delta);

    // Takes every entry of a level object that is going away out of the
    // fields and update lists of the grid.
    void forget(LevelObject* object);

private:
    using Row = std::vector<std::unique_ptr<LevelSubRaster>>;

    std::unique_ptr<LevelSubRaster> takeSubRaster(int sx, int sy);
    void releaseSubRaster(std::unique_ptr<LevelSubRaster> subRaster);
    // From the row's end to its start.
    void releaseRow(Row& row);
    void removeEmptyRows();
    unsigned propertiesOf(LevelSubRaster::Field* field) const;
    void retireTexts();
    void deleteTexts();

    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::vector<Row> rows;
    std::vector<std::unique_ptr<LevelSubRaster>> pool;
    std::int32_t subRasterWidth = 10;
    std::int32_t subRasterHeight = 10;
    std::int32_t fieldWidth = 48;
    std::int32_t fieldHeight = 48;
    // The reference point of a field inside it; 0 (the top-left corner)
    // until setFieldSize makes it the centre.
    float halfFieldWidth = 0.0f;
    float halfFieldHeight = 0.0f;
    std::int32_t layerObjectCount[layerCount] = {};
    LevelView view{*this};
    std::vector<LevelText*> texts;
    bool tooManyTextsLogged = false;
};

} // namespace zel
