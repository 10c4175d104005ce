#pragma once

#include <functional>
#include <string>

namespace zel {

class OpenFolder;

// The system's advisory lock (flock) on each folder this program writes in,
// so that two copies of it never write one folder. A lock holds one folder,
// not the folders below it, and a folder may be reached by many paths (a
// link, a bind mount, "..", another user folder's link): so the lock is
// taken on the real folder every file is written in, links resolved, before
// the file is written. Two copies meet at one lock whichever path led them
// there. The folder is opened once, and the lock taken on that descriptor: a
// writer asks for a descriptor of its own of that very folder and works
// relative to it, so that a link re-pointed after the take cannot lead its
// files into another folder.
//
// A held folder is kept while a path that led to it still does: once none
// does (the user folder renamed away and another put at its name), it is let
// go at the next take, as nothing the program writes reaches it any more. A
// writer's own descriptor keeps the lock until the writer ends.
//
// Who holds a folder another process holds is asked of that folder's lock
// alone, so the answer costs the same whatever else the system holds.
//
// Nothing is remembered of a folder found held by another process: the next
// write asks again, and takes it once its holder has gone. A folder put at a
// held one's name (a backup put back, a copy of it) is another folder: it is
// held in its turn at the next take of any folder, so that a copy started on
// it meanwhile meets this one there, not only in the folders below it.
// A copy that stands down (another process holds its user folder) takes no
// folder and writes nothing while that folder is held: every take asks the
// folder again, and says who holds it then.
//
//     OpenFolder folder;
//     const FolderLock::Hold hold = FolderLock::takeFolderOf(path, &folder);
//     if (!folder.isOpen()) ... refuse, hold.reason says why
//     ... openat(folder.get(), ...), renameat2(folder.get(), ...)
class FolderLock {
public:
    enum class State {
        held,          // this process holds the folder
        heldElsewhere, // another process does, or this one stood down: nothing is written there
        unlocked,      // no lock to be had (a missing folder, a file system
                       // without locks): written as if the program were alone
        cannotOpen,    // the folder cannot be opened to hold it (it may be
                       // written but not read, say): nothing is written there,
                       // as another copy writing there could not be noticed;
                       // also where it is held but no descriptor of it could
                       // be handed out (out of descriptors), or its lock
                       // failed this time (the kernel out of memory for it)
    };

    struct Hold {
        State state = State::unlocked;
        // Held elsewhere by a copy of this program (the same name, whatever
        // its executable), known to be one: the holder marked its hold. False
        // for another program, and where the system cannot tell.
        bool byCopy = false;
        // Held elsewhere, and the system cannot tell whether by a copy or by
        // another program.
        bool byEither = false;
        // The real folder, links resolved; as given when it cannot be had.
        std::string folder;
        // Why the folder is not held, in words a page can show; empty when
        // held.
        std::string reason;
    };

    // Holds the real folder the native path leads to, unless another process
    // holds it now. Where the folder may be written (held, or unlocked on a
    // file system without locks), opened receives a descriptor of its own of
    // the folder the lock was checked on; else it is left closed.
    static Hold take(const std::string& nativeFolder, OpenFolder* opened = nullptr);
    // The same for the folder a file lies in.
    static Hold takeFolderOf(const std::string& nativeFile, OpenFolder* opened = nullptr);
    // Path::createFolders, but no folder is made in one another process
    // holds or that cannot be held: false then, with the reason. Each folder
    // is made in the very folder whose lock was looked at, with
    // Path::userFolderMode.
    static bool createFolders(const std::string& nativeFolder, std::string* reason = nullptr);

    // From now on nothing is taken while another process holds the folder
    // given (the copy's user folder): every take and every folder made asks
    // it again first, and answers heldElsewhere, with why in words of that
    // moment ("this window writes nothing: " and who holds its folder now).
    // Once none does, it is taken as a start takes it, the stand-down ends
    // and taken is called (the start-up work the copy left undone), before
    // the take that asked goes on.
    static void standDown(const std::string& nativeFolder, std::function<void()> taken = {});
    static bool hasStoodDown();

    // Lets every folder go and ends a stand-down, for a run that starts
    // again in the same process.
    static void releaseAll();

    // The hold's reason for a page or a refusal that names another folder
    // beside it: "this folder" is said as the words given ("its folder").
    static std::string reasonAbout(const Hold& hold, const std::string& folderWords);

    // What the lock's refusals say.
    static const char* const heldByCopyReason;
    static const char* const heldByOtherReason;
    static const char* const heldByEitherReason;
    static const char* const cannotOpenReason;
    static const char* const cannotLockReason;
};

} // namespace zel
