// Fuzz target: the level file reader and the map file reader. Each input is
// read as both, then walked as the level builder walks a map: every cell with
// its neighbourhood, recorded as an object, and the object list read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "foundation/Log.h"
#include "foundation/String.h"
#include "level/LevelMap.h"
#include "support/ScratchFolder.h"

namespace {

// A framed map: every row as long as the widest source row plus its border.
void checkFrame(const zel::LevelMap& map)
{
    if (map.getRowCount() < 2)
        __builtin_trap();
    for (int row = 0; row < map.getRowCount(); ++row)
        if (map.getRow(row).length() != map.getWidth() + 2)
            __builtin_trap();
}

void walk(zel::LevelMap& map)
{
    checkFrame(map);
    // Huge maps are walked in part: the reads are the same for every row.
    const int rows = map.getRowCount() - 2;
    const int lastRow = map.getWidth() > 0 && rows > 4096 / map.getWidth() ? 4096 / map.getWidth() : rows;
    map.clearObjects();
    volatile unsigned sum = 0;
    for (int y = 0; y < lastRow; ++y) {
        for (int x = 0; x < map.getWidth(); ++x) {
            const zel::String around = map.neighbourhood(x, y);
            if (around.length() != 9 || around[4] != map.cellAt(x, y))
                __builtin_trap();
            map.addObject(map.cellAt(x, y), 2 * x, 2 * y);
        }
    }
    for (int i = 0; i <= map.getObjectCount(); ++i)
        sum = sum + static_cast<unsigned>(map.getObjectX(i)) + static_cast<unsigned>(map.getObjectMaxX(i)) +
              static_cast<unsigned>(map.getObjectMaxY(i)) + static_cast<unsigned char>(map.getObjectChar(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const testsupport::ScratchFolder scratch("/tmp/levelfilefuzzXXXXXX");
    if (scratch.path.empty())
        std::abort();
    static const bool quiet = (zel::Log::disable(), true);
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    zel::LevelMap map;
    int stage = 0;
    map.loadLevelText(zel::String(bytes), stage);
    walk(map);

    const std::string mapFile = scratch.path + "/map.txt";
    std::FILE* file = std::fopen(mapFile.c_str(), "wb");
    if (file == nullptr || (size > 0 && std::fwrite(data, size, 1, file) != 1))
        std::abort();
    std::fclose(file);
    if (!map.loadMapFile(zel::String(mapFile)))
        return 0;
    walk(map);

    // A map read from a file has no line ends in its cells: saved and read
    // again it is the same map.
    const std::string savedFile = scratch.path + "/saved.txt";
    if (!map.saveMap(zel::String(savedFile)))
        std::abort();
    zel::LevelMap again;
    const bool read = again.loadMapFile(zel::String(savedFile));
    if (map.getWidth() > 0) {
        if (!read || again.getRowCount() != map.getRowCount())
            __builtin_trap();
        for (int row = 0; row < map.getRowCount(); ++row)
            if (again.getRow(row) != map.getRow(row))
                __builtin_trap();
    }
    return 0;
}
