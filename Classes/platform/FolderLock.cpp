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
#include "platform/OpenFolder.h"
#include "platform/Path.h"
#include "platform/System.h"

namespace zel {

const char* const FolderLock::heldByCopyReason = "another copy of the program is running with this folder";
const char* const FolderLock::heldByOtherReason = "another program holds this folder";
const char* const FolderLock::heldByEitherReason = "another program or another copy of the program holds this folder";
const char* const FolderLock::cannotOpenReason = "the program cannot open this folder to hold it";
const char* const FolderLock::cannotLockReason = "the program cannot lock this folder now";

namespace {

struct Held {
    dev_t device;
    ino_t inode;
    OpenFolder folder;
    // Whether the opening bears this program's mark; a mark the system did
    // not make is asked for again at the next take of the folder.
    bool marked;
    // The paths that led here: the folder is kept while one still does.
    std::vector<std::string> paths;
};

struct Locks {
    std::vector<Held> held;
    // Folders whose file system gave no lock, said once each.
    std::set<std::pair<dev_t, ino_t>> saidUnlocked;
    bool stoodDown = false;
    // The folder the copy stood down for, and what it does once it has it.
    std::string standDownFolder;
    std::function<void()> standDownTaken;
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

bool leadsTo(const std::string& path, const Held& folder)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && info.st_dev == folder.device && info.st_ino == folder.inode;
}

// Closing the descriptor ends the lock once no writer's copy of it is open.
void letGo(Held& folder)
{
    folder.folder = OpenFolder();
}

// A held folder no path of the program's leads to any more (renamed away,
// removed, a link re-pointed) is written no more: it goes, so that
// descriptors and locks do not pile up with folders that come and go. The
// paths that lead to another folder now: the program writes there instead.
std::vector<std::string> letUnreachableGo()
{
    std::vector<std::string> replaced;
    auto& held = locks().held;
    held.erase(std::remove_if(held.begin(), held.end(),
                              [&replaced](Held& folder) {
                                  for (const std::string& path : folder.paths)
                                      if (leadsTo(path, folder))
                                          return false;
                                  for (const std::string& path : folder.paths) {
                                      struct stat info {};
                                      if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                                          replaced.push_back(path);
                                  }
                                  letGo(folder);
                                  return true;
                              }),
               held.end());
    return replaced;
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
    hold.byEither = holder == Holder::unknown;
    hold.folder = folder;
    hold.reason = holder == Holder::copy           ? FolderLock::heldByCopyReason
                  : holder == Holder::otherProgram ? FolderLock::heldByOtherReason
                                                   : FolderLock::heldByEitherReason;
    return hold;
}

// A refusal of a copy that stood down: who holds its own folder as asked
// just now. The caller names the folder it was asked for.
FolderLock::Hold stoodDownHold(const FolderLock::Hold& now)
{
    FolderLock::Hold hold = now;
    hold.state = FolderLock::State::heldElsewhere;
    hold.reason = "this window writes nothing: " + FolderLock::reasonAbout(now, "its folder");
    return hold;
}

// A copy that stood down asks its own folder again before any folder is
// taken or made: while another process holds it, the refusal says who holds
// it now. Once none does, the copy goes on as one that found it so at start
// (holding it, or writing what it can hold where it cannot be held), after
// the work it left undone.
bool mayWrite(FolderLock::Hold& refused)
{
    Locks& state = locks();
    if (!state.stoodDown)
        return true;
    state.stoodDown = false;
    const FolderLock::Hold now = FolderLock::take(state.standDownFolder);
    if (now.state != FolderLock::State::heldElsewhere) {
        Log::log("FolderLock",
                 now.state == FolderLock::State::cannotOpen
                     ? String("No other process is known to hold ") + now.folder +
                           " any more: this copy writes from now on in every folder it can hold"
                     : String("No other process holds ") + now.folder + " any more: this copy writes from now on",
                 2);
        const std::function<void()> taken = std::move(state.standDownTaken);
        state.standDownTaken = nullptr;
        state.standDownFolder.clear();
        if (taken)
            taken();
        return true;
    }
    state.stoodDown = true;
    refused = stoodDownHold(now);
    return false;
}

// What a flock answers on a file system that keeps no such locks (a network
// share without its lock service, say), as against a lock that failed this
// time (the kernel out of memory for it): there another copy may hold the
// folder all the same.
bool meansNoLocks(int error)
{
    return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

FolderLock::Hold notLocked(const std::string& folder, int error)
{
    FolderLock::Hold hold;
    hold.folder = folder;
    hold.reason = std::strerror(error);
    if (!meansNoLocks(error)) {
        hold.state = FolderLock::State::cannotOpen;
        hold.reason = std::string(FolderLock::cannotLockReason) + ": " + hold.reason;
    }
    return hold;
}

// The folder opened, and what it is; closed, with the reason, when it cannot
// be: a folder that is not there holds nothing, one that cannot be opened
// cannot be held.
OpenFolder openFolder(const std::string& nativeFolder, struct stat& info, FolderLock::Hold& hold)
{
    OpenFolder folder = OpenFolder::open(nativeFolder);
    if (folder.isOpen() && ::fstat(folder.get(), &info) == 0)
        return folder;
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
        hold.reason = std::strerror(error);
    } else {
        hold.state = FolderLock::State::cannotOpen;
        hold.reason = std::string(FolderLock::cannotOpenReason) + ": " + std::strerror(error);
    }
    return OpenFolder();
}

// A descriptor of its own for a writer: closing it lets nothing go that
// FolderLock keeps, and letting the folder go closes nothing the writer uses.
// A writer that gets none may not write there, though the folder is held: the
// hold says so, so that no caller takes a held folder for one it may write.
void handOut(const OpenFolder& folder, OpenFolder* opened, FolderLock::Hold& hold)
{
    hold.state = FolderLock::State::held;
    if (opened == nullptr)
        return;
    const int copy = ::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0);
    if (copy >= 0) {
        *opened = OpenFolder(copy, folder.path());
        return;
    }
    hold.state = FolderLock::State::cannotOpen;
    hold.reason = std::string(FolderLock::cannotOpenReason) + ": " + std::strerror(errno);
}

// The folder's lock as it stands now, without keeping it: for a folder a
// subfolder is made in, which is none of the folders written.
FolderLock::Hold look(const std::string& nativeFolder, OpenFolder& opened)
{
    FolderLock::Hold refused;
    if (!mayWrite(refused)) {
        refused.folder = nativeFolder;
        return refused;
    }
    FolderLock::Hold hold;
    hold.folder = nativeFolder;
    struct stat info {};
    OpenFolder folder = openFolder(nativeFolder, info, hold);
    if (!folder.isOpen())
        return hold;
    hold.folder = folder.path();
    // Looked at with a shared lock: another copy looking at the same folder
    // at that moment (two copies started at once, each making its user
    // folder) holds nothing, and must not keep this one from making it; any
    // hold is exclusive, and refuses a shared lock as it refuses its own.
    if (heldAs(info) != nullptr) {
        hold.state = FolderLock::State::held;
    } else if (::flock(folder.get(), LOCK_SH | LOCK_NB) == 0) {
        hold.state = FolderLock::State::held;
        ::flock(folder.get(), LOCK_UN);
    } else if (errno == EWOULDBLOCK) {
        hold = refusedHold(nativeFolder, holderOf(folder.get()));
    } else {
        hold = notLocked(hold.folder, errno);
    }
    if (hold.state == FolderLock::State::held || hold.state == FolderLock::State::unlocked)
        opened = std::move(folder);
    return hold;
}

} // namespace

