#include "platform/FolderLock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/Path.h"

namespace zel {

namespace {

// Never destroyed: a lock held in a static object may be let go after every
// other static of the program is gone.
std::vector<FolderLock*>& liveLocks()
{
    static std::vector<FolderLock*>& locks = *new std::vector<FolderLock*>();
    return locks;
}

// The folder's real path, links and ".." resolved, so that two spellings of
// one folder are one; a part that does not exist yet is kept as written below
// the deepest one that does.
std::string canonicalOf(const std::string& folder)
{
    std::string head = folder.empty() ? std::string(".") : folder;
    std::string rest;
    for (;;) {
        while (head.size() > 1 && head.back() == '/')
            head.pop_back();
        char resolved[PATH_MAX];
        if (::realpath(head.c_str(), resolved) != nullptr) {
            std::string real = resolved;
            if (!rest.empty())
                real += (real == "/" ? "" : "/") + rest;
            return real;
        }
        if (head == "." || head == "/")
            return folder;
        const std::size_t slash = head.rfind('/');
        const std::string last = slash == std::string::npos ? head : head.substr(slash + 1);
        rest = rest.empty() ? last : last + "/" + rest;
        head = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : head.substr(0, slash);
    }
}

// The path as written, with doubled slashes, "." parts and a closing slash
// taken out but no link resolved: a folder linked from inside a held one
// (a Saves folder on another disk, say) lies in it as the program names it.
std::string lexicalOf(const std::string& path)
{
    std::string out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            out += "/" + part;
        start = end + 1;
    }
    if (path.empty() || path[0] != '/')
        return out.empty() ? std::string(".") : out.substr(1);
    return out.empty() ? std::string("/") : out;
}

bool lies(const std::string& folder, const std::string& within)
{
    return folder == within || (folder.size() > within.size() && folder.compare(0, within.size(), within) == 0 &&
                                (within == "/" || folder[within.size()] == '/'));
}

// The lock of this process's open folder, by another opening of the same
// folder: 0, EWOULDBLOCK while another program holds it, else the error.
int lockOpened(int descriptor)
{
    return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

} // namespace

FolderLock::FolderLock(const String& path)
    : folder(Path::toNative(path))
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    Path::createFolders(folder);
    canonical = canonicalOf(folder);
    // A second lock of this process on a folder it holds shares that hold
    // (the one open folder, which the lock belongs to): a lock of its own
    // would find ours. Only the folder itself holds: a link inside it may
    // lead anywhere.
    followAll();
    const FolderLock* holding = nullptr;
    for (const FolderLock* lock : liveLocks())
        if (lock->state == State::held && lock->descriptor >= 0 && lies(canonical, lock->canonical))
            holding = lock;
    descriptor = holding != nullptr ? ::fcntl(holding->descriptor, F_DUPFD_CLOEXEC, 0)
                                    : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = descriptor < 0 ? errno : holding != nullptr ? 0 : lockOpened(descriptor);
    if (error == 0) {
        state = State::held;
    } else {
        state = error == EWOULDBLOCK ? State::heldElsewhere : State::unlocked;
        reason = error == EWOULDBLOCK ? "another program holds it" : std::strerror(error);
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
    }
    if (state == State::unlocked)
        Log::log("FolderLock", String("Cannot lock ") + folder + ": " + reason +
                                   "; another copy of the program would not be noticed, and files left there by a "
                                   "run that was stopped are not recovered",
                 2);
    liveLocks().push_back(this);
}

FolderLock::~FolderLock()
{
    auto& locks = liveLocks();
    locks.erase(std::remove(locks.begin(), locks.end(), this), locks.end());
    if (descriptor >= 0)
        ::close(descriptor);
}

// The files are written by name: once another folder stands at the held
// folder's name (the player replaced or restored it while the program ran),
// that folder is the one written, so it is held in turn; when another program
// holds it already, nothing more is written there.
void FolderLock::follow()
{
    if (state != State::held || descriptor < 0)
        return;
    struct stat held {}, named {};
    if (::fstat(descriptor, &held) != 0 || ::stat(folder.c_str(), &named) != 0 || !S_ISDIR(named.st_mode) ||
        (held.st_dev == named.st_dev && held.st_ino == named.st_ino))
        return;
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = opened < 0 ? errno : lockOpened(opened);
    if (error == 0) {
        ::close(descriptor);
        descriptor = opened;
        canonical = canonicalOf(folder);
        Log::log("FolderLock", String("Another folder stands at ") + folder + " now: it is held in turn", 2);
        return;
    }
    if (opened >= 0)
        ::close(opened);
    if (error != EWOULDBLOCK)
        return;
    ::close(descriptor);
    descriptor = -1;
    state = State::heldElsewhere;
    reason = "another program holds the folder now at its name";
    Log::log("FolderLock", String("Another program holds the folder now at ") + folder +
                               ": nothing more is written there",
             2);
}

void FolderLock::followAll()
{
    for (FolderLock* lock : liveLocks())
        lock->follow();
}

// A folder linked from inside a held one, that no lock holds by its real
// path, is held on the spot, with the folder it was reached from.
void FolderLock::holdLinkedFolder(const std::string& written, const std::string& real)
{
    FolderLock* from = nullptr;
    for (FolderLock* lock : liveLocks()) {
        if (lies(real, lock->canonical))
            return;
        if (lock->state == State::held && lies(written, lexicalOf(lock->folder)))
            from = lock;
    }
    struct stat info {};
    if (from == nullptr || ::stat(real.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    from->linked.emplace_back(new FolderLock(String(real)));
}

// A file lies in a locked folder when its folder does as written or with
// every link resolved; another program's hold of any of them wins.
FolderLock::State FolderLock::stateOver(const std::string& nativePath)
{
    followAll();
    const std::string written = lexicalOf(Path::folderOf(nativePath));
    const std::string real = canonicalOf(Path::folderOf(nativePath));
    holdLinkedFolder(written, real);
    State found = State::unlocked;
    for (const FolderLock* lock : liveLocks()) {
        if (!lies(written, lexicalOf(lock->folder)) && !lies(real, lock->canonical))
            continue;
        if (lock->state == State::heldElsewhere)
            return State::heldElsewhere;
        if (lock->state == State::held)
            found = State::held;
    }
    return found;
}

bool FolderLock::holdsFileIn(const std::string& nativePath)
{
    return stateOver(nativePath) == State::held;
}

bool FolderLock::isHeldElsewhere(const std::string& nativePath)
{
    return stateOver(nativePath) == State::heldElsewhere;
}

bool FolderLock::createFolders(const std::string& nativeFolder)
{
    if (isHeldElsewhere(nativeFolder + "/."))
        return false;
    return Path::createFolders(nativeFolder);
}

} // namespace zel
