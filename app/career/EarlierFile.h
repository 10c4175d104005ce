#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A file found at the name of a career file, read before a write moves it:
// whether it holds bytes this window knows, and whether a read that got
// nothing of it failed for a passing reason, which says nothing of the file.
// A link there is read through only into a regular file.
class EarlierFile {
public:
    enum class Holds { same, other, unread };
    // Whether the file holds exactly these bytes, or could not be read for a
    // passing reason (errno says why). Read a piece at a time and compared,
    // so that a large file costs no block of its size.
    static Holds holdsExactly(const std::string& path, const void* bytes, std::size_t size);
    // The process or the system short of descriptors or memory for a moment.
    static bool passingFailure(int error);
    // Whether a file a reader got no bytes from is a regular file of at most
    // largest bytes that could not be opened for a passing reason, left in
    // errno. A file that cannot be read for good (no access, a bad block) is
    // judged by what could be read of it.
    static bool unreadForNow(const std::string& path, std::uint64_t largest);
};
