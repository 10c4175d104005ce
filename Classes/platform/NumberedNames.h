#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zel {

// The names copies of a file are kept under beside it, one rule for the
// writers that give them and the listings that find them again: "<stem>" for
// the first, "<stem>.<n>" for the others, n in decimal without leading zeros
// and of any length, so that no number a writer reaches is one a listing
// passes over.
class NumberedNames {
public:
    // The number of the name as its digits: "1" for the stem itself, n for
    // "<stem>.<n>", empty for any other name. Names or paths alike.
    static std::string numberOf(const std::string& name, const std::string& stem);
    static bool isNumbered(const std::string& name, const std::string& stem) { return !numberOf(name, stem).empty(); }
    // Whether the number a is below the number b, both as numberOf gives them.
    static bool below(const std::string& a, const std::string& b);

    // The next count names for the stem among the names of a folder: one past
    // the highest in use and each past the one before, so that none is reused.
    // Where such a name would be longer than the folder takes (longestName
    // bytes after its last "/"), as behind a file put at a huge number, the
    // lowest numbers in use by none instead: no file's number blocks a copy.
    static std::vector<std::string> next(const std::vector<std::string>& names, const std::string& stem,
                                         std::size_t count, std::size_t longestName);
};

} // namespace zel
