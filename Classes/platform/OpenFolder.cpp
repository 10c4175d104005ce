/*
 * Holds a folder by its open descriptor and turns that descriptor into paths where one is needed.
 * open records the real path once, for shown to build names from, while reach goes through the
 * descriptor's entry under /proc/self/fd and shownPath turns such a path back into a readable one.
 * Identity is decided by device and inode, not by comparing paths.
 */
#include "platform/OpenFolder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

namespace {

const std::string descriptorFolder = "/proc/self/fd/";

std::string linkOf(const std::string& link)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    // readlink adds no terminator and cuts a long target silently, so a result that fills the
    // buffer is treated as a failure and gives an empty string.
    return length > 0 && static_cast<std::size_t>(length) < sizeof target
               ? std::string(target, static_cast<std::size_t>(length))
               : std::string();
}

bool sameFolder(const struct stat& one, const struct stat& other)
{
    // Inode numbers are unique only within one device, so both must match.
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

} // namespace

OpenFolder::OpenFolder(int descriptor, const std::string& path)
    : descriptor(descriptor), real(path)
{
}

OpenFolder::~OpenFolder()
{
    close();
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : descriptor(other.descriptor), real(std::move(other.real))
{
    // The source gives up the descriptor, or its destructor would close the one now owned here.
    other.descriptor = -1;
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept
{
    // On self-assignment close() would drop the very descriptor to be kept.
    if (this != &other) {
        close();
        descriptor = other.descriptor;
        real = std::move(other.real);
        other.descriptor = -1;
    }
    return *this;
}

void OpenFolder::close()
{
    if (descriptor >= 0)
        ::close(descriptor);
    // Marks the folder closed, so a later close() does not close a number the system may have
    // given out again.
    descriptor = -1;
}

OpenFolder OpenFolder::open(const std::string& nativeFolder)
{
    const int opened = ::open(nativeFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return OpenFolder();
    // Named by what was opened, not by a second walk of the path, which a
    // link re-pointed meanwhile would lead elsewhere.
    std::string real = linkOf(descriptorFolder + std::to_string(opened));
    // Without a usable /proc link the path is resolved instead, and kept as given if that fails
    // too.
    if (real.empty() || real[0] != '/') {
        char resolved[PATH_MAX];
        real = ::realpath(nativeFolder.c_str(), resolved) != nullptr ? std::string(resolved) : nativeFolder;
    }
    return OpenFolder(opened, real);
}

std::string OpenFolder::shown(const std::string& name) const
{
    return real == "/" ? real + name : real + "/" + name;
}

std::string OpenFolder::reach(const std::string& name) const
{
    const std::string through = descriptorFolder + std::to_string(descriptor);
    struct stat there {}, held {};
    // The /proc path is used only if it leads to the same folder as the descriptor; otherwise the
    // recorded path is the answer.
    if (::stat(through.c_str(), &there) == 0 && ::fstat(descriptor, &held) == 0 && sameFolder(there, held))
        return through + "/" + name;
    return shown(name);
}

bool OpenFolder::isAt(const std::string& nativeFolder) const
{
    struct stat there {}, held {};
    return descriptor >= 0 && ::stat(nativeFolder.c_str(), &there) == 0 && ::fstat(descriptor, &held) == 0 &&
           sameFolder(there, held);
}

std::vector<std::string> OpenFolder::namesIn(int folder)
{
    std::vector<std::string> names;
    // A copy of the descriptor of its own for the listing, which closes it;
    // the copies share one position in the folder, so it starts over.
    const int copy = folder == AT_FDCWD ? ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                        : ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    // A folder that cannot be listed gives the same empty result as an empty one.
    if (copy < 0)
        return names;
    DIR* listing = ::fdopendir(copy);
    // fdopendir takes the copy over only on success, so here it must still be closed.
    if (listing == nullptr) {
        ::close(copy);
        return names;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

std::string OpenFolder::shownPath(const std::string& path)
{
    if (path.compare(0, descriptorFolder.size(), descriptorFolder) != 0)
        return path;
    std::size_t end = descriptorFolder.size();
    while (end < path.size() && path[end] >= '0' && path[end] <= '9')
        ++end;
    if (end == descriptorFolder.size() || end >= path.size() || path[end] != '/')
        return path;
    // The link is read now, so the descriptor must still be open: with 7 open on /data,
    // "/proc/self/fd/7/save.2" becomes "/data/save.2".
    const std::string folder = linkOf(path.substr(0, end));
    return folder.empty() ? path : folder + path.substr(end);
}

} // namespace zel
