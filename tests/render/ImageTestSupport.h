/*
 * Writes a 32-bit image file with every pixel byte 0xFF for each requested size and builds a
 * bitmap from its path. The object owns the returned bitmaps, so a pointer is valid only while it
 * lives.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "render/Bitmap.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace imagetest {

// Bitmaps of a given size, probed from small engine-format files.
class BitmapFiles {
public:
    zel::Bitmap* make(int width, int height)
    {
        const std::string path = folder / ("b" + std::to_string(bitmaps.size()) + ".zg");
        testsupport::writeFile(path, rendertest::zgFile(static_cast<unsigned>(width), static_cast<unsigned>(height),
                                                        32, rendertest::Bytes(std::size_t(width) * height * 4, 0xFF)));
        bitmaps.emplace_back(new zel::Bitmap(zel::String(path), 0));
        return bitmaps.back().get();
    }

private:
    testsupport::ScratchFolder folder;
    // Declared after the folder, so these are destroyed before it.
    std::vector<std::unique_ptr<zel::Bitmap>> bitmaps;
};

} // namespace imagetest
