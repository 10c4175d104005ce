#pragma once

#include <string>

// A folder of the tool's own for one run, made new under TMPDIR (else /tmp)
// and removed with everything in it when the object goes, however the tool
// ends short of being killed. Links in it are removed, never followed.
class ScratchFolder {
public:
    // Throws std::system_error, naming the folder, where none can be made.
    explicit ScratchFolder(const std::string& tool);
    ~ScratchFolder();

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return folder; }

private:
    std::string folder;
};
