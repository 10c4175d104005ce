#include "toolrun/FolderModes.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "toolrun/Stage.h"

namespace {

const mode_t othersWrite = S_IWGRP | S_IWOTH;

} // namespace

bool FolderModes::isKept(const struct stat& madeClosed)
{
    return (madeClosed.st_mode & othersWrite) == 0 && madeClosed.st_uid == ::geteuid();
}

bool FolderModes::othersMayWrite(const struct stat& folder, int parent, int& failure)
{
    // The probe is made only where a mode shows a folder open: on a file
    // system that keeps modes, that is rare, and on one that keeps none the
    // probe is one folder made and removed.
    failure = 0;
    return (folder.st_mode & othersWrite) != 0 && keptIn(parent, Stage::freshName(), failure) && failure == 0;
}

bool FolderModes::keptIn(int parent, const std::string& probeName, int& failure)
{
    // A stage's name, drawn afresh: a run killed before it removed the probe
    // leaves an empty folder at a stage's name, which the next run removes.
    failure = 0;
    if (::mkdirat(parent, probeName.c_str(), 0700) != 0) {
        failure = errno;
        return true;
    }
    struct stat info;
    const bool kept = ::fstatat(parent, probeName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || isKept(info);
    ::unlinkat(parent, probeName.c_str(), AT_REMOVEDIR);
    return kept;
}
