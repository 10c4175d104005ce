#include "render/BitmapAccess.h"

namespace zel {

namespace {

const BitmapAccess defaultTable = {
    [](Bitmap*) -> unsigned int { return 0; },
    [](Bitmap*) -> unsigned int { return 0; },
    [](Bitmap*, int, int) -> std::uint32_t { return 0; },
};

const BitmapAccess* installed = &defaultTable;

} // namespace

const BitmapAccess& BitmapAccess::get()
{
    return *installed;
}

void BitmapAccess::install(const BitmapAccess* table)
{
    installed = table ? table : &defaultTable;
}

} // namespace zel
