#include "FrameRoom.h"

#include <algorithm>
#include <cstdint>

#include "render/Bitmap.h"
#include "render/ImageHandler.h"

namespace {

// A quarter covered counts as ink, so the stamp's patchy rules are seen whole.
const std::uint32_t inkAlpha = 64;

} // namespace

FrameRoom FrameRoom::ofImage(const std::string& name)
{
    const auto& images = zel::ImageHandler::getInstance()->getImages();
    const auto found = images.find(zel::String(name));
    if (found == images.end() || found->second.bitmap == nullptr || found->second.frames.empty())
        return FrameRoom();
    const zel::ImageHandler::Frame& frame = found->second.frames.front();
    zel::Bitmap& bitmap = *found->second.bitmap;
    if (!bitmap.setLoaded(0, true, true))
        return FrameRoom();
    return measure(bitmap, frame.x, frame.y, frame.width, frame.height);
}

FrameRoom FrameRoom::measure(zel::Bitmap& bitmap, int x, int y, int width, int height)
{
    FrameRoom room;
    room.width = width;
    room.height = height;
    auto inked = [&](int column, int row) { return (bitmap.getPixel(x + column, y + row) >> 24) >= inkAlpha; };
    // Rows and columns of the middle half: a gap in one rule's ink does not
    // let the room reach past it, and corner ornaments stay out of the measure.
    for (int row = height / 4; row < height - height / 4; ++row) {
        for (int column = 0; column < width / 2; ++column) {
            if (inked(column, row))
                room.left = std::max(room.left, column + 1);
            if (inked(width - 1 - column, row))
                room.right = std::max(room.right, column + 1);
        }
    }
    for (int column = width / 4; column < width - width / 4; ++column) {
        for (int row = 0; row < height / 2; ++row) {
            if (inked(column, row))
                room.top = std::max(room.top, row + 1);
            if (inked(column, height - 1 - row))
                room.bottom = std::max(room.bottom, row + 1);
        }
    }
    return room;
}
