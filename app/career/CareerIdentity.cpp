#include "career/CareerIdentity.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "foundation/MD5.h"

namespace {

// The name up to its end: bytes past it are whatever the record held.
std::string nameOf(const PilotRecord& pilot)
{
    return std::string(pilot.name, strnlen(pilot.name, sizeof pilot.name));
}

template <typename Value>
void add(std::string& bytes, Value value)
{
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes.append(raw, sizeof value);
}

} // namespace

CareerIdentity::CareerIdentity(const std::vector<SquadronRecord>& squadrons, const std::vector<PilotRecord>& pilots)
    : CareerIdentity(squadrons.size(), pilots)
{
}

CareerIdentity::CareerIdentity(std::size_t squadronCount, const std::vector<PilotRecord>& pilots)
{
    const std::size_t born = std::min(pilots.size(), squadronCount * static_cast<std::size_t>(pilotsOfANewSquadron));
    if (born == 0)
        return;
    squadrons = squadronCount;
    // Every field in a fixed width and each name behind its length, so that
    // no two careers feed the digest the same bytes; gathered first and
    // digested at once, as an update a field cost more than the digest.
    std::string bytes;
    bytes.reserve(16 + born * (sizeof(PilotRecord::name) + 16));
    add(bytes, static_cast<std::uint64_t>(squadronCount));
    add(bytes, static_cast<std::uint64_t>(born));
    for (std::size_t i = 0; i < born; ++i) {
        const PilotRecord& pilot = pilots[i];
        const std::size_t length = strnlen(pilot.name, sizeof pilot.name);
        add(bytes, static_cast<std::uint8_t>(length));
        bytes.append(pilot.name, length);
        add(bytes, pilot.country);
        add(bytes, pilot.skill);
        add(bytes, pilot.fromHistory);
        add(bytes, pilot.historicalPilot);
        if (i < keptNames)
            firstNames.push_back(nameOf(pilot));
    }
    zel::MD5 md5;
    md5.update(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    digest = md5.finalize().hexDigest();
}

CareerIdentity::CareerIdentity(std::string digest, std::vector<std::string> firstNames)
    : digest(std::move(digest)), firstNames(std::move(firstNames))
{
}

bool CareerIdentity::sameCareer(const CareerIdentity& other) const
{
    if (!isKnown() || !other.isKnown())
        return false;
    if (!digest.empty() && !other.digest.empty())
        return digest == other.digest;
    return firstNames == other.firstNames;
}
