#include "toolrun/ScratchFolder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/OpenFolder.h"
#include "toolrun/CommitSteps.h"
#include "toolrun/FolderModes.h"
#include "toolrun/ToolRun.h"

namespace {

// Made in the folder, and held with the system's advisory lock while its run
// lives: a folder without it may be one whose maker has not marked it yet.
const char heldMark[] = ".held";
// The letters mkdtemp draws.
const char drawnLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool isScratchName(const std::string& name, const std::string& tool)
{
    return name.size() == tool.size() + 7 && name.compare(0, tool.size(), tool) == 0 && name[tool.size()] == '-' &&
           name.find_first_not_of(drawnLetters, tool.size() + 1) == std::string::npos;
}

// Removes everything in the folder, never following a link; 0, or the
// reason something stays. In a scratch folder its mark goes last, and only
// once all else has: a run killed meanwhile, or a file that stays, leaves a
// folder the next run still knows for one a run held.
int removeAllIn(int folder, bool scratch, int* markHeld = nullptr)
{
    int failure = 0;
    for (const std::string& name : zel::OpenFolder::namesIn(folder)) {
        struct stat info;
        if ((scratch && name == heldMark) || ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0) {
                const int innerFailure = removeAllIn(inner, false);
                ::close(inner);
                if (innerFailure != 0 && failure == 0)
                    failure = innerFailure;
            }
        }
        CommitSteps::reached("remove a scratch file");
        if (::unlinkat(folder, name.c_str(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT &&
            failure == 0)
            failure = errno;
    }
    if (scratch && failure == 0) {
        // A FUSE file system (ntfs-3g) keeps a file removed while it is open
        // under a hidden name in its folder, which then cannot be removed.
        if (markHeld != nullptr && *markHeld >= 0)
            ::close(std::exchange(*markHeld, -1));
        CommitSteps::reached("remove a scratch file");
        if (::unlinkat(folder, heldMark, 0) != 0 && errno != ENOENT)
            failure = errno;
    }
    return failure;
}

// Removes the folders that runs of the tool which ended left in parent: its
// user's, marked held and held by no process now, own aside. Lists parent
// once. modesKept: whether parent's file system showed the run's own folder
// as it was made, for its user alone.
void removeLeft(const std::string& parent, const std::string& tool, const std::string& own, bool modesKept)
{
    const int folders = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folders < 0)
        return;
    for (const std::string& name : zel::OpenFolder::namesIn(folders)) {
        if (!isScratchName(name, tool) || name == own)
            continue;
        const int left = ::openat(folders, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info;
        if (left < 0)
            continue;
        int mark = ::openat(left, heldMark, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const int markFailure = errno;
        // A mark held now is a live run's; a file system without locks
        // cannot tell, and its folders stay. A folder held itself is one the
        // program of a live run is making a folder in. A run makes its folder
        // for its user alone: one that others may write in, or whose mark is
        // not the user's own file, is none a run made, whatever its name.
        // On a file system that keeps no modes every folder shows open to
        // all and the mount's owner's, and any user who may write there may
        // write in it: its mark is all there is to go by.
        struct stat markInfo;
        const uid_t user = ::geteuid();
        const bool mine = ::fstat(left, &info) == 0 &&
                          (!modesKept || (info.st_uid == user && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0)) &&
                          (mark < 0 || (::fstat(mark, &markInfo) == 0 && S_ISREG(markInfo.st_mode) &&
                                        (!modesKept || markInfo.st_uid == user)));
        const bool live = !mine || (mark >= 0 && ::flock(mark, LOCK_EX | LOCK_NB) != 0) ||
                          (mark < 0 && markFailure != ENOENT) || ::flock(left, LOCK_EX | LOCK_NB) != 0;
        const std::string shown = parent + "/" + name;
        if (!live && mark < 0) {
            // Never marked: empty, unless its maker is about to mark it,
            // which then finds it gone and makes another.
            ::unlinkat(folders, name.c_str(), AT_REMOVEDIR);
        } else if (!live) {
            if (const int failure = removeAllIn(left, true, &mark))
                zel::Log::say(ToolRun::prefix(), shown, ": a scratch folder a killed run left cannot be removed: ",
                              std::strerror(failure));
            else if (::unlinkat(folders, name.c_str(), AT_REMOVEDIR) == 0)
                zel::Log::say(ToolRun::prefix(), shown, ": removed, a scratch folder a killed run left");
        }
        if (mark >= 0)
            ::close(mark);
        ::close(left);
    }
    ::close(folders);
}

} // namespace

ScratchFolder::ScratchFolder(const std::string& tool)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string parent = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    // The tool may enter another folder before it is done with this one.
    if (parent.front() != '/') {
        char here[PATH_MAX];
        if (::getcwd(here, sizeof here) == nullptr)
            throw std::system_error(errno, std::generic_category(), "cannot make a scratch folder in " + parent);
        parent = std::string(here) + "/" + parent;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string pattern = parent + "/" + tool + "-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "cannot make a scratch folder in " + parent);
        descriptor = ::open(name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        held = ::openat(descriptor, heldMark, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        const int failure = errno;
        // Another run may hold the mark a moment to look at it, and remove
        // the folder meanwhile as a killed run's; a file system without
        // locks leaves it unheld, and so no run removes it.
        struct stat info;
        if (held >= 0) {
            while (::flock(held, LOCK_EX) != 0 && errno == EINTR) {
            }
            if (::fstat(held, &info) == 0 && info.st_nlink > 0) {
                folder = name.data();
                // Made 0700, the run's own folder shows whether parent keeps
                // modes: what killed runs left is looked for once it stands.
                removeLeft(parent, tool, folder.substr(parent.size() + 1),
                           ::fstat(descriptor, &info) != 0 || FolderModes::isKept(info));
                return;
            }
            ::close(std::exchange(held, -1));
        }
        ::close(std::exchange(descriptor, -1));
        // Removed by a run that took it for a killed run's before it was marked.
        if (held < 0 && failure != ENOENT)
            throw std::system_error(failure, std::generic_category(), "cannot mark the scratch folder " +
                                                                          std::string(name.data()));
    }
    throw std::system_error(EAGAIN, std::generic_category(), "cannot make a scratch folder in " + parent);
}

ScratchFolder::~ScratchFolder()
{
    removeAllIn(descriptor, true, &held);
    ::rmdir(folder.c_str());
    if (held >= 0)
        ::close(held);
    ::close(descriptor);
}
