#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "toolrun/HeldFolder.h"
#include "toolrun/LeftCommits.h"

// The files one run of a tool writes, all written whole or none. Each folder
// they go to is held first (two runs never write one folder at once), and
// what a killed run left there is mended before anything is written (see
// LeftCommits). The files are then written whole into a stage of the run's
// own in each folder (see Stage), every write and the close checked, and
// only when every one stands whole is the set decided and do they take their
// names, each file the one it replaces kept in the stage until all have. A
// failure, before or among the renames, leaves every name as it was and no
// stage: a full disk, a file-size limit, a missing or unwritable folder, a
// folder in a file's place, a name that refuses its rename. Every file call
// is made in the folder each was opened as, so a folder moved or replaced
// during the run is written whole or not at all. A hang-up, an interrupt or a
// termination that comes during the commit takes effect once it is done; a
// kill at any moment leaves the old set, the new one, or a stage from which
// the next run on any of the folders finishes the set it decided.
class OutputFiles {
public:
    // What a failure's reason ends with where every name kept what it held,
    // for a failure found before the files are written to say it alike.
    static constexpr const char* nothingWritten = "; no file was written";

    OutputFiles() = default;
    // Removes the folders makeFolder made where no commit succeeded.
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Makes the folder, and each folder on the way to it that is missing,
    // for files to be added in. Until a commit succeeds the run owns those
    // it made: where none does, they go with the object, the deepest first,
    // each only while it is empty and still the one made. False, with
    // "<path>: <the system's reason>; no file was written", where one
    // cannot be made.
    bool makeFolder(const std::string& folder, std::string& error);

    void add(const std::string& path, std::string bytes);
    // A folder files will be added in, for a tool that reads what the folder
    // holds before it knows what it writes there: take holds it too.
    void addFolder(const std::string& folder);
    // Holds the folders given and those of the files added so far, and
    // mends what killed runs left in them, saying what it did: for a tool
    // that looks at what the folders hold before it commits. False, with the
    // reason, where a folder cannot be held, what was left there cannot be
    // mended, or a file added would take a name of a set a killed run had
    // begun to give its files that the mend leaves as it is (see
    // LeftCommits::HalfIn); the reason then ends in "; no file was written".
    // The folders are held until the object goes; a later take that needs
    // another folder lets them all go and takes them all again.
    bool take(std::string& error);
    // Takes the folders where take has not, then writes. False, with
    // "<path>: <the system's reason>" and what became of the names in error,
    // where any file could not be written: "; no file was written", or, where
    // a replaced file could not be put back either, which name holds the new
    // file and where the old one is kept for the next run to put back.
    bool commit(std::string& error);
    // The names added, in order.
    std::vector<std::string> paths() const;

private:
    bool holdAll(const std::vector<std::pair<std::string, std::string>>& wanted, std::string& error);
    void nameLeftBeside() const;

    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> givenFolders;
    // Held, in the order their locks are taken, and which of them each
    // folder's path led to.
    std::vector<HeldFolder> folders;
    std::map<std::string, std::size_t> heldAt;
    // Names of sets a killed run had begun to give their files, which the
    // mend leaves as they are: none of this run's files may take one.
    std::vector<LeftCommits::HalfIn> halfIn;
    // Each file's folder among them, and its name there.
    std::vector<std::size_t> folderOf;
    std::vector<std::string> nameOf;
    // The folders makeFolder made, outermost first, and what each was.
    struct MadeFolder {
        std::string path;
        dev_t device;
        ino_t inode;
    };
    std::vector<MadeFolder> madeFolders;
    bool committed = false;
};
