#pragma once

#include <string>

#include "foundation/String.h"

namespace zel {

// The one adapter between the engine's Windows-style paths and the file system.
// The program data and the simulator folder were written for a case-insensitive
// system, so a path that does not exist as given is resolved component by
// component, ASCII case-insensitively.
class Path {
public:
    // "\" becomes "/". When the exact path does not exist, each component that is
    // missing is replaced by the entry of its folder that matches it without
    // regard to ASCII case (the first in byte order when several do); from the
    // first component that matches nothing, the rest is kept as given, so a
    // file about to be created keeps its name.
    static std::string toNative(const std::string& path);
    static std::string toNative(const String& path);

    // Every folder the program makes is the user's: the user folder and its
    // parents (.local/share, the missing parts of $XDG_DATA_HOME or $APPDATA)
    // hold settings and careers, and another user who could open one could
    // take its lock and keep the program from writing there. Made so from the
    // start, whatever the umask: a folder that exists is left as it is.
    static constexpr unsigned userFolderMode = 0700;

    // Makes the folder of that name in the folder open at `at` (AT_FDCWD:
    // the working folder) with userFolderMode exactly, also where the umask
    // takes the user's own rights; 0 when made, else the system's error
    // number (EEXIST where anything stands at the name).
    static int makeFolder(int at, const std::string& name);

    // Creates the folder and every missing folder above it, each with
    // userFolderMode; true when the folder exists afterwards.
    static bool createFolders(const std::string& nativePath);

    static bool equalsIgnoreCase(const std::string& a, const std::string& b);

    // The folder of a native path ("." for a bare name, "/" at the root) and
    // the name within it.
    static std::string folderOf(const std::string& nativePath);
    static std::string nameOf(const std::string& nativePath);
};

} // namespace zel
