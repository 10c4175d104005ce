#include "career/SaveCheck.h"

#include <cstddef>

#include "career/Calendar.h"

namespace {

bool indexValid(std::int64_t index, std::size_t count)
{
    return index == -1 || (index >= 0 && static_cast<std::uint64_t>(index) < count);
}

// The same test as indexValid over a whole array, branch-free so that it
// vectorises: a large save holds close to a hundred thousand of these. In 32
// bits -1 + 1 wraps to 0 and every other negative index lands at 2^31 or above,
// beyond any count a save can hold.
template <std::size_t N>
bool indicesValid(const std::int32_t (&indices)[N], std::size_t count)
{
    const std::uint32_t limit = count < 0x80000000u ? static_cast<std::uint32_t>(count) : 0x7FFFFFFFu;
    std::uint32_t bad = 0;
    for (std::int32_t index : indices)
        bad |= static_cast<std::uint32_t>(static_cast<std::uint32_t>(index) + 1u > limit);
    return bad == 0;
}

// A career starts on 1 December 1915 and its war stops moving in 1919: a date
// outside that holds no career and would overflow the sums made of it.
const int firstYear = 1915;
const int lastYear = 1919;

bool dateOfTheWar(std::int32_t year, std::int32_t month, std::int32_t day, std::string& reason)
{
    const bool inCalendar = year >= firstYear && year <= lastYear && month >= 1 && month <= 12 && day >= 1 &&
                            day <= Calendar::daysInMonth(year, month) && (year > firstYear || month == 12);
    if (!inCalendar)
        reason = "its date, day " + std::to_string(day) + " of month " + std::to_string(month) + " of year " +
                 std::to_string(year) + ", is not a day from 1 December 1915 to 31 December 1919";
    return inCalendar;
}

// The player flies every mission: a dead pilot, or one his squadron does not
// list, could never be put into a flight.
bool playerCanFly(const SaveCheck::Career& save, std::string& reason)
{
    const std::int32_t player = save.player;
    const PilotRecord& pilot = save.pilots[static_cast<std::size_t>(player)];
    if (pilot.alive == 0) {
        reason = "the player's pilot " + std::to_string(player) + " is dead";
        return false;
    }
    if (pilot.squadron >= 0) {
        const SquadronRecord& squadron = save.squadrons[static_cast<std::size_t>(pilot.squadron)];
        for (std::uint32_t slot = 0; slot < squadron.rosterCount; ++slot)
            if (squadron.roster[slot] == player)
                return true;
    }
    reason = "the player's pilot " + std::to_string(player) + " is not in the roster of his squadron " +
             std::to_string(pilot.squadron);
    return false;
}

} // namespace

bool SaveCheck::validate(const Career& save, std::string& reason)
{
    const std::size_t squadronCount = save.squadrons.size();
    const std::size_t pilotCount = save.pilots.size();
    const std::size_t lineCount = save.eventLines.size();
    const std::size_t historicalSquadronCount = save.historicalSquadrons.size();
    const std::size_t historicalPilotCount = save.historicalPilots.size();

    // The screens index the pilots with the player's pilot unchecked, so "none"
    // is no valid value here; only a career without pilots may hold 0.
    const std::int32_t player = save.player;
    if (!((player >= 0 && static_cast<std::size_t>(player) < pilotCount) || (pilotCount == 0 && player == 0))) {
        reason = "the player's pilot " + std::to_string(player) + " is not one of its " + std::to_string(pilotCount) +
                 " pilots";
        return false;
    }
    for (std::size_t i = 0; i < squadronCount; ++i) {
        const SquadronRecord& squadron = save.squadrons[i];
        auto where = [i] { return "squadron " + std::to_string(i); };
        if (squadron.rosterCount > 32) {
            reason = where() + " has a roster of " + std::to_string(squadron.rosterCount) + " of at most 32 pilots";
            return false;
        }
        if (!indexValid(squadron.historicalSquadron, historicalSquadronCount)) {
            reason = where() + " names historical squadron " + std::to_string(squadron.historicalSquadron);
            return false;
        }
        if (!indicesValid(squadron.roster, pilotCount)) {
            reason = where() + " has a pilot outside the " + std::to_string(pilotCount) + " pilots in its roster";
            return false;
        }
    }
    for (std::size_t i = 0; i < pilotCount; ++i) {
        const PilotRecord& pilot = save.pilots[i];
        auto where = [i] { return "pilot " + std::to_string(i); };
        if (!indexValid(pilot.squadron, squadronCount)) {
            reason = where() + " serves in squadron " + std::to_string(pilot.squadron) + " of " +
                     std::to_string(squadronCount);
            return false;
        }
        if (!indexValid(pilot.historicalPilot, historicalPilotCount)) {
            reason = where() + " names historical pilot " + std::to_string(pilot.historicalPilot);
            return false;
        }
    }
    for (std::size_t i = 0; i < historicalSquadronCount; ++i) {
        if (!indicesValid(save.historicalSquadrons[i].eventLines, lineCount)) {
            reason = "historical squadron " + std::to_string(i) + " names a line outside the " +
                     std::to_string(lineCount) + " event lines";
            return false;
        }
    }
    for (std::size_t i = 0; i < historicalPilotCount; ++i) {
        const HistoricalPilotRecord& record = save.historicalPilots[i];
        auto where = [i] { return "historical pilot " + std::to_string(i); };
        if (!indexValid(record.careerPilot, pilotCount)) {
            reason = where() + " names career pilot " + std::to_string(record.careerPilot);
            return false;
        }
        if (!indicesValid(record.eventLines, lineCount)) {
            reason = where() + " names a line outside the " + std::to_string(lineCount) + " event lines";
            return false;
        }
    }
    if (!dateOfTheWar(save.year, save.month, save.day, reason))
        return false;
    if (pilotCount > 0 && !playerCanFly(save, reason))
        return false;
    // -2 is "none" for the invitation words; -1 is tolerated the same way.
    for (const std::int32_t squadron : {save.invitingSquadron, save.lastInvitingSquadron}) {
        if (squadron != -2 && !indexValid(squadron, squadronCount)) {
            reason = "the invitation names squadron " + std::to_string(squadron) + " of " +
                     std::to_string(squadronCount);
            return false;
        }
    }
    return true;
}
