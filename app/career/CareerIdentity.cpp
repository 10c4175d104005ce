#include "career/CareerIdentity.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// The name up to its end: bytes past it are whatever the record held.
bool sameName(const PilotRecord& one, const PilotRecord& other)
{
    const std::size_t length = strnlen(one.name, sizeof one.name);
    return length == strnlen(other.name, sizeof other.name) && std::memcmp(one.name, other.name, length) == 0;
}

} // namespace

bool CareerIdentity::sameCareer(const std::vector<PilotRecord>& one, const std::vector<PilotRecord>& other)
{
    const std::size_t common = std::min(one.size(), other.size());
    if (common == 0)
        return false;
    for (std::size_t i = 0; i < common; ++i) {
        const PilotRecord& a = one[i];
        const PilotRecord& b = other[i];
        if (a.country != b.country || a.skill != b.skill || a.fromHistory != b.fromHistory ||
            a.historicalPilot != b.historicalPilot || !sameName(a, b))
            return false;
    }
    return true;
}
