#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace testsupport {

// Another umask for one scope.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : before(::umask(mask)) {}
    ~ScopedUmask() { ::umask(before); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t before;
};

// The permission bits of what stands at the path (links not followed), -1
// when nothing does.
inline int permissionsOf(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

} // namespace testsupport
