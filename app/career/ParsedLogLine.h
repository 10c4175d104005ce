#pragma once

#include <map>
#include <vector>

#include "foundation/String.h"

// One line of a mission log split into its key/value words.
struct ParsedLogLine {
    std::vector<zel::String> keys;  // lower-case, in line order
    std::vector<zel::String> values;
    // A key given twice in one line keeps its later value here.
    std::map<zel::String, zel::String> valueByKey;
};
