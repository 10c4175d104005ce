/*
 * Derives two kinds of shape from the alpha of an image's frames, boxes for collision and a convex
 * polygon, and keeps both in cache files so that a later run can skip the scan. For each kind an
 * image-wide function walks the frames, and a step per frame tries the cache before it scans and
 * stores. Both scans read the same alpha map and shift their result by the collision handle before
 * storing, so values read back are ready for use. The image keeps the results, and its current
 * frame decides which one is answered.
 */
#include "level/ImageCollisionInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/ConvexHull.h"
#include "foundation/Log.h"
#include "foundation/Math.h"
#include "platform/AtomicFile.h"
#include "platform/Path.h"
#include "platform/RefusedFiles.h"
#include "platform/WholeFile.h"
#include "render/BitmapAccess.h"
#include "render/CollisionInfo.h"
#include "render/Image.h"

namespace zel {

namespace {

// The frame's alpha inside its one-pixel inset, row by row (columns x rows,
// both 0 for a frame too small to have an inside).
std::vector<std::uint8_t> alphaMap(const Image::Frame& frame, int& columns, int& rows)
{
    // The first column and row of the frame are left out, so map cell 0 is frame pixel 1: a 33 x
    // 17 frame gives 32 x 16 cells.
    columns = frame.width - 1;
    rows = frame.height - 1;
    if (columns < 1 || rows < 1) {
        columns = rows = 0;
        return {};
    }
    const BitmapAccess& access = BitmapAccess::get();
    std::vector<std::uint8_t> map(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            map[static_cast<std::size_t>(r) * columns + c] =
                static_cast<std::uint8_t>(access.pixel(frame.bitmap, frame.x + 1 + c, frame.y + 1 + r) >> 24);
    return map;
}

CollisionInfo* buildFrameCollisionInfo(Image& image, int frameIndex, int passes, int alphaThreshold, bool boxOnly,
                                       float sizeX, float sizeY)
{
    const Image::Frame* record = image.getFrameRecord(frameIndex);
    if (record == nullptr)
        return nullptr;
    const Image::Frame& frame = *record;
    if (frame.bitmap == nullptr)
        return nullptr;

    // The name holds just the image name and the frame, so a stored outline is used whatever
    // passes, threshold or margin the caller asks for.
    const String path = collisionCacheFileName(image, frameIndex, ".cic");
    CollisionInfo* info = new CollisionInfo();
    if (info->restore(path))
        return info;
    // A cache cut short has already put part of its values in; build on a
    // fresh outline rather than on those.
    delete info;
    info = new CollisionInfo();

    int columns = 0;
    int rows = 0;
    std::vector<std::uint8_t> map = alphaMap(frame, columns, rows);
    float f = 1.0f;
    // Each pass averages blocks of 2 x 2 cells and doubles f, the size of a cell in pixels. An odd
    // last column or row is dropped, so 33 columns become 16. Alphas 255, 255, 0 and 0 average to
    // 510 / 4 = 127, which a threshold of 128 does not count as solid.
    for (int pass = 0; pass < passes; ++pass) {
        f *= 2.0f;
        const int halfColumns = columns / 2;
        const int halfRows = rows / 2;
        std::vector<std::uint8_t> half(static_cast<std::size_t>(halfColumns) * static_cast<std::size_t>(halfRows));
        for (int r = 0; r < halfRows; ++r) {
            for (int c = 0; c < halfColumns; ++c) {
                auto at = [&](int cc, int rr) { return static_cast<int>(map[static_cast<std::size_t>(rr) * columns + cc]); };
                const int sum = at(2 * c, 2 * r) + at(2 * c + 1, 2 * r) + at(2 * c, 2 * r + 1) + at(2 * c + 1, 2 * r + 1);
                half[static_cast<std::size_t>(r) * halfColumns + c] = static_cast<std::uint8_t>(sum / 4);
            }
        }
        map.swap(half);
        columns = halfColumns;
        rows = halfRows;
    }
    auto opaque = [&](int c, int r) {
        return static_cast<int>(map[static_cast<std::size_t>(r) * columns + c]) >= alphaThreshold;
    };

    if (boxOnly) {
        // The bounds start inverted, so maxC is still -1 when no cell is solid, and no box is
        // added. Corners are cell origins: with f = 2, columns 3 to 7 give x 6 to 14.
        int minC = columns, minR = rows, maxC = -1, maxR = -1;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                if (!opaque(c, r))
                    continue;
                minC = std::min(minC, c);
                minR = std::min(minR, r);
                maxC = std::max(maxC, c);
                maxR = std::max(maxR, r);
            }
        }
        if (maxC >= 0)
            info->addLine(minC * f, minR * f, maxC * f, maxR * f);
    } else {
        // Each solid cell not yet covered starts a rectangle that grows by a column and a row in
        // turn until neither side can move. Growth asks for solid cells, not uncovered ones, so
        // rectangles may overlap. A solid block 3 wide and 2 high grows to 2 x 1, 2 x 2 and 3 x 2
        // and yields one entry with corners (0, 0) and (2, 1) times f.
        std::vector<std::uint8_t> covered(map.size(), 0);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                if (!opaque(c, r) || covered[static_cast<std::size_t>(r) * columns + c])
                    continue;
                int x2 = c;
                int y2 = r;
                bool right = true;
                bool down = true;
                while (right || down) {
                    if (right) {
                        bool all = x2 + 1 < columns;
                        for (int rr = r; all && rr <= y2; ++rr)
                            all = opaque(x2 + 1, rr);
                        if (all)
                            ++x2;
                        else
                            right = false;
                    }
                    if (down) {
                        bool all = y2 + 1 < rows;
                        for (int cc = c; all && cc <= x2; ++cc)
                            all = opaque(cc, y2 + 1);
                        if (all)
                            ++y2;
                        else
                            down = false;
                    }
                }
                for (int rr = r; rr <= y2; ++rr)
                    for (int cc = c; cc <= x2; ++cc)
                        covered[static_cast<std::size_t>(rr) * columns + cc] = 1;
                info->addLine(c * f, r * f, x2 * f, y2 * f);
            }
        }
    }
    // Handle, flag and margin go in before store, because an outline restored from the cache is
    // returned above without any of these steps.
    info->translate(-image.getHandleX(Image::HANDLE_COLLISION), -image.getHandleY(Image::HANDLE_COLLISION));
    info->setFlag(boxOnly);
    info->setMargin(sizeX, sizeY);
    info->store(path);
    return info;
}

