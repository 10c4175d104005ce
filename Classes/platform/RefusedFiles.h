#pragma once

#include <string>

#include "foundation/Fingerprint.h"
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
// The note is for the bytes refused, not for the name or the times: it holds
// while a file of the same bytes (size and digest) stands at the name, however
// often it was touched, moved, copied or given other permissions, and ends
// when the file is gone, when other bytes stand at the name, or when a reader
// reads the file well. Notes live as long as the run: a file refused in an
// earlier run is read again, and refused again, before anything replaces it.
class RefusedFiles {
public:
    static constexpr const char* suffix = ".refused";

    // The reader refused these bytes, the whole file as it read them.
    static void note(const String& path, const Fingerprint& bytes);
    // The reader refused the file unread (too large, not a regular file, not
    // to be opened): it is noted as it stands now. Nothing when no file is there.
    static void note(const String& path);
    // The file at the path was read well: no note holds for it.
    static void forget(const String& path);
    // True while the file at the path holds the bytes noted.
    static bool isNoted(const String& path);

    // For the atomic writer, which takes the file at a native path aside to a
    // name of its own before it judges it, and moves exactly what it judged.
    // Whether a note is kept for the path at all, whatever stands there.
    static bool hasNote(const std::string& nativePath);
    // Whether the note for the path holds for the file now at another name.
    static bool holdsFor(const std::string& nativePath, const std::string& file);
    // Moves that file to the path's first free ".refused" name, never
    // replacing one, says so and ends the note: 0, with the name in aside when
    // given, else the system's error number, the file then left where it is.
    static int setAside(const std::string& nativePath, const std::string& file, std::string* aside = nullptr);
};

} // namespace zel
