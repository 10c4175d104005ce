/*
 * Opens a folder, locks it and reads its names through one descriptor, which a single object owns
 * and closes. open() must succeed first, as hold(), list() and real() work on that descriptor.
 * Device and inode are read from it too, so isSame() compares the folders opened, not their paths.
 */
#include "toolrun/HeldFolder.h"

#include <cerrno>
#include <climits>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "toolrun/ToolRun.h"

HeldFolder::~HeldFolder()
{
    // The lock has no release of its own: it goes with the descriptor.
    if (descriptor >= 0)
        ::close(descriptor);
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
{
    *this = std::move(other);
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept
{
    if (this != &other) {
        if (descriptor >= 0)
            ::close(descriptor);
        // The -1 left behind keeps other's destructor from closing the descriptor taken over here.
        descriptor = std::exchange(other.descriptor, -1);
        locked = std::exchange(other.locked, false);
        folderDevice = other.folderDevice;
        folderInode = other.folderInode;
        shownName = std::move(other.shownName);
        listing = std::move(other.listing);
    }
    return *this;
}

HeldFolder HeldFolder::open(const std::string& path, const std::string& shown)
{
    HeldFolder folder;
    folder.shownName = shown;
    folder.descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info;
    if (folder.descriptor >= 0 && ::fstat(folder.descriptor, &info) != 0) {
        // close() may overwrite errno, from which the caller learns why fstat failed.
        const int error = errno;
        ::close(std::exchange(folder.descriptor, -1));
        errno = error;
    }
    if (folder.descriptor >= 0) {
        folder.folderDevice = info.st_dev;
        folder.folderInode = info.st_ino;
    }
    return folder;
}

bool HeldFolder::hold(int& error)
{
    // Tried without blocking first, so that a wait is announced only where there is one.
    int result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    if (result != 0 && errno == EWOULDBLOCK) {
        zel::Log::say(ToolRun::prefix(), shownName, ": waits while another process holds its lock");
        do
            result = ::flock(descriptor, LOCK_EX);
        while (result != 0 && errno == EINTR);
    }
    if (result == 0) {
        locked = true;
        return true;
    }
    // Where this gives true, locked stays false and error set: isLocked() tells the two outcomes
    // apart.
    error = errno;
    // A file system without locks (a network share without its lock
    // service) is written as if the run were alone, but nothing found there
    // is taken for a killed run's.
    return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

std::string HeldFolder::real() const
{
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    // readlink cuts a long path silently, so a length that fills the buffer counts as a failure
    // and gives an empty string.
    return length > 0 && static_cast<std::size_t>(length) < sizeof target ? std::string(target, length)
                                                                          : std::string();
}

bool HeldFolder::list(int& error)
{
    listing.clear();
    // A copy of the descriptor for the listing, which closes it.
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    // The copy shares its read position with descriptor: without the rewind, a second listing
    // would start where the first ended.
    DIR* folder = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (folder == nullptr) {
        error = errno;
        if (copy >= 0)
            ::close(copy);
        return false;
    }
    ::rewinddir(folder);
    // readdir returns null both at the end and on failure; only errno, cleared beforehand, tells
    // which.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            listing.push_back(name);
    }
    error = errno;
    ::closedir(folder);
    return error == 0;
}