FolderLock::Hold FolderLock::take(const std::string& nativeFolder, OpenFolder* opened)
{
    Locks& state = locks();
    if (opened != nullptr)
        *opened = OpenFolder();
    Hold refused;
    if (!mayWrite(refused)) {
        refused.folder = realOf(nativeFolder);
        return refused;
    }
    // Held before the folder asked for: a copy started on the folder put at
    // the user folder's name meets this one there, wherever this one writes.
    for (const std::string& path : letUnreachableGo())
        take(path);
    Hold hold;
    hold.folder = nativeFolder;
    // Opened once and judged as opened: the lock belongs to the folder this
    // descriptor holds, whatever stands at its name afterwards.
    struct stat info {};
    OpenFolder folder = openFolder(nativeFolder, info, hold);
    if (!folder.isOpen()) {
        hold.folder = realOf(nativeFolder);
        if (hold.state == State::cannotOpen)
            Log::log("FolderLock", String("Not writing in ") + hold.folder + ": " + hold.reason +
                                       "; another copy of the program writing there could not be noticed",
                     2);
        return hold;
    }
    const std::string real = folder.path();
    hold.folder = real;
    if (Held* known = heldAs(info)) {
        if (!known->marked)
            known->marked = markAsThisProgramsHold(known->folder.get()) == 0;
        if (std::find(known->paths.begin(), known->paths.end(), nativeFolder) == known->paths.end())
            known->paths.push_back(nativeFolder);
        handOut(known->folder, opened, hold);
        return hold;
    }
    if (::flock(folder.get(), LOCK_EX | LOCK_NB) == 0) {
        const int unmarked = markAsThisProgramsHold(folder.get());
        handOut(folder, opened, hold);
        state.held.push_back({info.st_dev, info.st_ino, std::move(folder), unmarked == 0, {nativeFolder}});
        Log::log("FolderLock", String("Holding ") + real, 4);
        if (unmarked != 0)
            Log::log("FolderLock",
                     String("Cannot mark ") + real + " as held by this program (" + std::strerror(unmarked) +
                         "): a copy refused there hears another program holds it",
                     3);
        return hold;
    }
    const int error = errno;
    if (error == EWOULDBLOCK) {
        hold = refusedHold(real, holderOf(folder.get()));
        Log::log("FolderLock", String("Not writing in ") + real + ": " + hold.reason, 3);
        return hold;
    }
    hold = notLocked(real, error);
    if (hold.state == State::cannotOpen) {
        Log::log("FolderLock", String("Not writing in ") + real + ": " + hold.reason, 2);
        return hold;
    }
    if (state.saidUnlocked.insert({info.st_dev, info.st_ino}).second)
        Log::log("FolderLock", String("Cannot lock ") + real + ": " + hold.reason +
                                   "; another copy of the program would not be noticed there, and files left "
                                   "there by a run that was stopped are not recovered",
                 2);
    if (opened != nullptr)
        *opened = std::move(folder);
    return hold;
}

