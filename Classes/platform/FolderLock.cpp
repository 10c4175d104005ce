#include "platform/FolderLock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/Path.h"
#include "platform/System.h"

namespace zel {

const char* const FolderLock::heldByCopyReason = "another copy of the program is running with this folder";
const char* const FolderLock::heldByOtherReason = "another program holds this folder";
const char* const FolderLock::heldByEitherReason = "another program or another copy of the program holds this folder";

namespace {

struct Held {
    dev_t device;
    ino_t inode;
    int descriptor;
    std::string folder;
    // Whether the opening bears this program's mark; a mark the system did
    // not make is asked for again at the next take of the folder.
    bool marked;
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

Held* heldAs(const struct stat& info)
{
    for (Held& folder : locks().held)
        if (folder.device == info.st_dev && folder.inode == info.st_ino)
            return &folder;
    return nullptr;
}

// A copy that holds a folder marks the lock's own opening with a read lock
// on one byte far past any a folder has, at an offset drawn from the
// program's name (a copy is the same program, whatever its executable). The
// mark belongs to the open file description that holds the flock, so it
// lives exactly as long: a child that inherits the descriptor keeps both,
// and the last close ends both. A refused take asks the kernel once, on its
// own opening, for a lock there: no process id that may have been reused,
// and only the locks of this one folder looked at, never a table of the
// whole system. Nobody can write-lock a folder, so nothing keeps a copy from
// marking; anyone who can open the folder can mark it too, which changes
// only the refusal's words, never what is written.
struct flock markOf(short type)
{
    const String name = System::getAppName();
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : name.getText())
        hash = (hash ^ c) * 1099511628211ull;
    struct flock mark {};
    mark.l_type = type;
    mark.l_whence = SEEK_SET;
    mark.l_start = static_cast<off_t>((std::uint64_t(1) << 62) + (hash >> 24));
    mark.l_len = 1;
    return mark;
}

// 0, or why the system made no mark.
int markAsThisProgramsHold(int descriptor)
{
    struct flock mark = markOf(F_RDLCK);
    return ::fcntl(descriptor, F_OFD_SETLK, &mark) == 0 ? 0 : errno;
}

enum class Holder { copy, otherProgram, unknown };

// Only a read lock is a mark: a file system that keeps a flock as a lock on
// every byte (NFS) shows any holder's as a write lock there.
Holder holderOf(int refusedDescriptor)
{
    struct flock asked = markOf(F_WRLCK);
    if (::fcntl(refusedDescriptor, F_OFD_GETLK, &asked) != 0)
        return Holder::unknown;
    return asked.l_type == F_RDLCK ? Holder::copy : Holder::otherProgram;
}

FolderLock::Hold refusedHold(const std::string& folder, Holder holder)
{
    FolderLock::Hold hold;
    hold.state = FolderLock::State::heldElsewhere;
    hold.byCopy = holder == Holder::copy;
    hold.folder = folder;
    hold.reason = holder == Holder::copy           ? FolderLock::heldByCopyReason
                  : holder == Holder::otherProgram ? FolderLock::heldByOtherReason
                                                   : FolderLock::heldByEitherReason;
    return hold;
}

FolderLock::Hold stoodDownHold(const std::string& folder)
{
    FolderLock::Hold hold = refusedHold(folder, Holder::otherProgram);
    hold.byCopy = locks().stoodDownByCopy;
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
        hold = refusedHold(nativeFolder, holderOf(descriptor));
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
    if (Held* folder = heldAs(info)) {
        ::close(descriptor);
        if (!folder->marked)
            folder->marked = markAsThisProgramsHold(folder->descriptor) == 0;
        hold.state = State::held;
        return hold;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        const int unmarked = markAsThisProgramsHold(descriptor);
        state.held.push_back({info.st_dev, info.st_ino, descriptor, real, unmarked == 0});
        hold.state = State::held;
        Log::log("FolderLock", String("Holding ") + real, 4);
        if (unmarked != 0)
            Log::log("FolderLock",
                     String("Cannot mark ") + real + " as held by this program (" + std::strerror(unmarked) +
                         "): a copy refused there hears another program holds it",
                     3);
        return hold;
    }
    const int error = errno;
    const Holder holder = error == EWOULDBLOCK ? holderOf(descriptor) : Holder::unknown;
    ::close(descriptor);
    if (error == EWOULDBLOCK) {
        hold = refusedHold(real, holder);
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
