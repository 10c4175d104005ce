#pragma once

#include <string>

#include "foundation/String.h"

namespace zel {

// A file the program refused to read (too large, damaged, unreadable) is never
// replaced unseen: its reader notes it here, and the atomic writer, before a
// new file takes its place, moves it aside to "<name>.refused" (or
// ".refused.<n>", n one past the highest number in use beside it; an earlier
// one is never replaced) and says so in the log. Nothing is moved until
// something new is written, so a file that another version of the program can
// read stays where it is until then.
//
// The note is for that file, not for its name: it ends when the file is gone,
// when another file stands at the name (told by device, inode, size,
// modification time and a digest of its first bytes, since a file written
// again in place within one tick of the clock keeps all the rest), or when a
// reader reads the file well.
class RefusedFiles {
public:
    static constexpr const char* suffix = ".refused";

    // Notes the file at the path; nothing when no file is there.
    static void note(const String& path);
    // The file at the path was read well: no note holds for it.
    static void forget(const String& path);
    // True while the file noted is the one at the path.
    static bool isNoted(const String& path);

    // Before the native path is replaced: moves the noted file there aside.
    // 0 when nothing stands in the way, else the system's error number, the
    // file then left where it is.
    static int setAsideBeforeReplacing(const std::string& nativePath);
};

} // namespace zel
