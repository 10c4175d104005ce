#include "platform/FileMove.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

namespace {

FileMove::Lacking lacking;

// What a file system answers to a request it has no way to carry out, as
// against a refusal of this one move.
bool unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

const int noWay = -1;

// 0, the system's error number, or noWay where the file system cannot rename
// without replacing.
int renameNotReplacing(const std::string& from, const std::string& to)
{
    if (lacking.noReplaceRename)
        return noWay;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    return unsupported(errno) ? noWay : errno;
}

int renameToFreeName(const std::string& from, const std::string& to)
{
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

int FileMove::withoutReplacing(const std::string& from, const std::string& to)
{
    const int renamed = renameNotReplacing(from, to);
    if (renamed != noWay)
        return renamed;
    if (!lacking.hardLinks) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) == 0)
                return 0;
            const int error = errno;
            ::unlink(to.c_str());
            return error;
        }
        // FAT answers EPERM: it has no hard links at all.
        if (!unsupported(errno) && errno != EPERM && errno != EMLINK)
            return errno;
    }
    return renameToFreeName(from, to);
}

int FileMove::outOfTheWay(const std::string& from, const std::string& to)
{
    const int renamed = renameNotReplacing(from, to);
    return renamed != noWay ? renamed : renameToFreeName(from, to);
}

void FileMove::pretendLacking(const Lacking& pretended)
{
    lacking = pretended;
}

} // namespace zel
