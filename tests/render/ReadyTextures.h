#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/Bitmap.h"
#include "render/DrawTestSupport.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace drawtest {

// 16 x 16 white bitmaps, each written to a folder of their own, whose
// textures the fakes report ready under the names a test chooses.
class ReadyTextures {
public:
    zel::Bitmap* make(unsigned int name)
    {
        const std::string path = folder / ("t" + std::to_string(name) + ".zg");
        testsupport::writeFile(path, rendertest::zgFile(16, 16, 32, rendertest::Bytes(16 * 16 * 4, 0xFF)));
        bitmaps.emplace_back(new zel::Bitmap(zel::String(path), 0));
        fakeBitmaps[bitmaps.back().get()] = {name, name, {}, nullptr};
        return bitmaps.back().get();
    }

private:
    testsupport::ScratchFolder folder;
    std::vector<std::unique_ptr<zel::Bitmap>> bitmaps;
};

} // namespace drawtest
