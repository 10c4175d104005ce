#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "support/ScratchFolder.h"

// Files for the fuzz targets of readers that open files by name: each input
// becomes a file in a scratch folder, read there by the program's own code.
namespace fuzzfiles {

// A scratch folder made in the starting folder, where libFuzzer also writes
// a crash's input; the run cannot go on without it.
class ScratchFolder : public testsupport::ScratchFolder {
public:
    explicit ScratchFolder(const std::string& stem) : testsupport::ScratchFolder(stem + "XXXXXX")
    {
        if (path.empty())
            std::abort();
    }
};

// The bytes as the whole file, its folders made first. A new file each time:
// ext4 writes out a file that is cut to nothing and written again at once,
// which would take most of the fuzzer's time.
inline void write(const std::string& path, std::string_view bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ::unlink(path.c_str());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        std::abort();
}

inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The folder a seed maker writes into, given as its argument; made when missing.
inline std::string seedFolder(const char* argument)
{
    const std::string folder = std::filesystem::absolute(argument).string();
    std::filesystem::create_directories(folder);
    return folder;
}

// A file the program wrote into the user data folder (APPDATA), copied into
// the seed folder under that name.
inline void keepSeed(const std::string& written, const std::string& folder, const std::string& name)
{
    const char* appData = std::getenv("APPDATA");
    if (appData == nullptr)
        std::abort();
    std::filesystem::copy_file(std::string(appData) + "/Vorn/" + written, folder + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
}

// The working folder for one input: the fuzzer's own relative paths stay
// valid between inputs.
class Inside {
public:
    explicit Inside(const std::string& folder) : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~Inside() { std::filesystem::current_path(previous); }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

private:
    std::filesystem::path previous;
};

} // namespace fuzzfiles
