#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/String.h"
#include "platform/OpenFolder.h"

namespace zel {

// Replaces a file so that a crash or kill of the program or a full disk at
// any moment leaves either the old file or the complete new one, never a short
// one: the content goes to a temporary file of its own in the same folder,
// every write and the close are checked, and only then does the new file take
// the target's name. Used for every file a user would miss (preferences, save
// game, mission file).
//
// A file at the target that must not simply go (one its reader refused, or
// any earlier save, which the save game judges) is first taken aside: renamed
// to a private name, where nobody else writes, judged there, and moved as
// judged (kept as the backup, kept beside the target, set aside as refused,
// or removed once the new file stands in its place). What is moved is
// exactly what was judged. A file
// another program puts at the target meanwhile is never replaced unseen: the
// new file takes the name only while it is free, and a newcomer is taken aside
// and judged in turn.
//
// The names the writer makes beside "<name>", each with six random capital
// letters or digits X, created new and never through a link:
//   "<name>.tmp.X"       the new file while it is written;
//   "<name>.new.X"       the new file, whole, waiting for the name;
//   "<name>.taken.X"     the earlier file taken aside, not yet judged;
//   "<name>.replaced.X"  the earlier file judged to go once the new one is in.
// Across a kill at any moment the target or one of these holds the latest
// file. The writer itself never touches another run's files: only
// recoverLeftFiles does, at start, in a folder the program holds
// (FolderLock), where every run that could have left them has ended. Every
// write holds the real folder of its file first; a folder another process
// holds is not written at all. The folder is the one whose lock was checked,
// not the path: every file call of a write, a removal and a recovery is made
// relative to the folder's descriptor, so a link on the way re-pointed
// meanwhile cannot lead a file into another folder; a path that leads
// elsewhere by the time the new file is to take its name makes the write
// fail, and say so.
//
//     AtomicFile out(path);
//     out.write(header, sizeof header);
//     out.write(records.data(), records.size());
//     if (!out.commit()) ... the old file is untouched, the reason is logged
class AtomicFile {
public:
    explicit AtomicFile(const String& path);
    // Holds the file's folder; fails at once, and writes nothing, where
    // another process holds it or it cannot be held.
    // Without a successful commit the new file is removed.
    ~AtomicFile();

    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False once anything has failed; later writes are ignored.
    bool write(const void* data, std::size_t size);

    // What becomes of a file the commit finds at the target.
    enum class Earlier {
        replaced,  // it goes once the new file stands in its place
        backup,    // it becomes the backup, replacing an older one
        kept,      // it is kept beside the target as "<name>.kept" (".kept.2" ...), a name no write replaces
        refused,   // it is set aside as a refused file (RefusedFiles)
        unread,    // it could not be read (errno says why): it stays, and the commit fails
    };
    // Judges such a file by what stands at the path it is given: one that
    // reaches the file through the folder held, for reading only.
    using Judge = std::function<Earlier(const std::string& taken)>;

    // Closes and puts the new file at the target; false (and the target as it
    // was) when this or any earlier step failed. Without a judge, a file at
    // the target is replaced, unless its reader refused it: it is set aside.
    // With one, every file found there is judged; backup names the file,
    // beside the target, where a file judged so goes (only its name counts:
    // it lies in the folder held). A backup judge is asked, in turn, about the
    // older backup such a file would take the place of, taken from its name
    // first: replaced lets it go once the new file is in, kept keeps it
    // beside the target as "<name>.kept", refused sets it aside as the
    // backup's refused file (RefusedFiles), unread fails the commit; without
    // one, it goes.
    //
    // With standing judged, the backup is judged where it stands before the
    // file at the target is: taken from its name, it is kept beside the
    // target where its judge says kept, set aside as the backup's refused
    // file where refused (getRefusedBackup), and put back otherwise; what
    // fails there is logged, and the commit goes on.
    enum class Standing { left, judged };
    bool commit(const Judge& judge = Judge(), const String& backup = String(""),
                const Judge& backupJudge = Judge(), Standing standing = Standing::left);

    bool hasError() const { return failed; }
    // What went wrong, in the system's words ("Permission denied"); empty
    // while nothing has failed.
    const std::string& getReason() const { return reason; }
    // The target after path mapping.
    const std::string& getNativePath() const { return target; }
    // True when the commit moved an earlier file to the backup name.
    bool keptBackup() const { return backedUp; }
    // Where the files found at the target and set aside as refused now lie.
    const std::vector<std::string>& getRefusedEarlier() const { return refusedEarlier; }
    // Files judged to become the backup after one already had in this
    // commit (another program put them at the target meanwhile): two files
    // never go to one name, so these are kept as "<name>.kept" (".kept.2" ...).
    const std::vector<std::string>& getKeptAside() const { return keptAside; }
    // Where the files judged kept, by either judge, now lie, in the order
    // they were judged so.
    const std::vector<std::string>& getKeptEarlier() const { return keptEarlier; }
    // Where the backup judged refused, where it stood or as the older one, now lies; empty when none was.
    const std::string& getRefusedBackup() const { return refusedBackup; }

    // The whole job in one call.
    static bool replace(const String& path, const void* data, std::size_t size);
    // Removes the file at the path as a commit replaces it: one its reader
    // refused is set aside instead. With a judge, the file is taken aside and
    // judged first, as a commit judges it: replaced goes, kept is kept as
    // "<name>.kept" (where keptAs, when given, says, spelled as the path is),
    // refused is set aside, and unread stays. 0 when no file is left there,
    // else the system's error number (EBUSY in a folder another process holds
    // or that cannot be held, ESTALE where the path led elsewhere once it was
    // held).
    static int remove(const String& path, const Judge& judge = Judge(), std::string* keptAs = nullptr);

