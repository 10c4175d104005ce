#pragma once

#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testsupport {

// A lock on another opening of the folder, for one scope: to the program it
// is held by another process, as another program holds it (a copy of the
// program marks its hold: testsupport::FolderHolder). Also a look at whether
// another process could take the folder now.
class HeldFolder {
public:
    explicit HeldFolder(const std::string& folder) : descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY))
    {
        held = descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldFolder()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    bool held = false;

private:
    int descriptor;
};

} // namespace testsupport