FolderLock::Hold FolderLock::takeFolderOf(const std::string& nativeFile, OpenFolder* opened)
{
    return take(Path::folderOf(nativeFile), opened);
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
    // Made in the very folder whose lock was looked at.
    OpenFolder opened;
    const Hold hold = look(parent, opened);
    if (!opened.isOpen()) {
        if (reason != nullptr)
            *reason = hold.reason;
        if (hold.state == State::heldElsewhere || hold.state == State::cannotOpen)
            Log::log("FolderLock", String("Not making ") + folder + ": " + hold.reason, 2);
        return false;
    }
    const std::string name = Path::nameOf(folder);
    const int error = Path::makeFolder(opened.get(), name);
    if (error == 0 || error == EEXIST)
        return ::fstatat(opened.get(), name.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode);
    if (reason != nullptr)
        *reason = std::strerror(error);
    return false;
}

void FolderLock::standDown(const std::string& nativeFolder, std::function<void()> taken)
{
    Locks& state = locks();
    state.stoodDown = true;
    state.standDownFolder = nativeFolder;
    state.standDownTaken = std::move(taken);
}

bool FolderLock::hasStoodDown()
{
    return locks().stoodDown;
}

void FolderLock::releaseAll()
{
    Locks& state = locks();
    for (Held& folder : state.held)
        letGo(folder);
    state.held.clear();
    state.saidUnlocked.clear();
    state.stoodDown = false;
    state.standDownFolder.clear();
    state.standDownTaken = nullptr;
}

std::string FolderLock::reasonAbout(const Hold& hold, const std::string& folderWords)
{
    std::string reason = hold.reason;
    const std::string named = "this folder";
    const std::size_t at = reason.find(named);
    if (at != std::string::npos)
        reason.replace(at, named.size(), folderWords);
    return reason;
}

} // namespace zel
