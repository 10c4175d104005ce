#include "platform/WholeFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/OpenFolder.h"

namespace zel {
namespace {

std::string sizeRefusal(unsigned long long bytes, std::size_t limit)
{
    return "it holds " + std::to_string(bytes) + " bytes, more than the " + std::to_string(limit) +
           " bytes such a file may hold";
}

} // namespace

const char* WholeFile::kindName(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return nullptr;
}

std::string WholeFile::kindRefusal(mode_t mode)
{
    if (S_ISREG(mode))
        return std::string();
    if (S_ISDIR(mode))
        return "it is a folder";
    const char* name = kindName(mode);
    return name != nullptr ? std::string("it is ") + name + ", not a regular file" : "it is no regular file";
}

WholeFile::WholeFile(const std::string& nativePath, std::size_t limit)
    : path(nativePath), limit(limit)
{
    if (lookedRegular())
        openRegular();
}

WholeFile::WholeFile(const std::string& nativePath, std::size_t limit, SeenRegular)
    : path(nativePath), limit(limit)
{
    openRegular();
}

// Looked at before opening, so that no device is ever opened: opening some
// has effects of its own.
bool WholeFile::lookedRegular()
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        error = errno;
        reason = std::strerror(error);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        refuse(kindRefusal(info.st_mode));
        return false;
    }
    return true;
}

// Whatever stands at the path now, whatever a look before found: a link is
// not followed to be opened, since it may name a device by now, but walked
// once to a descriptor that opens nothing (O_PATH); what it leads to is
// looked at there, and only a regular file is opened, through that
// descriptor. What will not open otherwise is looked at for its reason.
// (Only a device node put at the path itself, or under a folder swapped
// meanwhile, could still be opened: making one takes root.)
void WholeFile::openRegular()
{
    const int failure = openChecked(path.c_str(), O_NOFOLLOW);
    if (failure == 0)
        return;
    if (failure != ELOOP) {
        lookedRegular();
        return;
    }
    int walked;
    do
        walked = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    while (walked < 0 && errno == EINTR);
    if (walked < 0) {
        error = errno;
        reason = std::strerror(error);
        return;
    }
    struct stat info;
    if (::fstat(walked, &info) != 0) {
        error = errno;
        reason = std::strerror(error);
    } else if (!S_ISREG(info.st_mode)) {
        refuse(kindRefusal(info.st_mode));
    } else if (openChecked(("/proc/self/fd/" + std::to_string(walked)).c_str(), 0) == ENOENT) {
        openResolved(info);
    }
    ::close(walked);
}

// Where /proc is not mounted: the link resolved by name, and the file there
// opened without following a link again, kept only if it is the one walked to.
void WholeFile::openResolved(const struct stat& walked)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        error = errno;
        reason = std::strerror(error);
        return;
    }
    openChecked(resolved, O_NOFOLLOW, &walked);
    std::free(resolved);
}

// 0 when the system opened the name; the file is kept if it holds a
// regular file within the limit (and the file walked to, when given).
// Otherwise the system's error.
int WholeFile::openChecked(const char* name, int flags, const struct stat* walked)
{
    // Without blocking: a FIFO may stand there after all. On a regular file
    // the flag changes nothing.
    do
        descriptor = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        error = errno;
        reason = std::strerror(error);
        return error;
    }
    struct stat info;
    if (::fstat(descriptor, &info) != 0) {
        error = errno;
        reason = std::strerror(error);
        ::close(descriptor);
        descriptor = -1;
        return 0;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(descriptor);
        descriptor = -1;
        refuse(kindRefusal(info.st_mode));
        return 0;
    }
    if (walked != nullptr && (info.st_dev != walked->st_dev || info.st_ino != walked->st_ino)) {
        ::close(descriptor);
        descriptor = -1;
        refuse("it changed while it was opened");
        return 0;
    }
    const unsigned long long bytes = info.st_size > 0 ? static_cast<unsigned long long>(info.st_size) : 0;
    if (bytes > limit) {
        ::close(descriptor);
        descriptor = -1;
        refuse(sizeRefusal(bytes, limit));
        return 0;
    }
    size = static_cast<std::size_t>(bytes);
    reason.clear();
    error = 0;
    return 0;
}

WholeFile::~WholeFile()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

void WholeFile::refuse(const std::string& why)
{
    reason = why;
    error = 0;
    Log::log("File", String("File ") + String(OpenFolder::shownPath(path)) + " not read: " + String(why), 2);
}

bool WholeFile::lookNow(struct statx& info) const
{
    return descriptor >= 0 &&
           ::statx(descriptor, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) == 0;
}

int WholeFile::release()
{
    const int released = descriptor;
    descriptor = -1;
    return released;
}

std::size_t WholeFile::read(char* to, std::size_t bytes)
{
    const std::size_t allowed = limit - consumed;
    return readRaw(to, bytes < allowed ? bytes : allowed);
}

std::size_t WholeFile::readRaw(char* to, std::size_t bytes)
{
    std::size_t got = 0;
    while (got < bytes && descriptor >= 0 && !atEnd) {
        const ssize_t step = ::read(descriptor, to + got, bytes - got);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            atEnd = true;
            break;
        }
        got += static_cast<std::size_t>(step);
    }
    consumed += got;
    return got;
}

bool WholeFile::read(const std::string& nativePath, std::size_t limit, std::string& out, std::string* reason)
{
    WholeFile file(nativePath, limit);
    if (!file.isOpen()) {
        if (reason != nullptr)
            *reason = file.getReason();
        return false;
    }
    // The size is a hint: the file may grow or shrink while it is read. One
    // byte past the limit tells a file that grew beyond it.
    const std::size_t start = out.size();
    std::size_t room = file.getSize() + 1;
    while (true) {
        const std::size_t at = out.size();
        const std::size_t left = limit - file.consumed;
        const std::size_t wanted = room <= left ? room : left + 1;
        out.resize(at + wanted);
        const std::size_t got = file.readRaw(&out[at], wanted);
        out.resize(at + got);
        if (file.consumed > limit) {
            out.resize(start);
            file.refuse("it grew past the " + std::to_string(limit) + " bytes such a file may hold");
            if (reason != nullptr)
                *reason = file.getReason();
            return false;
        }
        if (got < wanted)
            return true;
        room = 65536;
    }
}

} // namespace zel
