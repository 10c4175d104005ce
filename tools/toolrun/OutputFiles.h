#pragma once

#include <string>
#include <utility>
#include <vector>

// The files one run of a tool writes, all written whole or none: each goes
// to a temporary of its own beside its name (made new, never through a
// link), every write and the close are checked, and only when every one
// stands whole do they take their names, each file the one it replaces kept
// aside until all have. A failure, before or among the renames, leaves every
// name as it was and no temporary: a full disk, a file-size limit, a missing
// or unwritable folder, a folder in a file's place, a name that refuses its
// rename. Every file call is made in the folder each was opened as, so a
// folder moved or replaced during the run is written whole or not at all. A
// hang-up, an interrupt or a termination that comes during the commit takes
// effect once it is done; only a kill can stop it between two renames, and
// then every replaced file is still there, beside its name.
class OutputFiles {
public:
    // What a failure's reason ends with where every name kept what it held,
    // for a failure found before the files are written to say it alike.
    static constexpr const char* nothingWritten = "; no file was written";

    void add(const std::string& path, std::string bytes);
    // False, with "<path>: <the system's reason>" and what became of the
    // names in error, where any file could not be written: "; no file was
    // written", or, where a replaced file could not be put back either, which
    // name holds the new file and where the old one was kept.
    bool commit(std::string& error);
    // The names added, in order.
    std::vector<std::string> paths() const;

private:
    std::vector<std::pair<std::string, std::string>> files;
};