// Its own outline cache: a header word, a count, then that many values, and
// bytes after them are not looked at. The count is bounded by the bytes, so a
// broken file can neither make us allocate nor loop for nothing.
bool readOutline(const std::string& bytes, std::vector<float>& points)
{
    const std::size_t head = 8;
    if (bytes.size() < head)
        return false;
    std::int32_t count = 0;
    std::memcpy(&count, bytes.data() + 4, sizeof count);
    // A count of zero or less passes as an empty outline. The limit divides the bytes left, where
    // multiplying a huge count could overflow: a 20-byte file has room for (20 - 8) / 4 = 3
    // values, so a count of 4 is refused.
    const std::size_t values = count > 0 ? static_cast<std::size_t>(count) : 0;
    if (values > (bytes.size() - head) / sizeof(float))
        return false;
    points.resize(values);
    if (values > 0)
        std::memcpy(points.data(), bytes.data() + head, values * sizeof(float));
    return true;
}

// The caller must have checked that the frame exists and has a bitmap. The polygon is the hull of
// the cells farthest from the centre, one for each sector that has any, so details between them
// are lost. An empty answer leaves before the file is written.
std::vector<float> buildOutline(Image& image, int frameIndex)
{
    const Image::Frame& frame = *image.getFrameRecord(frameIndex);
    int columns = 0;
    int rows = 0;
    const std::vector<std::uint8_t> map = alphaMap(frame, columns, rows);

    double sumC = 0.0;
    double sumR = 0.0;
    int count = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (map[static_cast<std::size_t>(r) * columns + c] > 127) {
                sumC += c;
                sumR += r;
                ++count;
            }
        }
    }
    if (count == 0)
        return {};
    const float cx = static_cast<float>(sumC) / static_cast<float>(count);
    const float cy = static_cast<float>(sumR) / static_cast<float>(count);
    std::cout << "GRAPHICAL CENTER IS AT " << cx << " ; " << cy << std::endl;

    struct Sector {
        bool found = false;
        float x = 0.0f;
        float y = 0.0f;
        float distance = -1.0f;
        float angle = 0.0f;
    };
    Sector sectors[8];
    for (int k = 0; k < 8; ++k)
        std::cout << "SECTOR " << k << " has an angle area from " << (45.0f * k - 22.5f) << " TO "
                  << (45.0f * k + 22.5f) << std::endl;

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (map[static_cast<std::size_t>(r) * columns + c] <= 127)
                continue;
            const float dx = static_cast<float>(c) - cx;
            const float dy = static_cast<float>(r) - cy;
            const float distance = Math::sqrt(dx * dx + dy * dy);
            // Rows grow downwards, so 90 degrees points down. Cells above the centre get negative
            // angles: -45 becomes 315 and falls in sector 7.
            float angle = Math::atan2(dy, dx);
            if (angle < 0.0f)
                angle += 360.0f;
            Sector& s = sectors[outlineSector(angle)];
            if (!s.found || distance > s.distance) {
                s.found = true;
                s.x = static_cast<float>(c);
                s.y = static_cast<float>(r);
                s.distance = distance;
                s.angle = angle;
            }
        }
    }

    Point2DList found;
    for (int k = 0; k < 8; ++k) {
        if (!sectors[k].found)
            continue;
        std::cout << "FOUND POINT " << sectors[k].x << " ; " << sectors[k].y << " in sector " << k
                  << " with angle=" << sectors[k].angle << std::endl;
        found.emplace_back(sectors[k].x, sectors[k].y);
    }
    const Point2DList hull = convexHull(found);
    std::cout << "CONVEXHULLOUTPUT SIZE: " << hull.size() << std::endl;
    if (hull.size() <= 2)
        return {};

    const float handleX = image.getHandleX(Image::HANDLE_COLLISION);
    const float handleY = image.getHandleY(Image::HANDLE_COLLISION);
    std::vector<float> corners;
    for (std::size_t j = 0; j + 1 < hull.size(); ++j) {
        std::cout << "VECTOR=" << j << " IS " << hull[j].first << " ; " << hull[j].second << std::endl;
        corners.push_back(hull[j].first - handleX);
        corners.push_back(hull[j].second - handleY);
    }
    std::vector<float> points;
    points.reserve(corners.size());
    // Corners are taken in pairs from the back, which reverses the winding but keeps x before y:
    // x0 y0 x1 y1 x2 y2 becomes x2 y2 x1 y1 x0 y0. The size is even and k ends at 0, so the
    // unsigned index does not wrap.
    for (std::size_t k = corners.size(); k >= 2; k -= 2) {
        points.push_back(corners[k - 2]);
        points.push_back(corners[k - 1]);
    }

    const String path = collisionCacheFileName(image, frameIndex, ".opo");
    const String shown = image.getName() + "_" + frameIndex + ".opo";
    AtomicFile file(path);
    if (file.hasError()) {
        Log::log("Image", String("Failed to write ") + shown + " (maybe the direction does not exist?)", 3);
        return points;
    }
    // This layout has to match readOutline: 4 bytes of header, 4 of count, then the floats. Four
    // corners are 8 values and 40 bytes. A failed write costs just the cache, as the points are
    // still returned.
    const std::uint32_t header = 0;
    const std::int32_t n = static_cast<std::int32_t>(points.size());
    file.write(&header, 4);
    file.write(&n, 4);
    file.write(points.data(), points.size() * sizeof(float));
    if (!file.commit())
        Log::log("Image", String("Failed to write ") + shown, 3);
    return points;
}

} // namespace

