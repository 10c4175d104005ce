#pragma once

#include <string>

namespace zel {

// Windows-style name patterns: "*" any run of characters, "?" exactly one,
// everything else literal (so "[0]" means those three characters), ASCII case
// ignored. "*.*" matches every name, dotless ones included.
class Wildcard {
public:
    static bool matches(const std::string& pattern, const std::string& name);
};

} // namespace zel
