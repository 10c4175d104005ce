#pragma once

#include <string>

#include "foundation/String.h"
#include "render/Bitmap.h"
#include "render/ImageHandler.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace vistest {

// Empties the image registry when made and when gone, so each test starts
// with only the sheets it makes. Declare it before them.
struct CleanRegistry {
    CleanRegistry() { zel::ImageHandler::getInstance()->unloadAll(); }
    ~CleanRegistry() { zel::ImageHandler::getInstance()->unloadAll(); }
};

// A 64 x 64 engine bitmap, 32 or 24 bits deep, registered with its index:
// "tile" has three frames of 16 x 16 visible pixels side by side (18 x 18
// with the one-pixel inset), "wide" one of 32 x 16 and "tall" one of 16 x 32.
class Sheet {
public:
    explicit Sheet(unsigned depth = 32, const std::string& name = "sheet")
    {
        const std::string path = folder / (name + ".zg");
        testsupport::writeFile(path, rendertest::zgFile(64, 64, depth, rendertest::Bytes(64 * 64 * depth / 8, 0xFF)));
        const std::string index = "image=" + name + "_tile\ndims=0 0 18 18\ndims=18 0 18 18\ndims=36 0 18 18\n"
                                  "image=" + name + "_wide\ndims=0 20 34 18\n"
                                  "image=" + name + "_tall\ndims=40 20 18 34\n";
        testsupport::writeFile(folder / (name + ".idx"), rendertest::Bytes(index.begin(), index.end()));
        bitmap = zel::ImageHandler::getInstance()->loadBitmap(zel::String(path), 0, 0, 1.0f);
    }

    zel::Bitmap* bitmap = nullptr;

private:
    testsupport::ScratchFolder folder;
};

} // namespace vistest
