#pragma once

#include <string>

#include "foundation/String.h"

namespace zel {

// A file the program refused to read (too large, damaged, unreadable) is never
// replaced unseen: its reader notes it here, and the atomic writer, before a
// new file takes its place, moves it aside to "<name>.refused" (".refused.2",
// ".refused.3" and so on when that name is taken; an earlier one is never
// replaced) and says so in the log. Nothing is moved until something new is
// written, so a file that another version of the program can read stays
// where it is until then.
class RefusedFiles {
public:
    static constexpr const char* suffix = ".refused";

    // Notes the file at the path; nothing when no file is there.
    static void note(const String& path);
    static bool isNoted(const String& path);

    // Before the native path is replaced: moves a noted file there aside.
    // 0 when nothing stands in the way, else the system's error number, the
    // file then left where it is.
    static int setAsideBeforeReplacing(const std::string& nativePath);
};

} // namespace zel
