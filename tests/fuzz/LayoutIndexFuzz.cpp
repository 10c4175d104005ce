// Fuzz target: the reader of layout index files and the definitions made
// from its elements.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/Log.h"
#include "foundation/String.h"
#include "layout/LayoutHandler.h"
#include "support/ScratchFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A scratch file of its own in the temporary folder, removed at exit.
    static const testsupport::ScratchFolder folder("/tmp/layoutfuzzXXXXXX");
    static const std::string path = folder / "fz.txt";
    if (folder.path.empty())
        std::abort();
    static const bool quiet = (zel::Log::disable(), true);
    (void)quiet;

    // The first two bytes pick the image size the scale divides by, 0 included.
    int width = 0;
    int height = 0;
    if (size >= 2) {
        width = data[0] % 4 == 0 ? 0 : data[0] * 8;
        height = data[1] % 4 == 0 ? 0 : data[1] * 8;
        data += 2;
        size -= 2;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, size, 1, file) != 1)
        std::abort();
    std::fclose(file);

    zel::LayoutHandler::readIndexFile(path.c_str(), "fz", width, height);

    // Every element as if its colour had been found, so the define path runs
    // on whatever names, layouts and numbers the file gave.
    std::vector<zel::LayoutElement> found = zel::LayoutHandler::getElements();
    zel::LayoutHandler::clearElements();
    for (zel::LayoutElement& e : found) {
        e.found = true;
        e.x = e.red;
        e.y = e.green;
        e.width = e.blue;
        e.height = e.scrollInX;
        zel::LayoutHandler::addElement(e);
    }
    zel::LayoutHandler::defineElements();
    delete zel::LayoutHandler::getInstance();
    return 0;
}
