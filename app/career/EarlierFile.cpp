/*
 * Compares a file with known bytes and tells a passing shortage from a real mismatch. Both file
 * checks open the path without following a link, and passingFailure sorts the errno that is left.
 * holdsExactly alone goes on to read through a link. Callers find the reason in errno after unread
 * or true, so nothing may disturb it before the return.
 */
#include "career/EarlierFile.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/WholeFile.h"

bool EarlierFile::passingFailure(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS || error == EAGAIN;
}

bool EarlierFile::unreadForNow(const std::string& path, std::uint64_t largest)
{
    struct stat info {};
    // lstat looks at the name itself, so a link is no regular file here and gives false, as do an
    // empty file and one over largest.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<std::uint64_t>(info.st_size) > largest)
        return false;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor >= 0) {
        ::close(descriptor);
        return false;
    }
    return passingFailure(errno);
}

EarlierFile::Holds EarlierFile::holdsExactly(const std::string& path, const void* bytes, std::size_t size)
{
    // O_NONBLOCK keeps a pipe at this name from holding up the open, and O_NOFOLLOW turns a link
    // into ELOOP, which the next test relies on.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0 && errno == ELOOP) {
        // A link (into a synced folder, say): read through as every reader
        // reads, never into what is not a regular file.
        zel::WholeFile through(path, std::numeric_limits<std::size_t>::max());
        descriptor = through.release();
        errno = through.getError();
    }
    if (descriptor < 0)
        return passingFailure(errno) ? Holds::unread : Holds::other;
    const unsigned char* expected = static_cast<const unsigned char*>(bytes);
    struct stat info {};
    bool same = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
                static_cast<std::uint64_t>(info.st_size) == size;
    std::size_t at = 0;
    char piece[65536];
    while (same && at < size) {
        const ssize_t got = ::read(descriptor, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && passingFailure(errno)) {
            // close may change errno, which the caller reads after unread.
            const int error = errno;
            ::close(descriptor);
            errno = error;
            return Holds::unread;
        }
        // The bound on got keeps memcmp inside expected when the file grows: with size 70000 and
        // 65536 compared, a read of more than 4464 is refused. A read of 0 before the end means
        // the file shrank.
        same = got > 0 && static_cast<std::size_t>(got) <= size - at &&
               std::memcmp(piece, expected + at, static_cast<std::size_t>(got)) == 0;
        at += got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    // Nothing past the end: the file may have grown since it was measured.
    same = same && ::read(descriptor, piece, 1) == 0;
    ::close(descriptor);
    return same ? Holds::same : Holds::other;
}
