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
void add(zel::MD5& digest, Value value)
{
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    digest.update(bytes, static_cast<std::uint32_t>(sizeof value));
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
    // no two careers feed the digest the same bytes.
    zel::MD5 md5;
    add(md5, static_cast<std::uint64_t>(squadronCount));
    add(md5, static_cast<std::uint64_t>(born));
    for (std::size_t i = 0; i < born; ++i) {
        const PilotRecord& pilot = pilots[i];
        const std::string name = nameOf(pilot);
        add(md5, static_cast<std::uint8_t>(name.size()));
        md5.update(name.data(), static_cast<std::uint32_t>(name.size()));
        add(md5, pilot.country);
        add(md5, pilot.skill);
        add(md5, pilot.fromHistory);
        add(md5, pilot.historicalPilot);
        if (i < keptNames)
            firstNames.push_back(name);
    }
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
