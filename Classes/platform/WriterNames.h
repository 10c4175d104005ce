#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/stat.h>

namespace zel {

// The names an atomic write gives its files beside "<name>", shared by the
// writer and by the recovery of what a killed writer left: each mark is
// followed by six random capital letters or digits, so that a name a player
// gives a file of his own ("save.tmp.backup") is none the writer makes.
// Names lie in the folder of a descriptor, the folder held; nothing here
// follows a link.
class WriterNames {
public:
    static const char* const temporaryMark;  // the new file while it is written
    static const char* const waitingMark;    // the new file, whole, waiting for the name
    static const char* const takenMark;      // the earlier file taken aside, not yet judged
    static const char* const replacedMark;   // the earlier file judged to go
    // The numbered names of files kept beside the target (FileMove).
    static const char* const keptMark;
    static const char* const refusedMark;
    // Each try draws new letters; a folder where this many names are all
    // taken is not a folder to write in.
    static const int maxNameTries = 100;
    // What a write says when the path no longer leads to the folder it
    // holds: the file would not be where the path reads it.
    static const char* const movedReason;

    using Source = std::uint32_t (*)();
    // nullptr restores the system's random source.
    static void setSource(Source source);
    static std::string randomSuffix();
    // Exactly the names randomSuffix gives after the mark, nothing else.
    static bool isWriters(const std::string& entry, const std::string& base, const char* mark);

    using Move = int (*)(int folder, const std::string&, const std::string&);
    // Moves a file to a new name of the writer's beside the name, drawing
    // letters again while the names drawn are taken.
    static int moveToOurs(int folder, const std::string& from, const std::string& name, const char* mark,
                          std::string& to, Move move);

    // The path as the caller spelled the target, with another name in its
    // folder: what a writer tells its caller files are kept as.
    static std::string besideTarget(const std::string& target, const std::string& base, const std::string& name);

    // What stands at a name of the folder, the name itself, not a link's end.
    static bool lookAt(int folder, const std::string& name, struct stat& info);
    static bool standsAt(int folder, const std::string& name);
    static bool isRegular(int folder, const std::string& name);
    static bool isFolder(int folder, const std::string& name);
};

} // namespace zel
