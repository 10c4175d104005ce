#pragma once

#include <algorithm>
#include <vector>

namespace benchsupport {

// The middle value of a benchmark's per-iteration figures: steadier than the
// mean on a machine that others share.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace benchsupport
