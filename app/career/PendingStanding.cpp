/*
 * Tells whether a career has already passed a kept mission, lacks something the mission's flight
 * shows, or still stands where the mission found it. The days are compared first, then the pilots
 * for progress beyond the flight, and last for progress that is missing. The order matters: the
 * last tests rely on the day being equal and on no pilot found in the career being dead or ahead.
 */
#include "career/PendingStanding.h"

#include <cstring>

#include "career/Database.h"

namespace {

template <std::size_t N>
std::string fieldText(const char (&field)[N])
{
    // A name may fill the field with no closing zero, so the field's size bounds the search for
    // its end.
    return std::string(field, strnlen(field, N));
}

// A pilot of the flight as the career holds him; nullptr when the career
// has no such pilot (one who came into it after the save).
const PilotRecord* heldPilot(const Database& db, const FlightEntry& entry)
{
    // The index is checked at both ends before use, and the name must match as well, since the
    // same index may belong to another man.
    if (entry.pilot < 0 || static_cast<std::size_t>(entry.pilot) >= db.pilots.size())
        return nullptr;
    const PilotRecord& pilot = db.pilots[static_cast<std::size_t>(entry.pilot)];
    return fieldText(pilot.name) == entry.name.getText() ? &pilot : nullptr;
}

} // namespace

PendingStanding PendingStanding::of(const Database& db, const std::int32_t (&date)[3],
                                    const std::vector<FlightEntry>& flights)
{
    PendingStanding result;
    const long keptDay = dayNumber(date);
    const long careerDay = dayNumber(db.year, db.month, db.day);
    // A mission of 9 April 1917 (19170409) counts as booked for a career at 19170410 and as
    // unsaved for one at 19170408.
    if (keptDay != careerDay) {
        result.kind = keptDay < careerDay ? PendingStanding::booked : PendingStanding::unsaved;
        result.shown = "your career is on another day than the one it was written for";
        return result;
    }
    for (const FlightEntry& entry : flights) {
        const PilotRecord* pilot = heldPilot(db, entry);
        // One pilot who is dead or ahead settles it. A pilot not found is passed over here and
        // judged below.
        if (pilot != nullptr && (pilot->alive == 0 || pilot->missions > entry.missions || pilot->kills > entry.kills)) {
            result.kind = PendingStanding::booked;
            result.shown = "pilots of its flight have flown since it was written";
            return result;
        }
    }
    if (flights.empty())
        return result;
    const FlightEntry& player = flights.front();
    const PilotRecord* held = heldPilot(db, player);
    const auto lack = [&result](const char* lacking, const char* shown) {
        result.lacking = lacking;
        result.shown = shown;
    };
    // The null test comes first because the later branches read through held.
    if (held == nullptr || db.playerPilot != player.pilot)
        lack("the player flew another pilot", "you fly another pilot than the one it was written for");
    else if (held->squadron != player.squadron)
        lack("the player's pilot served in another squadron",
             "your pilot serves in another squadron than the one it was written for");
    else if (held->missions < player.missions)
        lack("the player's pilot had flown fewer missions", "your pilot had flown more missions when it was written");
    // Starts behind the player and stops at the first lack. Pilots who are ahead have returned
    // above, so unequal missions or kills here mean fewer.
    for (std::size_t i = 1; i < flights.size() && result.lacking.empty(); ++i) {
        const FlightEntry& entry = flights[i];
        const PilotRecord* pilot = heldPilot(db, entry);
        if (pilot == nullptr || pilot->squadron != entry.squadron || pilot->missions != entry.missions ||
            pilot->kills != entry.kills)
            lack("pilots of its flight stood otherwise", "pilots of its flight stand otherwise now");
    }
    if (!result.lacking.empty())
        result.kind = PendingStanding::unsaved;
    return result;
}
