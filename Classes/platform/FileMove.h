#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zel {

// Moves of a file to a new name within its folder that never replace a file
// already at that name: a writer that has judged a file moves that file, and
// a file another program put at the name meanwhile stays. Names lie in the
// folder of a descriptor, so that every call of a move lands in the folder
// the writer holds (AT_FDCWD takes them as native paths).
class FileMove {
public:
    // 0 when the file now has the new name; EEXIST, with nothing moved, when
    // something stood there; else the system's error number. Atomic where
    // the file system can rename without replacing (ext4, XFS, Btrfs, tmpfs,
    // FAT); else a hard link and then the old name removed, so that a kill
    // between the two leaves the file under both names, never under none;
    // where there are no hard links either (some network file systems) a look
    // that the name is free and a rename, which a file put there between the
    // two would be lost to.
    static int withoutReplacing(int folder, const std::string& from, const std::string& to);
    // The same for a file that must leave its name in one step, so that no
    // other file can take the name while both hold it (a link and an unlink
    // would remove a file another program put there between the two): a
    // rename that does not replace, else a look that the new name is free
    // and a rename. Meant for new names of the program's own.
    static int outOfTheWay(int folder, const std::string& from, const std::string& to);

    // Moves the file, as withoutReplacing, to the next of the stem's numbered
    // names (NumberedNames: "<stem>", "<stem>.2" ... past the highest number
    // in use beside it), so that an earlier copy is never replaced: 0, with
    // the name in to when given, else the system's error number, the file
    // then left where it is. The stem is a name in the folder, as from is.
    static int toNumberedName(int folder, const std::string& from, const std::string& stem, std::string* to = nullptr);
    // The next count names toNumberedName would give for the stem, from one
    // look at the folder: for files moved there together.
    static std::vector<std::string> numberedNamesPast(int folder, const std::string& stem, std::size_t count);

    // What the file system is taken to lack, for tests of the fallbacks.
    struct Lacking {
        bool noReplaceRename = false;
        bool hardLinks = false;
    };
    static void pretendLacking(const Lacking& lacking);
};

} // namespace zel
