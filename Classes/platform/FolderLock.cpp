#include "platform/FolderLock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/Path.h"

namespace zel {

const char* const FolderLock::heldByCopyReason = "another copy of the program is running with this folder";
const char* const FolderLock::heldByOtherReason = "another program holds this folder";

namespace {

struct Held {
    dev_t device;
    ino_t inode;
    int descriptor;
    std::string folder;
};

struct Locks {
    std::vector<Held> held;
    // Folders whose file system gave no lock, said once each.
    std::set<std::pair<dev_t, ino_t>> saidUnlocked;
    bool stoodDown = false;
    bool stoodDownByCopy = false;
    std::string standDownReason;
};

// Never destroyed: the locks end with the process, after every static.
Locks& locks()
{
    static Locks& state = *new Locks();
    return state;
}

std::string realOf(const std::string& folder)
{
    char resolved[PATH_MAX];
    return ::realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : folder;
}

// A held folder removed since (a scratch folder, a user folder deleted) is
// no folder to write in any more: its lock goes, so that descriptors do not
// pile up with folders that come and go.
void letRemovedGo()
{
    auto& held = locks().held;
    held.erase(std::remove_if(held.begin(), held.end(),
                              [](const Held& folder) {
                                  struct stat info {};
                                  if (::fstat(folder.descriptor, &info) == 0 && info.st_nlink > 0)
                                      return false;
                                  ::close(folder.descriptor);
                                  return true;
                              }),
               held.end());
}

const Held* heldAs(const struct stat& info)
{
    for (const Held& folder : locks().held)
        if (folder.device == info.st_dev && folder.inode == info.st_ino)
            return &folder;
    return nullptr;
}

bool sameFile(const char* one, const char* other)
{
    struct stat a {}, b {};
    return ::stat(one, &a) == 0 && ::stat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the system names a process of this program's executable as the
// holder of the folder's lock. Where it does not tell (another user's
// process, another pid namespace, a file system whose device /proc/locks
// names otherwise), the holder is no known copy.
bool holderIsCopy(const struct stat& folder)
{
    std::FILE* table = std::fopen("/proc/locks", "re");
    if (table == nullptr)
        return false;
    bool copy = false;
    char line[256];
    // The table lists every lock of the system: it is read as far as a
    // bound, not to an end it chooses.
    for (int lines = 0; !copy && lines < 100000 && std::fgets(line, sizeof line, table) != nullptr; ++lines) {
        char kind[16] = {};
        long pid = 0;
        unsigned int major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::strstr(line, "->") != nullptr ||
            std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%llu", kind, &pid, &major, &minor, &inode) != 5)
            continue;
        if (std::strcmp(kind, "FLOCK") != 0 || pid <= 0 || major != ::major(folder.st_dev) ||
            minor != ::minor(folder.st_dev) || inode != static_cast<unsigned long long>(folder.st_ino))
            continue;
        const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
        copy = sameFile(exe.c_str(), "/proc/self/exe");
    }
    std::fclose(table);
    return copy;
}

FolderLock::Hold refusedHold(const std::string& folder, bool byCopy)
{
    FolderLock::Hold hold;
    hold.state = FolderLock::State::heldElsewhere;
    hold.byCopy = byCopy;
    hold.folder = folder;
    hold.reason = byCopy ? FolderLock::heldByCopyReason : FolderLock::heldByOtherReason;
    return hold;
}

FolderLock::Hold stoodDownHold(const std::string& folder)
{
    FolderLock::Hold hold = refusedHold(folder, locks().stoodDownByCopy);
    hold.reason = locks().standDownReason;
    return hold;
}

// The folder opened, and what it is: -1, with the reason, when it cannot be.
int openFolder(const std::string& nativeFolder, struct stat& info, std::string& reason)
{
    const int descriptor = ::open(nativeFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0 && ::fstat(descriptor, &info) == 0)
        return descriptor;
    reason = std::strerror(errno);
    if (descriptor >= 0)
        ::close(descriptor);
    return -1;
}

// The folder's lock as it stands now, without keeping it: for a folder a
// subfolder is made in, which is none of the folders written.
FolderLock::Hold look(const std::string& nativeFolder)
{
    if (locks().stoodDown)
        return stoodDownHold(nativeFolder);
    FolderLock::Hold hold;
    hold.folder = nativeFolder;
    struct stat info {};
    const int descriptor = openFolder(nativeFolder, info, hold.reason);
    if (descriptor < 0)
        return hold;
    if (heldAs(info) != nullptr) {
        hold.state = FolderLock::State::held;
    } else if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        hold.state = FolderLock::State::held;
        ::flock(descriptor, LOCK_UN);
    } else if (errno == EWOULDBLOCK) {
        hold = refusedHold(nativeFolder, holderIsCopy(info));
    }
    ::close(descriptor);
    return hold;
}

} // namespace

FolderLock::Hold FolderLock::take(const std::string& nativeFolder)
{
    Locks& state = locks();
    const std::string real = realOf(nativeFolder);
    if (state.stoodDown)
        return stoodDownHold(real);
    letRemovedGo();
    Hold hold;
    hold.folder = real;
    // Opened once and judged as opened: the lock belongs to the folder this
    // descriptor holds, whatever stands at its name afterwards.
    struct stat info {};
    const int descriptor = openFolder(nativeFolder, info, hold.reason);
    if (descriptor < 0)
        return hold;
    if (heldAs(info) != nullptr) {
        ::close(descriptor);
        hold.state = State::held;
        return hold;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        state.held.push_back({info.st_dev, info.st_ino, descriptor, real});
        hold.state = State::held;
        Log::log("FolderLock", String("Holding ") + real, 4);
        return hold;
    }
    const int error = errno;
    ::close(descriptor);
    if (error == EWOULDBLOCK) {
        hold = refusedHold(real, holderIsCopy(info));
        Log::log("FolderLock", String("Not writing in ") + real + ": " + hold.reason, 3);
        return hold;
    }
    hold.reason = std::strerror(error);
    if (state.saidUnlocked.insert({info.st_dev, info.st_ino}).second)
        Log::log("FolderLock", String("Cannot lock ") + real + ": " + hold.reason +
                                   "; another copy of the program would not be noticed there, and files left "
                                   "there by a run that was stopped are not recovered",
                 2);
    return hold;
}

FolderLock::Hold FolderLock::takeFolderOf(const std::string& nativeFile)
{
    return take(Path::folderOf(nativeFile));
}

bool FolderLock::createFolders(const std::string& nativeFolder, std::string* reason)
{
    if (nativeFolder.empty())
        return false;
    struct stat info {};
    if (::stat(nativeFolder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    std::string folder = nativeFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string parent = Path::folderOf(folder);
    if (parent != folder && !createFolders(parent, reason))
        return false;
    const Hold hold = look(parent);
    if (hold.state == State::heldElsewhere) {
        if (reason != nullptr)
            *reason = hold.reason;
        Log::log("FolderLock", String("Not making ") + folder + ": " + hold.reason, 2);
        return false;
    }
    if (::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST)
        return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (reason != nullptr)
        *reason = std::strerror(errno);
    return false;
}

void FolderLock::standDown(const std::string& reason, bool byCopy)
{
    Locks& state = locks();
    state.stoodDown = true;
    state.stoodDownByCopy = byCopy;
    state.standDownReason = reason;
}

bool FolderLock::hasStoodDown()
{
    return locks().stoodDown;
}

void FolderLock::releaseAll()
{
    Locks& state = locks();
    for (const Held& folder : state.held)
        ::close(folder.descriptor);
    state.held.clear();
    state.saidUnlocked.clear();
    state.stoodDown = false;
    state.stoodDownByCopy = false;
    state.standDownReason.clear();
}

} // namespace zel
