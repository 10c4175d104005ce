#include "career/MissionLogFiles.h"

#include <algorithm>

#include <sys/stat.h>

#include "platform/Path.h"

namespace {

// The path as written names the file whenever it exists as written, and then
// Path would only have checked that: the resolution of its case is left to
// the names that do not exist, the last of the log among them.
std::string nativePath(const zel::String& name)
{
    std::string native = name.getText();
    std::replace(native.begin(), native.end(), '\\', '/');
    struct stat info;
    if (::stat(native.c_str(), &info) == 0)
        return native;
    return zel::Path::toNative(name);
}

} // namespace

MissionLogFiles::Stamp MissionLogFiles::stampOf(const zel::String& fileName)
{
    std::string base;
    std::string suffix;
    splitName(fileName.getText(), base, suffix);
    Stamp stamp;
    for (int n = 0;; ++n) {
        FileStamp& file = stamp.emplace_back();
        struct stat info;
        if (::stat(nativePath(n == 0 ? fileName : partName(base, n, suffix)).c_str(), &info) == 0) {
            file.regular = S_ISREG(info.st_mode);
            file.size = static_cast<std::int64_t>(info.st_size);
            file.seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
            file.nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
        }
        if (!file.regular || file.size <= 0)
            return stamp;
    }
}

std::uint64_t MissionLogFiles::bytesOf(const Stamp& stamp)
{
    std::uint64_t total = 0;
    for (const FileStamp& file : stamp)
        if (file.regular && file.size > 0)
            total += static_cast<std::uint64_t>(file.size);
    return total;
}

// The "[0]" is looked for in the file name only, so a bracket in a folder
// name ("Games [SSD]") cannot take its place.
void MissionLogFiles::splitName(const std::string& path, std::string& base, std::string& suffix)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t bracket = path.find("[0]", nameStart);
    if (bracket == std::string::npos)
        bracket = path.find('[', nameStart);
    if (bracket == std::string::npos) {
        base = path;
        suffix.clear();
        return;
    }
    base = path.substr(0, bracket);
    const std::string rest = path.substr(bracket + 1);
    suffix = rest.size() > 2 ? rest.substr(2) : std::string();
}

zel::String MissionLogFiles::partName(const std::string& base, int part, const std::string& suffix)
{
    return zel::String(base) + "[" + part + "]" + suffix;
}

bool MissionLogFiles::open(const zel::String& name, std::size_t limit, std::optional<zel::WholeFile>& file)
{
    file.emplace(nativePath(name), limit);
    if (!file->isOpen() || file->getSize() == 0)
        file.reset();
    return file.has_value();
}
