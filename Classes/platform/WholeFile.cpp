#include "platform/WholeFile.h"

#include <cstdio>

namespace zel {

bool WholeFile::read(const std::string& nativePath, std::string& out)
{
    std::FILE* file = std::fopen(nativePath.c_str(), "rb");
    if (file == nullptr)
        return false;
    char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        out.append(chunk, got);
    std::fclose(file);
    return true;
}

} // namespace zel
