#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/String.h"

namespace zel {

// The system's advisory lock on a folder, held while the object lives: one
// program writes a folder's files at a time. The lock is taken on the folder
// itself (flock), not on a lock file, so that no file removed or replaced
// while the program runs can let a second copy in; it ends with the process,
// however that ends. Another folder put at the held one's name while the
// program runs is held in turn before anything is written in it, or, held by
// another program already, written no more. A folder linked from inside a
// held one (a Saves folder on another disk) lies in it as the program names
// it, and the folder the link leads to is held too, from the first time a
// file in it is asked about: another copy may reach it by another name.
//
// What the writer does with it: the leftovers of a killed run are recovered
// only in a folder this process holds, since only then has every run that
// could have left them ended; and a folder another process holds is written
// by nobody here (AtomicFile refuses it), so a second copy of the program
// started on the same folder writes nothing.
//
//     FolderLock lock(System::getDataFolder());
//     if (lock.getState() == FolderLock::State::heldElsewhere) ... say so
class FolderLock {
public:
    enum class State {
        held,          // this process holds the folder
        heldElsewhere, // another process does: nothing here writes in it
        unlocked,      // the lock could not be had (no such folder, a file
                       // system without locks): nothing is recovered in it
    };

    // Creates the folder when it is missing.
    explicit FolderLock(const String& folder);
    ~FolderLock();

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State getState() const { return state; }
    // The folder after path mapping.
    const std::string& getFolder() const { return folder; }
    // Why the lock could not be had, in the system's words; empty when held.
    const std::string& getReason() const { return reason; }

    // Whether a lock of this process holds the folder the file lies in, or a
    // folder above it, as the path is written or with its links resolved,
    // and no other process holds any of them.
    static bool holdsFileIn(const std::string& nativePath);
    // Whether another process was found to hold the folder the file lies in,
    // or a folder above it, as written or with links resolved.
    static bool isHeldElsewhere(const std::string& nativePath);
    // Path::createFolders, but nothing is made in a folder another process
    // holds: false then.
    static bool createFolders(const std::string& nativeFolder);

private:
    void follow();
    static void followAll();
    static void holdLinkedFolder(const std::string& written, const std::string& real);
    static State stateOver(const std::string& nativePath);

    std::string folder;
    std::string canonical;
    std::string reason;
    State state = State::unlocked;
    int descriptor = -1;
    // The folders links inside this one lead to, held with it.
    std::vector<std::unique_ptr<FolderLock>> linked;
};

} // namespace zel
