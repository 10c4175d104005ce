/*
 * Translates backslash paths into ones that exist on a case-sensitive file system, and creates
 * folders with the user's rights only. toNative tries the path as given first and walks it
 * component by component only when that fails, listing a folder just for a component that is
 * missing there. createFolders works upwards by recursion to the first folder that exists, then
 * makes the missing ones through makeFolder on the way back.
 */
#include "platform/Path.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace zel {
namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool entryExists(const std::string& path)
{
    struct stat info;
    // lstat looks at the entry itself, so a link whose target is gone still counts as existing.
    return ::lstat(path.c_str(), &info) == 0;
}

// The entry of folder whose name equals name without regard to ASCII case;
// "" when none does.
std::string findIgnoringCase(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return std::string();
    std::string best;
    while (const dirent* entry = ::readdir(dir)) {
        std::string candidate(entry->d_name);
        // readdir gives entries in no fixed order; keeping the smallest match makes the choice the
        // same on every run.
        if (Path::equalsIgnoreCase(candidate, name) && (best.empty() || candidate < best))
            best = candidate;
    }
    ::closedir(dir);
    return best;
}

} // namespace

bool Path::equalsIgnoreCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

std::string Path::toNative(const String& path)
{
    return toNative(path.getText());
}

std::string Path::toNative(const std::string& path)
{
    std::string slashed(path);
    for (char& c : slashed) {
        if (c == '\\')
            c = '/';
    }
    if (slashed.empty() || entryExists(slashed))
        return slashed;

    std::string resolved;
    std::size_t start = 0;
    if (slashed[0] == '/') {
        resolved = "/";
        start = 1;
    }
    // The bound includes size(), so a path ending in "/" gets one last empty component, which adds
    // nothing and leaves the slash in place.
    while (start <= slashed.size()) {
        std::size_t end = slashed.find('/', start);
        if (end == std::string::npos)
            end = slashed.size();
        const std::string component = slashed.substr(start, end - start);
        const bool last = end == slashed.size();
        if (!component.empty() && component != "." && component != "..") {
            std::string candidate = resolved + component;
            if (!entryExists(candidate)) {
                std::string match = findIgnoringCase(resolved, component);
                // Nothing below a missing component can exist, so the rest is appended unchanged.
                // If only "saves" exists, "Saves\New\a.txt" gives "saves/New/a.txt".
                if (match.empty())
                    return resolved + slashed.substr(start);
                candidate = resolved + match;
            }
            resolved = candidate;
        } else {
            // Empty components, "." and ".." are copied without a lookup, so doubled slashes stay
            // as well.
            resolved += component;
        }
        if (!last)
            resolved += '/';
        start = end + 1;
    }
    return resolved;
}

bool Path::createFolders(const std::string& nativePath)
{
    if (nativePath.empty())
        return false;
    struct stat info;
    if (::stat(nativePath.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    std::size_t slash = nativePath.find_last_of('/');
    // Steps back over trailing slashes to find the parent: for "a/b/" from index 3 to 1, which
    // leaves "a".
    while (slash != std::string::npos && slash > 0 && slash + 1 == nativePath.size())
        slash = nativePath.find_last_of('/', slash - 1);
    // The parent's result is not needed, since a missing parent makes makeFolder below fail. A
    // bare name or a folder directly under "/" ends the recursion.
    if (slash != std::string::npos && slash > 0)
        createFolders(nativePath.substr(0, slash));
    const int error = makeFolder(AT_FDCWD, nativePath);
    // EEXIST can mean that another process made the folder since the check above, or that
    // something else has the name; stat tells which.
    if (error == 0 || error == EEXIST)
        return ::stat(nativePath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    return false;
}

int Path::makeFolder(int at, const std::string& name)
{
    if (::mkdirat(at, name.c_str(), userFolderMode) != 0)
        return errno;
    // The umask can only take rights away, the user's own among them. Given
    // back by the name just made, never through a link put there since.
    ::fchmodat(at, name.c_str(), userFolderMode, AT_SYMLINK_NOFOLLOW);
    return 0;
}

std::string Path::folderOf(const std::string& nativePath)
{
    // A trailing slash is not skipped: "a/b/" has the folder "a/b" and, in nameOf, an empty name.
    const std::size_t slash = nativePath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : nativePath.substr(0, slash);
}

std::string Path::nameOf(const std::string& nativePath)
{
    const std::size_t slash = nativePath.rfind('/');
    return slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
}

} // namespace zel
