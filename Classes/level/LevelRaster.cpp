/*
 * Maps pixel positions and field numbers to blocks of fields and manages the grid those blocks
 * form. The grid is a rectangle of rows whose first block has the index originX;originY;
 * ensureSubRaster grows it around a wanted block, the trim methods and clear take blocks off its
 * edges into a pool, and takeSubRaster reuses them from there. computeLocation does the conversion
 * that the field lookups build on, and it adds blocks only when asked to create. update steps the
 * blocks in view and then the texts, which the raster owns.
 */
#include "level/LevelRaster.h"

#include <cmath>
#include <limits>

#include "foundation/Log.h"
#include "level/FieldIndex.h"
#include "level/LevelObject.h"
#include "level/LevelText.h"
#include "platform/Window.h"

namespace zel {

LevelRaster::LevelRaster()
{
    reset();
}

// The reset moves the grid's blocks into the pool, so the pool has to be emptied after it.
LevelRaster::~LevelRaster()
{
    reset();
    pool.clear();
}

void LevelRaster::update()
{
    view.follow();
    if (Window::getCurrent() != nullptr)
        updateArea(view.getVisibleArea());
    else
        view.logNoWindow();
    retireTexts();
}

void LevelRaster::updateArea(const VisibleArea& area)
{
    // One sampled field per block width and height: a block is stepped when
    // a sample falls in it.
    const int x0 = truncateToInt(area.minFieldX);
    const int y0 = truncateToInt(area.minFieldY);
    // A step of at least 1 keeps the loops moving while no block size is set. With blocks 16 wide
    // and an area from field 5 to 30, the samples are fields 5 and 21, one in each of two blocks.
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
        // Erasing shifts the next text into slot i, so i stays put. The entry goes before the text
        // is deleted, so the list holds no dangling pointer while the destructor runs.
        texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(i));
        delete text;
    }
}

void LevelRaster::render()
{
    if (Window::getCurrent() == nullptr) {
        view.logNoWindow();
        return;
    }
    renderArea(view.getVisibleArea());
}

void LevelRaster::renderArea(const VisibleArea& area)
{
    view.render(area);
}

// The raster keeps ownership of the returned text: the pointer is good until the text's own update
// returns false or deleteTexts runs. The result is null when maxTexts are live.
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

// Set this while the grid is empty. computeLocation divides by the new size at once, but blocks
// already in the grid keep the size takeSubRaster gave them.
void LevelRaster::setSubRasterSize(int width, int height)
{
    subRasterWidth = width;
    subRasterHeight = height;
}

LevelSubRaster* LevelRaster::getSubRaster(int sx, int sy) const
{
    if (rows.empty() || sx < originX || sy < originY)
        return nullptr;
    // Indices count from the origin, which may be negative: with originX -2, sx 1 is column 3. The
    // difference of two ints can exceed an int, hence long long.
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

// The block is emptied but stays allocated in the pool, so a Location still pointing at it can be
// read, and getField compares the index to notice that the block has moved on.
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

// Grows the grid until it includes sx;sy and keeps it a full rectangle. From a single block at
// 0;0, asking for 2;1 first adds a row and then two columns, giving six blocks.
void LevelRaster::ensureSubRaster(int sx, int sy)
{
    if (rows.empty()) {
        originX = sx;
        originY = sy;
        rows.emplace_back();
        rows.back().push_back(takeSubRaster(sx, sy));
        return;
    }
    // Rows come before columns: new rows are built from the present originX and width, and the
    // column steps below then widen them along with the old ones.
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
            // Counting down and inserting at the front leaves the blocks in ascending order:
            // originX 3 and sx 1 take 2, then 1, and added holds 1, 2. originX itself moves after
            // the last row, since this loop reads the old value for each row.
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
    // Rows have equal widths, so an empty first row means they are all empty. Dropping them keeps
    // the rule that an existing row has at least one block, which row.front() in ensureSubRaster
    // depends on.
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
    // The origin moves by what was actually taken, which is less than count when the rows are
    // shorter. Removing 2 columns from originX 2 leaves the first column at 4.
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
    // For columns 2 to 9 and n 6: kind 0 takes 7 to 9 and keeps n, kind 1 takes 6 to 9, kind 3
    // takes 2 to 6, and the default takes 2 to 5 and keeps n.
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
    // An n beyond the edge gives a negative count, such as 9 - 12 = -3 for kind 0, and trims
    // nothing. The upper bound is applied before narrowing to int.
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
    view.resetCenter();
    clear();
}

// Looks without creating: a field in a place with no block gives null, and the grid does not grow.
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
    // The masks are or-ed together, so objects with 1 and 4 give 5. A missing block reads as 0,
    // the same as an empty field.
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

// Down means rising y. The scan stops at the first field where no object has mask bit 0, and a
// place without a block counts as such, so it ends at the grid's edge at the latest. If fields 3
// to 5 have the bit, starting at 3 returns 6, and findFreeFieldUp from 5 returns 2.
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

// Floors instead of truncating, so negative positions fall into the right block: with fields 32
// wide and blocks 16 wide, pixel -40 is field -2, block -1, and field -2 + 16 = 14 inside it.
// Field and block sizes are divisors and must be non-zero. The block index and inner field are
// filled in even when subRaster stays null.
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

// base and out may be the same object, as the new position is computed before out is written.
void LevelRaster::offsetLocation(Location& out, const Location& base, float fieldsX, float fieldsY)
{
    computeLocation(out, base.globalPixelPositionX + fieldsX * static_cast<float>(fieldWidth),
                    base.globalPixelPositionY + fieldsY * static_cast<float>(fieldHeight), false);
}

// Aims at the field's centre, half a field from its edges, which leaves room for float rounding:
// field 3 at width 32 gives 112, and 112 / 32 floors to 3.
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
            // The blocks keep both counts, so the walk can stop as soon as the object's last entry
            // is gone; an object without entries visits no block.
            if (object->getFieldEntryCount() == 0 && object->getUpdateEntryCount() == 0)
                return;
            block->forget(object);
        }
    }
}

} // namespace zel
