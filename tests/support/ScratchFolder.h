#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace testsupport {

// A fresh folder, removed with everything in it at the end (read-only parts
// too). The pattern ends in XXXXXX; a relative one is made in the working
// folder, so a fuzzer's crash inputs stay where it was started. `path` is
// empty when the folder could not be made.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& pattern = "/tmp/zeltestXXXXXX")
    {
        std::string name = pattern;
        if (::mkdtemp(&name[0]) == nullptr)
            return;
        path = std::filesystem::absolute(name).string();
    }
    ~ScratchFolder()
    {
        if (!path.empty())
            std::system(("chmod -R u+rwx '" + path + "' 2>/dev/null; rm -rf '" + path + "'").c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string operator/(const std::string& name) const { return path + "/" + name; }

    // Writes the bytes as they are, making the folders on the way: line ends
    // are the test's business.
    void write(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path file = std::filesystem::path(path) / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    void makeFolder(const std::string& relative) const
    {
        std::filesystem::create_directories(std::filesystem::path(path) / relative);
    }

    std::string path;
};

} // namespace testsupport
