#include "career/MissionLogFiles.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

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

bool lookAt(const std::string& path, struct statx& info)
{
    return ::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) == 0;
}

// The path the file was found at; empty where it was not.
std::string statOf(const zel::String& name, struct statx& info)
{
    std::string written = writtenPath(name);
    if (lookAt(written, info))
        return written;
    std::string resolved = zel::Path::toNative(name);
    if (resolved != written && lookAt(resolved, info))
        return resolved;
    return std::string();
}

void describe(const struct statx& info, MissionLogFiles::FileStamp& file)
{
    file.regular = S_ISREG(info.stx_mode);
    file.size = static_cast<std::int64_t>(info.stx_size);
    file.seconds = static_cast<std::int64_t>(info.stx_mtime.tv_sec);
    file.nanoseconds = static_cast<std::int64_t>(info.stx_mtime.tv_nsec);
    file.device = static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor));
    file.inode = static_cast<std::uint64_t>(info.stx_ino);
    file.changeSeconds = static_cast<std::int64_t>(info.stx_ctime.tv_sec);
    file.changeNanoseconds = static_cast<std::int64_t>(info.stx_ctime.tv_nsec);
    if (info.stx_mask & STATX_BTIME) {
        file.birthSeconds = static_cast<std::int64_t>(info.stx_btime.tv_sec);
        file.birthNanoseconds = static_cast<std::int64_t>(info.stx_btime.tv_nsec);
    }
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
        struct statx info;
        file.path = statOf(n == 0 ? fileName : partName(base, n, suffix), info);
        if (!file.path.empty())
            describe(info, file);
        if (!file.regular || file.size <= 0)
            return stamp;
    }
}

MissionLogFiles::Since MissionLogFiles::since(const FileStamp& seen, const struct statx& now)
{
    FileStamp looked;
    describe(now, looked);
    looked.path = seen.path;
    if (looked == seen)
        return Since::same;
    if (looked.regular && seen.regular && looked.device == seen.device && looked.inode == seen.inode &&
        looked.birthSeconds == seen.birthSeconds && looked.birthNanoseconds == seen.birthNanoseconds &&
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
