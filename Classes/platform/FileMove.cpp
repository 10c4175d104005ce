#include "platform/FileMove.h"

#include <cerrno>
#include <climits>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/NumberedNames.h"
#include "platform/OpenFolder.h"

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
int renameNotReplacing(int folder, const std::string& from, const std::string& to)
{
    if (lacking.noReplaceRename)
        return noWay;
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    return unsupported(errno) ? noWay : errno;
}

int renameToFreeName(int folder, const std::string& from, const std::string& to)
{
    struct stat existing {};
    if (::fstatat(folder, to.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

// The folder is listed once; only copies made by others since then can take
// the names tried after it.
const int maxNumberedTries = 1000;

// The longest name the folder takes, as far as the system tells.
std::size_t longestNameIn(int folder)
{
    const long longest = folder == AT_FDCWD ? ::pathconf(".", _PC_NAME_MAX) : ::fpathconf(folder, _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

} // namespace

std::vector<std::string> FileMove::numberedNamesPast(int folder, const std::string& stem, std::size_t count)
{
    return NumberedNames::next(OpenFolder::namesIn(folder), stem, count, longestNameIn(folder));
}

int FileMove::toNumberedName(int folder, const std::string& from, const std::string& stem, std::string* to)
{
    std::vector<std::string> names = OpenFolder::namesIn(folder);
    std::size_t longest = longestNameIn(folder);
    bool shortened = false;
    int error = EEXIST;
    for (int attempt = 0; attempt < maxNumberedTries; ++attempt) {
        const std::string name = NumberedNames::next(names, stem, 1, longest).front();
        error = withoutReplacing(folder, from, name);
        if (error == 0 && to != nullptr)
            *to = name;
        // A file system that takes shorter names than it said: the lowest
        // free numbers then, which are short.
        if (error == ENAMETOOLONG && !shortened) {
            shortened = true;
            const std::size_t slash = name.rfind('/');
            longest = (slash == std::string::npos ? name.size() : name.size() - slash - 1) - 1;
        } else if (error != EEXIST) {
            break;
        }
        names.push_back(name);
    }
    return error;
}

int FileMove::withoutReplacing(int folder, const std::string& from, const std::string& to)
{
    const int renamed = renameNotReplacing(folder, from, to);
    if (renamed != noWay)
        return renamed;
    if (!lacking.hardLinks) {
        if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
            if (::unlinkat(folder, from.c_str(), 0) == 0)
                return 0;
            const int error = errno;
            ::unlinkat(folder, to.c_str(), 0);
            return error;
        }
        // FAT answers EPERM: it has no hard links at all.
        if (!unsupported(errno) && errno != EPERM && errno != EMLINK)
            return errno;
    }
    return renameToFreeName(folder, from, to);
}

int FileMove::outOfTheWay(int folder, const std::string& from, const std::string& to)
{
    const int renamed = renameNotReplacing(folder, from, to);
    return renamed != noWay ? renamed : renameToFreeName(folder, from, to);
}

void FileMove::pretendLacking(const Lacking& pretended)
{
    lacking = pretended;
}

} // namespace zel
