#include "platform/WholeFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {

WholeFile::WholeFile(const std::string& nativePath)
{
    do
        descriptor = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return;
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        folder = true;
        atEnd = true;
    } else if (S_ISREG(info.st_mode) && info.st_size > 0) {
        size = static_cast<std::size_t>(info.st_size);
    }
}

WholeFile::~WholeFile()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

std::size_t WholeFile::read(char* to, std::size_t bytes)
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
    return got;
}

bool WholeFile::read(const std::string& nativePath, std::string& out)
{
    WholeFile file(nativePath);
    if (!file.isOpen())
        return false;
    // The size is a hint: the file may grow or shrink while it is read, and
    // only the bytes really read are kept.
    std::size_t room = file.getSize() + 1;
    while (true) {
        const std::size_t start = out.size();
        out.resize(start + room);
        const std::size_t got = file.read(&out[start], room);
        out.resize(start + got);
        if (got < room)
            return true;
        room = 65536;
    }
}

} // namespace zel
