#pragma once

#include <string>

namespace zel {

// The system's advisory lock (flock) on each folder this program writes in,
// so that two copies of it never write one folder. A lock holds one folder,
// not the folders below it, and a folder may be reached by many paths (a
// link, a bind mount, "..", another user folder's link): so the lock is
// taken on the real folder every file is written in, links resolved, before
// the file is written, and kept until the process ends. Two copies meet at
// one lock whichever path led them there.
//
// Who holds a folder another process holds is asked of that folder's lock
// alone, so the answer costs the same whatever else the system holds.
//
// Nothing is remembered of a folder found held by another process: the next
// write asks again, and takes it once its holder has gone. A folder put at a
// held one's name (a backup put back) is another folder, taken in its turn.
// A copy that stands down (another copy runs with its user folder) takes no
// folder and writes nothing for the rest of its run.
//
//     const FolderLock::Hold hold = FolderLock::takeFolderOf(path);
//     if (hold.state == FolderLock::State::heldElsewhere) ... refuse, hold.reason says why
class FolderLock {
public:
    enum class State {
        held,          // this process holds the folder
        heldElsewhere, // another process does, or this one stood down: nothing is written there
        unlocked,      // no lock to be had (a missing folder, a file system
                       // without locks): written as if the program were alone
    };

    struct Hold {
        State state = State::unlocked;
        // Held elsewhere by a copy of this program (the same name, whatever
        // its executable), known to be one: the holder marked its hold. False
        // for another program, and where the system cannot tell (the reason
        // then says either may hold it).
        bool byCopy = false;
        // The real folder, links resolved; as given when it cannot be had.
        std::string folder;
        // Why the folder is not held, in words a page can show; empty when held.
        std::string reason;
    };

    // Holds the real folder the native path leads to, for the rest of the
    // run, unless another process holds it now.
    static Hold take(const std::string& nativeFolder);
    // The same for the folder a file lies in.
    static Hold takeFolderOf(const std::string& nativeFile);
    // Path::createFolders, but no folder is made in one another process
    // holds: false then, with the reason.
    static bool createFolders(const std::string& nativeFolder, std::string* reason = nullptr);

    // From now on nothing is taken, and every take answers heldElsewhere
    // with the reason given: the copy writes nothing.
    static void standDown(const std::string& reason, bool byCopy);
    static bool hasStoodDown();

    // Lets every folder go and ends a stand-down, for a run that starts
    // again in the same process.
    static void releaseAll();

    // What the lock's refusals say.
    static const char* const heldByCopyReason;
    static const char* const heldByOtherReason;
    static const char* const heldByEitherReason;
};

} // namespace zel