    // Whether a file holds a whole file of the target's kind, read as its
    // reader reads it. Empty, irregular and unreadable files never are. The
    // path reaches the file through the folder held.
    using Whole = std::function<bool(const std::string& file)>;
    // The target's reader, as recovery asks it: whole or not, and the largest
    // file it accepts, past which no left file is read at all.
    struct Reader {
        Reader(Whole whole = Whole(), std::uint64_t largest = UINT64_MAX)
            : whole(std::move(whole)), largest(largest)
        {
        }
        Whole whole;
        std::uint64_t largest;
    };
    // What recovery did with the files a killed run left beside the target.
    struct Recovery {
        std::string placed;                // the file that took the free name
        std::vector<std::string> kept;     // whole files kept as "<name>.kept"
        std::vector<std::string> refused;  // others, set aside as "<name>.refused"
    };
    // Finishes what killed runs left of the file's writes, at start-up, in a
    // folder this process holds (FolderLock): it takes the folder first, and
    // does nothing where another process holds it. Nothing is removed or
    // replaced by its name or its place in the steps, only by its bytes:
    // temporaries, which never held a whole file, go. While the target is
    // free, a whole file takes it first: the waiting new one, else the one
    // taken from it, else the one it replaced. Then a file whose bytes stand
    // at the target, at a name in alsoKept (files beside the target: only
    // their names count) or at one of the target's kept or refused names
    // goes; sizes are compared before any bytes are read. Every
    // other file stays, under a name of its own beside the target:
    // "<name>.kept" (".kept.2" ...) when whole, else "<name>.refused" as a
    // file refused by its reader. Each is logged.
    //
    // A backup's name (the `kept` of commit) is filled by a commit alone: a
    // file left taken off it was judged where it lay, to go or to be kept,
    // while the file the commit took from the target went on to the target's
    // own recovery. Put back, it would be the next backup a save replaces,
    // though it may be a later save of the career whose earlier save now
    // lies kept: recovered with FreeName::staysFree, it is kept beside as
    // any other.
    //
    // backup, the target's backup beside it: a file left taken from the
    // target was never judged, nor the backup against it (which a later
    // save of the same file outweighs, SaveGame), and the target goes to
    // the new file: the file at the backup's name is kept beside it first,
    // where no save replaces it.
    enum class FreeName { takesALeftFile, staysFree };
    static Recovery recoverLeftFiles(const String& path, const Reader& reader = Reader(),
                                     const std::vector<std::string>& alsoKept = {},
                                     FreeName freeName = FreeName::takesALeftFile,
                                     const String& backup = String());

    // Where the random letters of the names come from; nullptr restores the
    // system's random source. For tests that plant files at the names the
    // writer will try.
    using NameSource = std::uint32_t (*)();
    static void setNameSource(NameSource source);

    // The moments of a judged commit, each called to a hook when one is set:
    // for tests that put a file at the target, or stop the run, at each.
    enum class Step {
        held,         // the folder is held, nothing is done in it yet (in a
                      // removal and a recovery too)
        closed,       // the new file is whole under its temporary name
        waiting,      // it waits under its new name
        taken,        // the file at the target is taken aside
        judged,       // and judged
        backupTaken,  // the older backup is off its name, not yet judged
                      // (where the earlier file becomes the backup, or the
                      // backup standing is judged)
        placed,       // and moved as judged
        committed,    // the new file stands at the target
    };
    using StepHook = void (*)(Step step, const std::string& target);
    static void setStepHook(StepHook hook);

private:
    // Names in the folder held.
    struct Aside {
        std::string name;
        Earlier verdict = Earlier::replaced;
        bool keptAside = false;
        // The backup this one took the place of, until the new file is in,
        // and what its judge made of it: only one judged replaced goes.
        std::string olderBackup;
        Earlier olderVerdict = Earlier::replaced;
    };
    using TakenJudge = std::function<Earlier(const std::string& takenName)>;

    void create();
    bool leadsHere() const;
    bool commitJudged(const TakenJudge& judge, const std::string& kept, const TakenJudge& backupJudge,
                      Standing standing);
    void judgeStandingBackup(const std::string& kept, const TakenJudge& backupJudge);
    int place(Aside& aside, const std::string& kept, const TakenJudge& backupJudge);
    int takeOlderBackup(Aside& aside, const std::string& kept, const TakenJudge& backupJudge);
    int keepBeside(const std::string& file, std::string& keptAs);
    void forgetOlder(Aside& aside);
    void putBack(Aside& aside);
    void fail(const char* step, const std::string& file);
    void failMoved(const char* step, const std::string& file);
    void failWith(const char* step, const std::string& file, const std::string& why);
    void discard();

    std::string target;
    // The target's name in its folder, and the folder held.
    std::string name;
    OpenFolder folder;
    std::string temporary;
    std::string reason;
    int descriptor = -1;
    bool failed = false;
    bool committed = false;
    bool backedUp = false;
    std::vector<std::string> refusedEarlier;
    std::vector<std::string> keptAside;
    std::vector<std::string> keptEarlier;
    std::string refusedBackup;
};

} // namespace zel
