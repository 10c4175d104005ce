// Fuzz target: the collision cache readers, ".cic" (collision rectangles) and
// ".opo" (outline polygon). Each input is read as both.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "foundation/String.h"
#include "level/ImageCollisionInfo.h"
#include "render/Bitmap.h"
#include "render/CollisionInfo.h"
#include "render/Image.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"

namespace {

// The outline reader opens "Cache/CollisionInfo/" + name + "_0.opo" relative
// to the working folder: enter a scratch folder for one input only, so the
// fuzzer's own relative paths keep working.
const testsupport::ScratchFolder& scratch()
{
    static const testsupport::ScratchFolder folder("/tmp/collisionfuzzXXXXXX");
    if (folder.path.empty())
        std::abort();
    return folder;
}

void write(const std::string& name, const uint8_t* data, size_t size)
{
    scratch().write(name, std::string(reinterpret_cast<const char*>(data), size));
}

void checkRectangles(const uint8_t* data, size_t size)
{
    const testsupport::ScratchFolder& folder = scratch();
    write("Cache/CollisionInfo/fz_0.cic", data, size);
    zel::CollisionInfo info;
    const bool read = info.restore(zel::String(folder.path + "/Cache/CollisionInfo/fz_0.cic"));
    // Never more lines than the bytes after the 50-byte head can hold.
    const size_t room = size > 50 ? (size - 50) / 16 : 0;
    if (info.getLineCount() > room)
        __builtin_trap();
    if (!read)
        return;
    // What was read completely writes back and reads back the same.
    if (!info.store(zel::String(folder.path + "/copy.cic")))
        __builtin_trap();
    zel::CollisionInfo again;
    if (!again.restore(zel::String(folder.path + "/copy.cic")) || again.getLineCount() != info.getLineCount())
        __builtin_trap();
    for (unsigned i = 0; i < info.getLineCount(); ++i)
        if (std::memcmp(&info.getLine(i), &again.getLine(i), sizeof(zel::CollisionInfo::Line)) != 0)
            __builtin_trap();
    info.intersects(again, false);
}

void checkOutline(const uint8_t* data, size_t size)
{
    const testsupport::ScratchFolder& folder = scratch();
    write("Cache/CollisionInfo/fz_0.opo", data, size);
    // A bitmap that never loads: its pixels read as transparent, so a broken
    // cache rebuilds to an empty outline and only a good one gives corners.
    static zel::Bitmap bitmap(zel::String(folder.path + "/none.png"), 1);
    zel::Image image(&bitmap, 0, 0, 8, 8);
    image.setName("fz");
    std::vector<float> outline;
    {
        const testsupport::ScopedWorkingFolder inside(folder.path);
        if (!inside.entered())
            std::abort();
        outline = zel::createOutlinePolygon(image, 0);
    }
    if (!outline.empty() && outline.size() * 4 + 8 > size)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        zel::Log::disable();
        return true;
    }();
    (void)quiet;
    checkRectangles(data, size);
    checkOutline(data, size);
    return 0;
}
