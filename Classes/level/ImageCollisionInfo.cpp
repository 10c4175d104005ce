#include "level/ImageCollisionInfo.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/Log.h"
#include "render/CollisionInfo.h"
#include "render/Image.h"

namespace zel {

namespace {

CollisionInfo* buildFrameCollisionInfo(Image& image, int frameIndex, int passes, int alphaThreshold, bool boxOnly,
                                       float sizeX, float sizeY)
{
    const Image::Frame* record = image.getFrameRecord(frameIndex);
    if (record == nullptr)
        return nullptr;
    const Image::Frame& frame = *record;
    if (frame.bitmap == nullptr)
        return nullptr;

    const String path = image.cacheFileName(frameIndex, ".cic");
    CollisionInfo* info = new CollisionInfo();
    if (info->restore(path))
        return info;
    // A cache cut short has already put part of its values in; build on a
    // fresh outline rather than on those.
    delete info;
    info = new CollisionInfo();

    int columns = 0;
    int rows = 0;
    std::vector<std::uint8_t> map = image.alphaMap(frame, columns, rows);
    float f = 1.0f;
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
    info->translate(-image.getHandleX(Image::HANDLE_COLLISION), -image.getHandleY(Image::HANDLE_COLLISION));
    info->setFlag(boxOnly);
    info->setMargin(sizeX, sizeY);
    info->store(path);
    return info;
}

} // namespace

CollisionInfo* createCollisionInfo(Image& image, int passes, int alphaThreshold, bool boxOnly, float sizeX, float sizeY)
{
    if (image.getCollisionInfo() != nullptr)
        return image.getCollisionInfo();
    Log::log("Image", String("Creating collision info for ") + image.getName(), 4);
    for (int i = 0; i < image.getFrameCount(); ++i) {
        CollisionInfo* info = image.getFrameRecord(i)->collisionInfo;
        if (info == nullptr)
            info = buildFrameCollisionInfo(image, i, passes, alphaThreshold, boxOnly, sizeX, sizeY);
        image.setFrameCollisionInfo(i, info);
    }
    return image.getCollisionInfo();
}

} // namespace zel
