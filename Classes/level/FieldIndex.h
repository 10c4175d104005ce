#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace zel {

// floor as an int32; NaN and values beyond the range clamp instead of being
// undefined, so a wild position lands on a far field rather than anywhere.
inline std::int32_t floorToInt(double value)
{
    const double floored = std::floor(value);
    if (!(floored == floored))
        return 0;
    if (floored <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (floored >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(floored);
}

// Truncation towards zero, clamped the same way.
inline std::int32_t truncateToInt(float value)
{
    return floorToInt(value < 0.0f ? -std::floor(-static_cast<double>(value)) : static_cast<double>(value));
}

} // namespace zel
