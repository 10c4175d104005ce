#pragma once

#include <string>

namespace zel {
class Bitmap;
}

// The room an image leaves for a text written over it: inside the innermost
// of the rules it draws around its edges, as the buttons' stamped double
// frame. Measured on the pixels, from the middle of each edge inward to just
// past the last inked pixel before the middle.
struct FrameRoom {
    // The image's size.
    int width = 0;
    int height = 0;
    // The clear room begins this far in from each edge.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // Of the image of that name in the registry, whose pixels are loaded for
    // the measure; all 0 without such an image or pixels.
    static FrameRoom ofImage(const std::string& name);
    // Of the rectangle of the bitmap, its pixels loaded.
    static FrameRoom measure(zel::Bitmap& bitmap, int x, int y, int width, int height);
};
