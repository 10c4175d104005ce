#include "career/CareerBooking.h"

#include "career/Database.h"
#include "career/PilotRecord.h"

namespace {

// The save format's 16-bit counters saturate rather than wrap.
void bookEntry(PilotRecord& pilot, const CombatReportEntry& entry)
{
    const std::size_t kills = pilot.kills + entry.kills.size();
    pilot.kills = static_cast<std::uint16_t>(kills > 0xFFFFu ? 0xFFFFu : kills);
    if (pilot.missions < 0xFFFFu)
        pilot.missions = static_cast<std::uint16_t>(pilot.missions + 1);
    // A flag: the report and the simulator both set it to 1 for a dead pilot.
    if (entry.dead != 0)
        pilot.alive = 0;
}

} // namespace

CareerBooking::Outcome CareerBooking::book(const std::vector<CombatReportEntry>& entries, Database* db,
                                           OutsideCareer outside)
{
    Outcome outcome;
    for (const CombatReportEntry& entry : entries) {
        if (entry.careerPilot < 0)
            continue;
        outcome.anyMapped = true;
        if (db == nullptr)
            continue;
        if (static_cast<std::size_t>(entry.careerPilot) >= db->pilots.size()) {
            outside(entry, db->pilots.size());
            continue;
        }
        bookEntry(db->pilots[static_cast<std::size_t>(entry.careerPilot)], entry);
        outcome.anyBooked = true;
    }
    return outcome;
}
