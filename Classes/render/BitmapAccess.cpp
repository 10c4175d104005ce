/*
 * Routes bitmap queries through a replaceable table of function pointers, initially one that
 * forwards each call to the bitmap itself.
 */
#include "render/BitmapAccess.h"

#include "render/Bitmap.h"

namespace zel {

namespace {

const BitmapAccess defaultTable = {
    [](Bitmap* bitmap) -> unsigned int { return bitmap->getTexture(); },
    [](Bitmap* bitmap) -> unsigned int { return bitmap->getUploadedTexture(); },
    [](Bitmap* bitmap, int x, int y) -> std::uint32_t { return bitmap->getPixel(x, y); },
};

const BitmapAccess* installed = &defaultTable;

} // namespace

const BitmapAccess& BitmapAccess::get()
{
    return *installed;
}

void BitmapAccess::install(const BitmapAccess* table)
{
    // Only the pointer is kept, so the table must outlive its use.
    installed = table ? table : &defaultTable;
}

} // namespace zel
