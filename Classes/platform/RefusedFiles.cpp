#include "platform/RefusedFiles.h"

#include <cerrno>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/Path.h"

namespace zel {

namespace {

// More refused copies of one file than this means something else is wrong.
const int maxAsideNames = 100;

std::set<std::string>& noted()
{
    static std::set<std::string> paths;
    return paths;
}

// A move that never replaces what has the new name: a second name first, so
// the file never goes missing, then the old name removed. Where the file
// system has no hard links, a rename after a look that the name is free.
int moveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0)
            return 0;
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    if (errno == EEXIST)
        return EEXIST;
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

void RefusedFiles::note(const String& path)
{
    const std::string native = Path::toNative(path);
    struct stat info {};
    if (::lstat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return;
    noted().insert(native);
}

bool RefusedFiles::isNoted(const String& path)
{
    return noted().count(Path::toNative(path)) != 0;
}

int RefusedFiles::setAsideBeforeReplacing(const std::string& nativePath)
{
    const auto found = noted().find(nativePath);
    if (found == noted().end())
        return 0;
    struct stat info {};
    if (::lstat(nativePath.c_str(), &info) != 0) {
        // Gone already: nothing left to lose.
        noted().erase(found);
        return 0;
    }
    int error = EEXIST;
    for (int number = 1; number <= maxAsideNames && error == EEXIST; ++number) {
        const std::string aside = nativePath + suffix + (number == 1 ? std::string() : "." + std::to_string(number));
        error = moveWithoutReplacing(nativePath, aside);
        if (error == 0) {
            noted().erase(found);
            Log::log("File", String(nativePath) + " could not be read, so it is kept as " + aside +
                                 " before a new one takes its place",
                     2);
        }
    }
    return error;
}

} // namespace zel
