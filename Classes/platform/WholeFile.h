#pragma once

#include <string>

namespace zel {

// Reads a small text or data file into memory in one go, for the readers that
// parse it from a string (preferences, Wine registry files). The path is
// already native: callers map it through Path first.
class WholeFile {
public:
    // Appends the file's bytes to out; false only when it cannot be opened.
    static bool read(const std::string& nativePath, std::string& out);
};

} // namespace zel
