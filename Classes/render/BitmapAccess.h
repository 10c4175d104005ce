#pragma once

#include <cstdint>

namespace zel {

class Bitmap;

// What images need of a bitmap beyond its public interface: the name of its
// texture, the name recorded after its last successful upload, and single
// pixels (ARGB, counted from the top-left corner). Bitmap does not upload
// textures or answer pixels yet, so the default table answers 0 for all
// three: images then draw nothing and find no opaque pixel. Tests install a
// table of their own, as the GL dispatch table is swapped.
struct BitmapAccess {
    unsigned int (*textureName)(Bitmap* bitmap);
    unsigned int (*uploadedTexture)(Bitmap* bitmap);
    std::uint32_t (*pixel)(Bitmap* bitmap, int x, int y);

    static const BitmapAccess& get();
    // nullptr goes back to the default table.
    static void install(const BitmapAccess* table);
};

} // namespace zel
