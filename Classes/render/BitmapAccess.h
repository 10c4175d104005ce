#pragma once

#include <cstdint>

namespace zel {

class Bitmap;

// What images and the merger ask of a bitmap: the name of its texture, the
// name recorded after its last successful upload, and single pixels (ARGB,
// counted from the top-left corner). The default table asks the bitmap
// itself; tests install a table of their own, as the GL dispatch table is
// swapped, to draw with textures they made or pixels they chose.
struct BitmapAccess {
    unsigned int (*textureName)(Bitmap* bitmap);
    unsigned int (*uploadedTexture)(Bitmap* bitmap);
    std::uint32_t (*pixel)(Bitmap* bitmap, int x, int y);

    static const BitmapAccess& get();
    // nullptr goes back to the default table.
    static void install(const BitmapAccess* table);
};

} // namespace zel
