/*
 * Tests two sets of axis-aligned rectangles for overlap and keeps such a set in a binary cache
 * file. Rectangles gather in local coordinates through addLine, which grows the bounding box as it
 * goes. Offset, scale and margin are applied only during a test, so setOffset costs nothing per
 * rectangle. A test compares the bounding boxes first and goes on to single rectangles only if
 * these overlap. store and restore must agree on the order and width of the fields.
 */
#include "render/CollisionInfo.h"

#include <cstdint>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/Path.h"
#include "platform/RefusedFiles.h"
#include "platform/WholeFile.h"

namespace zel {

namespace {

// A header word of 4 bytes, two flag bytes, ten floats of 4 and a line count of 4 make 50; each
// line is four floats.
constexpr int headerBytes = 50;
constexpr int lineBytes = 16;

// One axis of a placed rectangle: the mapped ends of [lo - margin, hi + margin],
// smaller first, so a negative scale swaps them.
void placeInterval(float lo, float hi, float offset, float scale, float margin, float& start, float& end)
{
    // The margin is added before the scale, so it is scaled too. With lo 10, hi 20, margin 2,
    // scale -1 and offset 100, the ends 8 and 22 map to 92 and 78, giving 78 to 92.
    const float a = lo - margin;
    const float b = hi + margin;
    if (scale >= 0.0f) {
        start = a * scale + offset;
        end = b * scale + offset;
    } else {
        start = b * scale + offset;
        end = a * scale + offset;
    }
}

// A rectangle whose low end lies past its high end covers nothing on that
// axis, even when a negative scale would turn the mapped ends around.
bool axisOverlaps(float aLo, float aHi, float aOffset, float aScale, float aMargin, float bLo, float bHi,
                  float bOffset, float bScale, float bMargin)
{
    // Tested before mapping: 5 to 1 at scale -1 would come out as -5 to -1 and pass for a real
    // interval. The margin counts, so a large enough one opens a reversed interval again.
    if (aLo - aMargin > aHi + aMargin || bLo - bMargin > bHi + bMargin)
        return false;
    float aStart = 0.0f;
    float aEnd = 0.0f;
    float bStart = 0.0f;
    float bEnd = 0.0f;
    placeInterval(aLo, aHi, aOffset, aScale, aMargin, aStart, aEnd);
    placeInterval(bLo, bHi, bOffset, bScale, bMargin, bStart, bEnd);
    // Touching counts as overlap: 0 to 10 and 10 to 20 give low and high both 10.
    const float low = aStart > bStart ? aStart : bStart;
    const float high = aEnd < bEnd ? aEnd : bEnd;
    return low <= high;
}

// The cache file is little-endian, as this machine is.
template <class T>
void appendValue(std::vector<unsigned char>& bytes, const T& value)
{
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// False, and nothing taken, where the bytes end first.
template <class T>
bool takeValue(const std::string& bytes, std::size_t& at, T& value)
{
    // The position never passes the end, since it moves only after this check, so the unsigned
    // subtraction cannot wrap.
    if (bytes.size() - at < sizeof(T))
        return false;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    at += sizeof(T);
    return true;
}

} // namespace

int CollisionInfo::segmentTests = 0;

CollisionInfo::CollisionInfo() = default;

CollisionInfo::~CollisionInfo() = default;

void CollisionInfo::clear()
{
    // Placement, margins and the box flag survive. The old bounds stay readable too, until the
    // next addLine replaces them because valid is false.
    lines.clear();
    valid = false;
}

void CollisionInfo::translate(float dx, float dy)
{
    // Shifts the local coordinates and leaves the offset alone, so the scale applies to the shift:
    // dx 5 at scale 2 moves the outline by 10 in the world.
    bounds.x1 += dx;
    bounds.x2 += dx;
    bounds.y1 += dy;
    bounds.y2 += dy;
    for (Line& line : lines) {
        line.x1 += dx;
        line.x2 += dx;
        line.y1 += dy;
        line.y2 += dy;
    }
}

void CollisionInfo::addLine(float x1, float y1, float x2, float y2)
{
    lines.push_back(Line{x1, y1, x2, y2});
    if (!valid) {
        bounds = Line{x1, y1, x2, y2};
        valid = true;
        return;
    }
    if (x1 < bounds.x1)
        bounds.x1 = x1;
    if (x2 > bounds.x2)
        bounds.x2 = x2;
    if (y1 < bounds.y1)
        bounds.y1 = y1;
    if (y2 > bounds.y2)
        bounds.y2 = y2;
}

unsigned CollisionInfo::getLineCount() const
{
    return static_cast<unsigned>(lines.size());
}

const CollisionInfo::Line& CollisionInfo::getLine(unsigned index) const
{
    return lines.at(index);
}

void CollisionInfo::setOffset(float x, float y)
{
    offsetX = x;
    offsetY = y;
}

float CollisionInfo::getOffsetX() const
{
    return offsetX;
}

float CollisionInfo::getOffsetY() const
{
    return offsetY;
}

void CollisionInfo::setScale(float x, float y)
{
    scaleX = x;
    scaleY = y;
}

float CollisionInfo::getScaleX() const
{
    return scaleX;
}

float CollisionInfo::getScaleY() const
{
    return scaleY;
}

void CollisionInfo::setFlag(bool box)
{
    // With the flag set, the bounding box stands in for the lines in intersects and dump; the
    // lines themselves are kept.
    boxOnly = box;
}

bool CollisionInfo::getFlag() const
{
    return boxOnly;
}

void CollisionInfo::setMargin(float x, float y)
{
    marginX = x;
    marginY = y;
}

float CollisionInfo::getMarginX() const
{
    return marginX;
}

float CollisionInfo::getMarginY() const
{
    return marginY;
}

bool CollisionInfo::isValid() const
{
    return valid;
}

float CollisionInfo::getMinX() const
{
    // A local value without offset, scale or margin, like the other three limits; meaningful only
    // while isValid is true.
    return bounds.x1;
}

float CollisionInfo::getMinY() const
{
    return bounds.y1;
}

float CollisionInfo::getMaxX() const
{
    return bounds.x2;
}

float CollisionInfo::getMaxY() const
{
    return bounds.y2;
}

bool CollisionInfo::rectanglesOverlap(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2,
                                      float by2, float aOffsetX, float aOffsetY, float aScaleX, float aScaleY,
                                      float aMarginX, float aMarginY, float bOffsetX, float bOffsetY,
                                      float bScaleX, float bScaleY, float bMarginX, float bMarginY)
{
    ++segmentTests;
    if (!axisOverlaps(ax1, ax2, aOffsetX, aScaleX, aMarginX, bx1, bx2, bOffsetX, bScaleX, bMarginX))
        return false;
    return axisOverlaps(ay1, ay2, aOffsetY, aScaleY, aMarginY, by1, by2, bOffsetY, bScaleY, bMarginY);
}

bool CollisionInfo::overlapsPlaced(const Line& mine, const CollisionInfo& other, const Line& theirs) const
{
    return rectanglesOverlap(mine.x1, mine.y1, mine.x2, mine.y2, theirs.x1, theirs.y1, theirs.x2, theirs.y2,
                             offsetX, offsetY, scaleX, scaleY, marginX, marginY, other.offsetX, other.offsetY,
                             other.scaleX, other.scaleY, other.marginX, other.marginY);
}

bool CollisionInfo::intersects(const CollisionInfo& other, bool boundsOnly) const
{
    if (!valid || !other.valid)
        return false;
    // One test here can spare the pairwise loop below, which for 20 lines against 30 takes up to
    // 600.
    if (!overlapsPlaced(bounds, other, other.bounds))
        return false;
    if (boundsOnly || (boxOnly && other.boxOnly))
        return true;
    // A box outline meets the other's rectangles with its whole bounds, so it can hit where none
    // of its own lines reaches.
    if (boxOnly) {
        for (const Line& theirs : other.lines)
            if (overlapsPlaced(bounds, other, theirs))
                return true;
        return false;
    }
    if (other.boxOnly) {
        for (const Line& mine : lines)
            if (overlapsPlaced(mine, other, other.bounds))
                return true;
        return false;
    }
    for (const Line& mine : lines)
        for (const Line& theirs : other.lines)
            if (overlapsPlaced(mine, other, theirs))
                return true;
    return false;
}

bool CollisionInfo::store(const String& path) const
{
    // Written whole to a temporary file and renamed over the cache file, so a
    // killed program never leaves half a cache behind.
    std::vector<unsigned char> bytes;
    bytes.reserve(headerBytes + lineBytes * lines.size());
    appendValue(bytes, std::uint32_t{0});
    appendValue(bytes, static_cast<std::uint8_t>(valid ? 1 : 0));
    appendValue(bytes, static_cast<std::uint8_t>(boxOnly ? 1 : 0));
    // restore takes the fields in this very order, so a change here must be made there too.
    const float fields[] = {offsetX, offsetY, scaleX, scaleY, marginX, marginY,
                            bounds.x1, bounds.y1, bounds.x2, bounds.y2};
    for (float value : fields)
        appendValue(bytes, value);
    appendValue(bytes, static_cast<std::int32_t>(lines.size()));
    for (const Line& line : lines) {
        appendValue(bytes, line.x1);
        appendValue(bytes, line.y1);
        appendValue(bytes, line.x2);
        appendValue(bytes, line.y2);
    }
    AtomicFile file(path);
    if (file.hasError()) {
        Log::log("CollisionInfo", String("Failed to write ") + path + " (maybe the direction does not exist?)", 3);
        return false;
    }
    file.write(bytes.data(), bytes.size());
    if (!file.commit()) {
        Log::log("CollisionInfo", String("Failed to write ") + path + " (disk full?)", 3);
        return false;
    }
    Log::log("CollisionInfo", String("Successfully wrote ") + path, 4);
    return true;
}

bool CollisionInfo::restore(const String& path)
{
    // Read whole, so that a refusal notes the bytes refused.
    std::string bytes;
    if (!WholeFile::read(Path::toNative(path), WholeFile::assetLimit, bytes)) {
        RefusedFiles::note(path);
        Log::log("CollisionInfo", String("Failed to restore ") + path + " (file does not exist?)", 3);
        return false;
    }
    // Read into a copy, so a file that fails half way leaves this outline as it was.
    CollisionInfo read(*this);
    std::size_t at = 0;
    std::uint32_t header = 0;
    std::uint8_t validByte = 0;
    std::uint8_t boxByte = 0;
    // The chain stops at the first value that does not fit, and complete guards each later read,
    // so nothing is taken out of step after a short one.
    bool complete = takeValue(bytes, at, header) && takeValue(bytes, at, validByte) && takeValue(bytes, at, boxByte);
    read.valid = validByte != 0;
    read.boxOnly = boxByte != 0;
    float* const fields[] = {&read.offsetX, &read.offsetY, &read.scaleX, &read.scaleY, &read.marginX,
                             &read.marginY, &read.bounds.x1, &read.bounds.y1, &read.bounds.x2, &read.bounds.y2};
    for (float* field : fields)
        complete = complete && takeValue(bytes, at, *field);
    std::int32_t count = 0;
    complete = complete && takeValue(bytes, at, count);
    // The count comes from the file: the lines end where the bytes do.
    for (std::int32_t k = 0; complete && k < count; ++k) {
        Line line{0.0f, 0.0f, 0.0f, 0.0f};
        // With a count of 3 and bytes for only 2 lines, the third read fails and the whole restore
        // is refused; a count of zero or less reads none.
        complete = takeValue(bytes, at, line.x1) && takeValue(bytes, at, line.y1) && takeValue(bytes, at, line.x2) &&
                   takeValue(bytes, at, line.y2);
        if (complete)
            read.lines.push_back(line);
    }
    if (!complete) {
        RefusedFiles::note(path, Fingerprint(bytes.data(), bytes.size()));
        Log::log("CollisionInfo", String("Failed to restore ") + path, 3);
        return false;
    }
    RefusedFiles::forget(path);
    *this = std::move(read);
    return true;
}

void CollisionInfo::dump() const
{
    auto print = [](const Line& line) {
        std::cout << static_cast<double>(line.x1) << ";" << static_cast<double>(line.y1) << " - "
                  << static_cast<double>(line.x2) << ";" << static_cast<double>(line.y2) << std::endl;
    };
    // Prints local coordinates, before offset, scale and margin; for a box outline only the
    // bounds, the part that intersects uses.
    if (boxOnly) {
        print(bounds);
        return;
    }
    for (const Line& line : lines)
        print(line);
}

} // namespace zel