CollisionInfo* createCollisionInfo(Image& image, int passes, int alphaThreshold, bool boxOnly, float sizeX, float sizeY)
{
    if (image.getCollisionInfo() != nullptr)
        return image.getCollisionInfo();
    Log::log("Image", String("Creating collision info for ") + image.getName(), 4);
    // Frames that already have an outline keep it. One without a bitmap is set to null, so the
    // answer is null when that is the current frame.
    for (int i = 0; i < image.getFrameCount(); ++i) {
        CollisionInfo* info = image.getFrameRecord(i)->collisionInfo;
        if (info == nullptr)
            info = buildFrameCollisionInfo(image, i, passes, alphaThreshold, boxOnly, sizeX, sizeY);
        image.setFrameCollisionInfo(i, info);
    }
    return image.getCollisionInfo();
}

const std::vector<float>* createOutlinePolygon(Image& image)
{
    const Image::Frame* current = image.getFrameRecord(image.getFrame());
    if (current != nullptr && !current->points.empty())
        return &current->points;
    Log::log("Image", String("Creating outline polygon for ") + image.getName(), 4);
    for (int i = 0; i < image.getFrameCount(); ++i)
        if (image.getFrameRecord(i)->points.empty() && !image.isOutlineCreated())
            image.setFrameOutline(i, createOutlinePolygon(image, i));
    // Set after the loop, because the loop builds nothing once the flag is up. The record is then
    // fetched again, since its points may have changed.
    image.setOutlineCreated();
    current = image.getFrameRecord(image.getFrame());
    if (current == nullptr || current->points.empty())
        return nullptr;
    return &current->points;
}

