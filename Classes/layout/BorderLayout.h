#pragma once

#include <string>

namespace zel {

// The nine image names of a border drawn in nine pieces (corners, edges,
// middle), read by the 3-D border object.
class BorderLayout {
public:
    BorderLayout();
    virtual ~BorderLayout();

    void clear();

    std::string names[9];
};

} // namespace zel
