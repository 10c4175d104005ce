/*
 * Clearing empties the nine image names and leaves the array itself standing.
 */
#include "layout/BorderLayout.h"

namespace zel {

BorderLayout::BorderLayout() = default;

BorderLayout::~BorderLayout() = default;

void BorderLayout::clear()
{
    for (std::string& name : names)
        name.clear();
}

} // namespace zel
