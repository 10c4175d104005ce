#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

// What one output folder holds of a set of files while a commit takes their
// names: a folder of the writer's own beside them, ".vorn-commit-" and twelve
// random capital letters or digits, one name in every folder of the set.
//   plan        the names the folder's share gives files, written first;
//   new/<name>  this run's file for <name>, whole, until it takes the name;
//   old/<name>  a second name of the file <name> held, until the set is in;
//   part        the folder's share of the set, written once new/ and old/
//               hold all of it: each name, the file made for it (its size and
//               digest, by which its name is known to hold it once taken) and
//               the one it held; and which folder leads the set (in a
//               follower's) or which folders follow it (in the lead's);
//   forward     in the lead's stage only, the set's one decision: every file
//               of every folder is whole, and the names are being taken;
//   back        forward turned back: a name refused its file, and the names
//               taken are being put back;
//   settled     in the lead's stage only, beside its decision: every name of
//               every folder holds what the decision gives it, and only the
//               stages are left to remove, in any order.
// Whose a folder at a stage's name is, and whether it is the writer's, is
// told as it is opened (see StageFolder).
// A file the stage made or kept is known by what the part records of it,
// its size and digest, never by a number a device gave it: a disk that
// comes back on another device gives every file another. Of what lies in it
// only the names these record are ever removed, never what a listing finds.
// Once a lead's share is done while a follower's may remain, the lead's
// stage keeps its part and its decision alone, without new/ and old/.
// Outside it, only a name its part records is ever given a file, given back
// what it held, or removed, only while it holds the file recorded, and only
// the file the part records for it.
class Stage {
public:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity& other) const { return device == other.device && inode == other.inode; }
        bool operator!=(const Identity& other) const { return !(*this == other); }
    };
    // What a file holds: its size, and the MD5 digest of its bytes in hex,
    // empty where none is recorded. A file's number on its device is handed
    // to a new file once the old one is gone: a name that holds a file this
    // stage no longer holds a second name of is known by what it holds.
    struct Bytes {
        std::uint64_t size = 0;
        std::string digest;
    };
    struct Entry {
        // 'n': the name held nothing; 'o': the file it held is kept in old/;
        // 'u': it held one that could not be kept (a file system without links).
        char kind = 'n';
        Identity made;
        // Recorded by the writer since the part's second form; a part of the
        // first form knows the file made by its identity alone.
        Bytes madeBytes;
        Identity held;
        // The size; the digest too where what the name held could not be kept.
        Bytes heldBytes;
        std::string name;
    };
    struct FolderRecord {
        // The folder's number when the set was made, kept in the part's form
        // only: a later folder may be given it, so a share is found by the
        // stage's name at the path instead.
        Identity folder;
        std::string path;
    };
    struct Part {
        bool lead = true;
        FolderRecord leader;
        std::vector<FolderRecord> followers;
        std::vector<Entry> entries;
    };
    enum class Decision { none, forward, back };
    // What open found at the stage's name: a stage of this user's, opened;
    // nothing; another user's folder; a link or no folder, which no run
    // made; a folder of this user's that holds no whole record of the
    // writer's; one that others may write in; an empty one, as a run killed
    // as it made its stage leaves it; or one of this user's that cannot be
    // opened.
    enum class Opened { ours, absent, anotherUsers, link, noFolder, noRecord, openToOthers, empty, failed };
    struct Failure {
        std::string name;
        std::string why;
        // Refused for another file at the name since the run began, not for
        // anything in the stage or the system's refusal.
        bool nameChanged = false;
        // Its new file waits in the stage still: moved away, the file at the
        // name no longer stands in the way of the set's decision.
        bool waits = false;
        // Cannot be put back only because the file system kept no second
        // name of what the name held.
        bool heldLost = false;
    };

    static bool isStageName(const std::string& name);
    static std::string freshName();

    // The stage of that name in the folder, neither made nor opened yet.
    Stage(int folder, std::string name);
    ~Stage();
    Stage(Stage&& other) noexcept;
    Stage& operator=(Stage&&) = delete;
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    const std::string& name() const { return stageName; }

    // Made for the names given, which its plan records before new/ and old/
    // are made. False, with the reason in error, where it cannot be made.
    bool make(const std::vector<std::string>& names, int& error);
    // Opened as StageFolder::open tells: a stage of this user's with its
    // new/ and old/.
    Opened open(std::string& why);
    // Removes an empty stage open found.
    bool removeEmpty();
    // Whether the stage opened has neither new/ nor old/: with a lead's part
    // and a decision, one kept for its followers, its own share done.
    bool isKeptRecord() const { return stage >= 0 && fresh < 0 && kept < 0; }

    // This run's file for the entry's name, written whole and closed: what
    // it made, in the entry.
    bool write(const std::string& bytes, Entry& entry, int& error);
    // Keeps a second name of what the entry's name holds: the entry's kind,
    // and what it held.
    void keep(Entry& entry);

    bool writePart(const Part& part, int& error);
    // False where there is no whole part (a run killed before it was
    // written), or one of no form this writer gives.
    bool readPart(Part& part) const;

    Decision decision() const;
    // Whether every name of the part holds the file made for it: a commit
    // done, whose run was killed while it cleared its stage.
    bool isDone(const Part& part) const;
    // Whether any name of the part holds the file made for it, taken from
    // new/: only a decided set gives a name its file.
    bool hasTakenAName(const Part& part) const;
    // Whether a name of the part may hold the file made for it, as a run
    // that may not open the stage sees it: a name that holds its bytes, or
    // whose file cannot be read to tell.
    bool mayHaveTakenAName(const Part& part) const;
    bool decide(int& error);
    bool turnBack(int& error);
    // Written once every share of the set holds its names as decided, before
    // any share's stage is removed: a lead found with it is removed without
    // asking where its followers are, which a tree moved since cannot tell.
    bool settle(int& error);
    bool isSettled() const;
    // Whether a name of the part would still change under the decision: a
    // new file waiting in new/, or, turned back, one to give back what it held.
    bool hasNamesToChange(const Part& part, Decision decision) const;

    // Every name of the part whose new file is still here takes it; how many
    // did now. False at the first that cannot: a new file that is not the
    // one the part recorded, a name that holds another file than the one the
    // part recorded or, once taken, than the one its run gave it, or that
    // refuses its rename.
    bool takeNames(const Part& part, std::size_t& taken, Failure& failure);
    // Every name that took its new file and holds it still gets back what it
    // held, or loses the new file where it held nothing; one that holds a file
    // put there since keeps it. The names that cannot, among them one whose
    // kept file is not the one the part recorded; how many names it changed,
    // and how many it found holding a file put there since.
    std::vector<Failure> putBack(const Part& part, std::size_t& changed, std::size_t& since);
    // Whether takeNames or putBack would find every name as it needs it now,
    // changing nothing: false, with the first that it would not; for
    // canTakeNames, the first refused for anything but a name changed since,
    // where there is one.
    bool canTakeNames(const Part& part, Failure& failure) const;
    bool canPutBack(const Part& part, Failure& failure) const;

    // Removes the files it holds and, unless keepRecord, its part, its
    // decision and itself. Whether all went, and how many files.
    bool clear(bool keepRecord, std::size_t& removed);

private:
    // What a name of the part needs now: nothing, its rename or removal, or
    // what refuses it.
    enum class Step { none, ready, refused };
    Step takeStep(const Entry& entry, Failure& failure) const;
    Step putBackStep(const Entry& entry, Failure& failure) const;
    // Whether the name holds the file made for it, as the entry knows it.
    bool holdsMade(const Entry& entry) const;
    // Whether it holds neither that nor what it held: a file put there since.
    bool holdsAnotherFile(const Entry& entry) const;

    int folder;
    std::string stageName;
    int stage = -1;
    int fresh = -1;
    int kept = -1;
    // What lies in a stage this object made; in one it opened, the names its
    // plan and part record.
    bool made = false;
    std::set<std::string> inFresh;
    std::set<std::string> inKept;
    std::set<std::string> records;
    std::set<std::string> planned;
};
