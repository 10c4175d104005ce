#pragma once

#include <string>

// A folder of the tool's own for one run, made new under TMPDIR (else /tmp)
// as "<tool>-" and six random letters or digits, and removed with everything
// in it when the object goes, however the tool ends short of being killed.
// Links in it are removed, never followed. While it lives a mark in it is
// held with the system's advisory lock, so that the next run of the tool
// tells a killed run's folder from one a run still uses: before it makes its
// own, it removes every folder of the tool's name that is its user's, marked
// and held by no one, and says so. The folder itself is not held: the
// program a tool runs there holds it while it makes its own folders in it.
class ScratchFolder {
public:
    // Throws std::system_error, naming the folder, where none can be made.
    explicit ScratchFolder(const std::string& tool);
    ~ScratchFolder();

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Absolute: a relative TMPDIR is taken from the working folder at the start.
    const std::string& path() const { return folder; }

private:
    std::string folder;
    int descriptor = -1;
    int held = -1;
};
