#pragma once

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace testsupport {

// Runs with another working folder for one scope. When the folder cannot be
// entered nothing changes and entered() says so.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::string& folder)
    {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer))
            old = buffer;
        if (::chdir(folder.c_str()) != 0)
            old.clear();
    }
    ~ScopedWorkingFolder()
    {
        if (!old.empty() && ::chdir(old.c_str()) != 0)
            std::abort();
    }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

    bool entered() const { return !old.empty(); }

private:
    std::string old;
};

} // namespace testsupport
