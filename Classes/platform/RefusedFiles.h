#pragma once

#include <string>

#include "foundation/Fingerprint.h"
#include "foundation/String.h"

namespace zel {

class OpenFolder;

// A file the program refused to read (too large, damaged, unreadable) is never
// replaced unseen: its reader notes it here, and the atomic writer, before a
// new file takes its place, moves it aside to "<name>.refused" (or
// ".refused.<n>", the next of the numbered names, NumberedNames; an earlier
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
// A note is for a name in a folder, the folder known by what it is, not by
// the path that named it: the writer finds it by the folder it holds.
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

    // For the atomic writer, which holds the folder, takes the file at a name
    // in it aside to a name of its own before it judges it, and moves exactly
    // what it judged. Whether a note is kept for the name at all, whatever
    // stands there.
    static bool hasNote(const OpenFolder& folder, const std::string& name);
    // Whether the note for the name holds for the file now at another name.
    static bool holdsFor(const OpenFolder& folder, const std::string& name, const std::string& file);
    // Moves that file to the name's first free ".refused" name, never
    // replacing one, says so and ends the note: 0, with the name it has now
    // in aside when given, else the system's error number, the file then left
    // where it is.
    static int setAside(const OpenFolder& folder, const std::string& name, const std::string& file,
                        std::string* aside = nullptr);
    // The file at the name, as it stands, is refused again (put back there).
    static void note(const OpenFolder& folder, const std::string& name);
    // A new file stands at the name.
    static void forget(const OpenFolder& folder, const std::string& name);
};

} // namespace zel