std::vector<float> createOutlinePolygon(Image& image, int frameIndex)
{
    const Image::Frame* frame = image.getFrameRecord(frameIndex);
    if (frame == nullptr) {
        Log::log("Image", "createOutlinePolygon for non-existing frame", 3);
        return {};
    }
    if (frame->bitmap == nullptr)
        return {};
    const String path = collisionCacheFileName(image, frameIndex, ".opo");
    std::vector<float> points;
    // Read whole, so that a refusal notes the bytes refused.
    std::string bytes;
    // A file that reads well is final even if it holds no points. Otherwise the refusal is noted
    // before buildOutline writes to the same path.
    const bool opened = WholeFile::read(Path::toNative(path), WholeFile::assetLimit, bytes);
    if (opened && readOutline(bytes, points)) {
        RefusedFiles::forget(path);
        return points;
    }
    if (opened)
        RefusedFiles::note(path, Fingerprint(bytes.data(), bytes.size()));
    else
        RefusedFiles::note(path);
    const String shown = image.getName() + "_" + frameIndex + ".opo";
    if (!opened)
        Log::log("Image", String("Failed to restore ") + shown + " (file does not exist?)", 3);
    else
        Log::log("Image", String("Failed to restore ") + shown, 3);
    return buildOutline(image, frameIndex);
}

String collisionCacheFileName(Image& image, int frameIndex, const char* extension)
{
    // Image names come from index files: a separator or ".." in one must not
    // reach a file outside the cache folder. Plain names stay as they are.
    std::string safe = image.getName().getText();
    // Where char is signed, the cast keeps bytes from 0x80 up, as in UTF-8 names, from comparing
    // as negative and being replaced. The name "../up" becomes ".._up" here and "___up" below, so
    // frame 3 ends in "___up_3.cic".
    for (char& c : safe)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    for (std::size_t at = safe.find(".."); at != std::string::npos; at = safe.find("..", at))
        safe.replace(at, 2, "__");
    return String("Cache/CollisionInfo/") + String(safe) + "_" + frameIndex + extension;
}

// A range includes its lower end: 22.5 belongs to sector 1 and 337.5 to sector 0. Sector 0 is what
// the ranges 1 to 7 leave over, which joins 337.5 to 360 with 0 to 22.5.
int outlineSector(float degrees)
{
    for (int k = 1; k < 8; ++k)
        if (degrees >= 45.0f * k - 22.5f && degrees < 45.0f * k + 22.5f)
            return k;
    return 0;
}

} // namespace zel
