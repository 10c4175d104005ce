#pragma once

#include <string>

#include <sys/stat.h>

#include "render/BmpFixture.h"
#include "render/ScreenReader.h"

namespace rendertest {

// Keeps what a window test read back as "<name>.bmp" in the build's
// screenshot folder. False when the file cannot be written.
inline bool keepScreenshot(const ScreenReader& screen, int width, int height, const std::string& name)
{
    const std::string folder = ZEL_SCREENSHOTS;
    ::mkdir(folder.c_str(), 0755);
    return writeBmp24(folder + "/" + name + ".bmp", width, height, [&](int x, int row) {
        const ScreenReader::Pixel p = screen.at(x, height - 1 - row);
        return Bgr{static_cast<unsigned char>(p.b), static_cast<unsigned char>(p.g), static_cast<unsigned char>(p.r)};
    });
}

} // namespace rendertest
