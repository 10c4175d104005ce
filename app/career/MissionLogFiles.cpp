#include "career/MissionLogFiles.h"

#include <algorithm>

#include <sys/stat.h>

#include "platform/Path.h"

namespace {

// A log's files are looked at and opened every few seconds, hundreds of them,
// and a look at a path costs as much as reading a file's bytes: the path as
// written is tried first, and the resolution of its case (Path) is left to
// the names that do not exist as written, the last of the log among them.
std::string writtenPath(const zel::String& name)
{
    std::string native = name.getText();
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

bool statOf(const zel::String& name, struct stat& info)
{
    const std::string written = writtenPath(name);
    if (::stat(written.c_str(), &info) == 0)
        return true;
    const std::string resolved = zel::Path::toNative(name);
    return resolved != written && ::stat(resolved.c_str(), &info) == 0;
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
        if (statOf(n == 0 ? fileName : partName(base, n, suffix), info)) {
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
    const std::string written = writtenPath(name);
    file.emplace(written, limit);
    if (!file->isOpen()) {
        // Refused as written (a folder, a device, too large): Path finds the
        // same entry, and it stays refused.
        const std::string resolved = zel::Path::toNative(name);
        if (resolved != written)
            file.emplace(resolved, limit);
    }
    if (!file->isOpen() || file->getSize() == 0)
        file.reset();
    return file.has_value();
}
