#pragma once

#include <string>
#include <utility>
#include <vector>

// The files one run of a tool writes, all written whole or none: each goes
// to a temporary of its own beside its name (made new, never through a
// link), every write and the close are checked, and only when every one
// stands whole do they take their names. A failure before that removes the
// temporaries and leaves every name as it was: a full disk, a file-size
// limit, a missing or unwritable folder, a folder in a file's place.
class OutputFiles {
public:
    void add(const std::string& path, std::string bytes);
    // False, with "<path>: <the system's reason>" in error, where any file
    // could not be written.
    bool commit(std::string& error);
    // The names added, in order.
    std::vector<std::string> paths() const;

private:
    std::vector<std::pair<std::string, std::string>> files;
};
