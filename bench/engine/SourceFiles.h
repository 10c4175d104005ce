#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace benchsupport {

// The files below the source tree's folders given that end in `extension`,
// as paths from the tree's root, in byte order.
inline std::vector<std::string> sourceFilesUnder(std::initializer_list<const char*> folders,
                                                 const std::string& extension)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    for (const char* folder : folders)
        for (const fs::directory_entry& entry :
             fs::recursive_directory_iterator(std::string(ZEL_SOURCE_DIR) + "/" + folder))
            if (entry.is_regular_file() && entry.path().extension() == extension)
                names.push_back(fs::relative(entry.path(), ZEL_SOURCE_DIR).string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file of the source tree, by its path from the root.
inline std::vector<unsigned char> sourceFileBytes(const std::string& name)
{
    std::ifstream in(std::string(ZEL_SOURCE_DIR) + "/" + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

} // namespace benchsupport
