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

// The path the file was found at; empty where it was not.
std::string statOf(const zel::String& name, struct stat& info)
{
    std::string written = writtenPath(name);
    if (::stat(written.c_str(), &info) == 0)
        return written;
    std::string resolved = zel::Path::toNative(name);
    if (resolved != written && ::stat(resolved.c_str(), &info) == 0)
        return resolved;
    return std::string();
}

void describe(const struct stat& info, MissionLogFiles::FileStamp& file)
{
    file.regular = S_ISREG(info.st_mode);
    file.size = static_cast<std::int64_t>(info.st_size);
    file.seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    file.nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    file.device = static_cast<std::uint64_t>(info.st_dev);
    file.inode = static_cast<std::uint64_t>(info.st_ino);
    file.changeSeconds = static_cast<std::int64_t>(info.st_ctim.tv_sec);
    file.changeNanoseconds = static_cast<std::int64_t>(info.st_ctim.tv_nsec);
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
        file.path = statOf(n == 0 ? fileName : partName(base, n, suffix), info);
        if (!file.path.empty())
            describe(info, file);
        if (!file.regular || file.size <= 0)
            return stamp;
    }
}

MissionLogFiles::Since MissionLogFiles::since(const FileStamp& seen, const struct stat& now)
{
    FileStamp looked;
    describe(now, looked);
    looked.path = seen.path;
    if (looked == seen)
        return Since::same;
    if (looked.regular && seen.regular && looked.device == seen.device && looked.inode == seen.inode &&
        looked.size > seen.size)
        return Since::grown;
    return Since::changed;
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

zel::String MissionLogFiles::partName(const std::string& base, int n, const std::string& suffix)
{
    return zel::String(base) + "[" + n + "]" + suffix;
}

bool MissionLogFiles::open(const FileStamp& seen, std::size_t limit, std::optional<zel::WholeFile>& file,
                           std::string& reason)
{
    file.reset();
    if (seen.path.empty()) {
        reason = "it is missing";
        return false;
    }
    // What is no regular file is looked at again, to be refused with its reason.
    if (seen.regular)
        file.emplace(seen.path, limit, zel::WholeFile::SeenRegular{});
    else
        file.emplace(seen.path, limit);
    reason = file->isOpen() && file->getSize() == 0 ? std::string("it is empty") : file->getReason();
    if (!file->isOpen() || file->getSize() == 0)
        file.reset();
    return file.has_value();
}
