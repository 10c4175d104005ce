#include "platform/FolderLock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/Path.h"

namespace zel {

namespace {

// Never destroyed: a lock held in a static object may be let go after every
// other static of the program is gone.
std::vector<const FolderLock*>& liveLocks()
{
    static std::vector<const FolderLock*>& locks = *new std::vector<const FolderLock*>();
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

// A file lies in a locked folder when its folder does as written or with
// every link resolved.
const FolderLock* lockOver(const std::string& nativePath, FolderLock::State state)
{
    const std::string written = lexicalOf(Path::folderOf(nativePath));
    const std::string real = canonicalOf(Path::folderOf(nativePath));
    for (const FolderLock* lock : liveLocks())
        if (lock->getState() == state &&
            (lies(written, lexicalOf(lock->getFolder())) || lies(real, lock->getRealFolder())))
            return lock;
    return nullptr;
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
    // would find ours.
    const FolderLock* holding = lockOver(folder + "/.", State::held);
    descriptor = holding != nullptr && holding->descriptor >= 0
                     ? ::fcntl(holding->descriptor, F_DUPFD_CLOEXEC, 0)
                     : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0 && holding != nullptr) {
        state = State::held;
    } else if (descriptor < 0) {
        reason = std::strerror(errno);
    } else if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        state = State::held;
    } else {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            state = State::heldElsewhere;
            reason = "another program holds it";
        } else {
            reason = std::strerror(error);
        }
        ::close(descriptor);
        descriptor = -1;
    }
    if (state == State::unlocked)
        Log::log("FolderLock", String("Cannot lock ") + folder + ": " + reason +
                                   "; files left there by a run that was stopped are not recovered",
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

bool FolderLock::holdsFileIn(const std::string& nativePath)
{
    return lockOver(nativePath, State::held) != nullptr;
}

bool FolderLock::isHeldElsewhere(const std::string& nativePath)
{
    return lockOver(nativePath, State::heldElsewhere) != nullptr;
}

bool FolderLock::createFolders(const std::string& nativeFolder)
{
    if (isHeldElsewhere(nativeFolder + "/."))
        return false;
    return Path::createFolders(nativeFolder);
}

} // namespace zel
