/*
 * Feeds the leading bytes of a regular file into a fingerprint through a fixed buffer, with the
 * fingerprint's own size as the loop's progress.
 */
#include "platform/FileDigest.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

bool FileDigest::of(int folder, const std::string& name, std::uint64_t count, Links links, Fingerprint& digest)
{
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
    const int descriptor = ::openat(folder, name.c_str(), flags);
    if (descriptor < 0)
        return false;
    struct stat info {};
    // Asked of the open descriptor, so the file judged is the one read, even if the name changes
    // hands.
    bool readable = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    digest = Fingerprint();
    char buffer[65536];
    while (readable && digest.getSize() < count) {
        // For a count of 100000, a full first read takes 65536 and the next asks for 34464.
        const std::uint64_t left = count - digest.getSize();
        const ssize_t got = ::read(descriptor, buffer, left < sizeof buffer ? left : sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            readable = false;
        if (got <= 0)
            break;
        digest.add(buffer, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return readable;
}

} // namespace zel
