#pragma once

#include <cstddef>
#include <string>

namespace zel {

// Reads a file into memory in one go, for the readers that parse it from
// memory (preferences, Wine registry files, mission logs). The path is already
// native: callers map it through Path first. One open, one fstat and a read of
// the size found, where a stdio stream adds a seek, a second fstat and a read
// split at its buffer.
class WholeFile {
public:
    // Opens the file for reading; a folder opens too, as it would for fopen,
    // and reads as empty.
    explicit WholeFile(const std::string& nativePath);
    ~WholeFile();

    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    bool isOpen() const { return descriptor >= 0; }
    bool isFolder() const { return folder; }
    // A regular file's size when opened. 0 for anything else (pipes, devices,
    // folders): their size says nothing of the bytes there, and callers
    // allocate by it.
    std::size_t getSize() const { return size; }

    // Reads up to bytes bytes into to, going on from where the last read
    // stopped; fewer only at the end of the file or on a read error.
    std::size_t read(char* to, std::size_t bytes);

    // Appends the file's bytes to out; false only when it cannot be opened.
    static bool read(const std::string& nativePath, std::string& out);

private:
    int descriptor = -1;
    bool folder = false;
    bool atEnd = false;
    std::size_t size = 0;
};

} // namespace zel
