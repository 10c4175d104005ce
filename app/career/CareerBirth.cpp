/*
 * Remembers the pilots a career began with and the identity computed from them, so that the
 * identity is rebuilt only when those pilots change. The method of() compares the records with the
 * snapshot through madeOutOf, and on a difference stores a new snapshot and identity. isBornAs
 * asks the looser question whether other records describe the same beginning, without changing
 * anything.
 */
#include "career/CareerBirth.h"

#include <algorithm>
#include <cstring>

namespace {

// Only the leading pilots count, up to a fixed number per squadron; a shorter list counts whole.
// Changes to pilots beyond that limit leave the snapshot valid.
std::size_t bornOf(std::size_t squadrons, const std::vector<PilotRecord>& pilots)
{
    return std::min(pilots.size(), squadrons * static_cast<std::size_t>(pilotsOfANewSquadron));
}

// What a pilot keeps for good besides his name.
template <typename Was>
bool sameBesidesTheName(const PilotRecord& pilot, const Was& was)
{
    return pilot.country == was.country && pilot.skill == was.skill && pilot.fromHistory == was.fromHistory &&
           pilot.historicalPilot == was.historicalPilot;
}

} // namespace

bool CareerBirth::madeOutOf(std::size_t squadronCount, const std::vector<PilotRecord>& pilots) const
{
    // Equal counts also guarantee that pilots[i] exists for each index of the loop below.
    if (!known || squadronCount != squadrons || bornOf(squadronCount, pilots) != born.size())
        return false;
    for (std::size_t i = 0; i < born.size(); ++i) {
        const PilotRecord& pilot = pilots[i];
        const Born& was = born[i];
        // Compares the whole name buffer, including bytes after the terminator. A leftover byte
        // there makes this false, where isBornAs would still see the same name.
        if (std::memcmp(pilot.name, was.name, sizeof was.name) != 0 || !sameBesidesTheName(pilot, was))
            return false;
    }
    return true;
}

bool CareerBirth::isBornAs(std::size_t squadronCount, const std::vector<PilotRecord>& pilots) const
{
    // No career is the same as none.
    if (!known || !identity.isKnown() || squadronCount != squadrons || bornOf(squadronCount, pilots) != born.size())
        return false;
    for (std::size_t i = 0; i < born.size(); ++i) {
        const PilotRecord& pilot = pilots[i];
        const Born& was = born[i];
        // Names count to their end, as the digest takes them.
        const std::size_t length = strnlen(pilot.name, sizeof pilot.name);
        // strnlen stops at the buffer's size, so a name that fills it without a terminator is
        // compared within bounds.
        if (strnlen(was.name, sizeof was.name) != length || std::memcmp(pilot.name, was.name, length) != 0 ||
            !sameBesidesTheName(pilot, was))
            return false;
    }
    return true;
}

const CareerIdentity& CareerBirth::of(const std::vector<SquadronRecord>& squadronRecords,
                                      const std::vector<PilotRecord>& pilots)
{
    // The reference returned is to the member, so a later call with different records changes what
    // an earlier caller still holds.
    if (madeOutOf(squadronRecords.size(), pilots))
        return identity;
    squadrons = squadronRecords.size();
    born.resize(bornOf(squadrons, pilots));
    for (std::size_t i = 0; i < born.size(); ++i) {
        const PilotRecord& pilot = pilots[i];
        Born& was = born[i];
        std::memcpy(was.name, pilot.name, sizeof was.name);
        was.country = pilot.country;
        was.skill = pilot.skill;
        was.fromHistory = pilot.fromHistory;
        was.historicalPilot = pilot.historicalPilot;
    }
    // The identity receives the full pilot list, not only the part kept in the snapshot.
    identity = CareerIdentity(squadrons, pilots);
    known = true;
    return identity;
}
