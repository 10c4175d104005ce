#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolrun/tests/SetOfFiles.h"

// What the tests of the mend look at in a folder a killed run left: each
// name under it, the stage in it, a file put there by hand, and the users a
// child may become.
namespace toolruntest {

namespace fs = std::filesystem;

inline const uid_t nobody = 65534;

// The user given, for the rest of a child's life; false where the child
// cannot become him.
inline bool become(uid_t user)
{
    return user == ::geteuid() || (::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0);
}

// Each name under the folder, with its owner, its mode and what it holds.
inline std::map<std::string, std::string> treeOf(const fs::path& folder)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info;
        if (::lstat(entry.path().c_str(), &info) != 0)
            continue;
        tree[fs::relative(entry.path(), folder).string()] =
            std::to_string(info.st_uid) + " " + std::to_string(info.st_mode) + " " +
            (S_ISREG(info.st_mode) ? toolruntest::readFile(entry.path()) : std::string());
    }
    return tree;
}

// A file of somebody's put at a name by hand, as a rename puts it.
inline void putByHand(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path.string() + ".hand", std::ios::binary) << bytes;
    fs::rename(path.string() + ".hand", path);
}

inline std::string stageIn(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".vorn-commit-", 0) == 0)
            return entry.path().filename().string();
    return std::string();
}

} // namespace toolruntest
