#include "career/CombatReport.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "career/CareerBooking.h"
#include "career/Database.h"
#include "foundation/Log.h"
#include "foundation/Windows1252.h"

namespace {

using Fields = MissionLogReader::EventFields;

const char* const tag = "CombatReport";

// The action types ("AType") of the events, compared as text: "12" is a
// spawn, "012" nothing.
constexpr std::uint64_t hitAction = Fields::textCode("1");
constexpr std::uint64_t damageAction = Fields::textCode("2");
constexpr std::uint64_t killAction = Fields::textCode("3");
constexpr std::uint64_t takeOffAction = Fields::textCode("5");
constexpr std::uint64_t landingAction = Fields::textCode("6");
constexpr std::uint64_t playerAction = Fields::textCode("10");
constexpr std::uint64_t spawnAction = Fields::textCode("12");
constexpr std::uint64_t missionEndAction = Fields::textCode("16");

// A line of the report for standard error. The lines of one analysis are
// written together: nothing else is logged between them, and a write per
// line cost more than the rest of a short log's analysis.
void say(zel::Log::Lines& report, const zel::String& line)
{
    report.add(line.getText());
}

// The dump writes some fifteen lines a plane: appended in place, not made
// as a text each.
void say(zel::Log::Lines& report, std::string_view label, std::string_view text)
{
    report.add(label, text);
}

void say(zel::Log::Lines& report, std::string_view label, int number)
{
    report.add(label, std::to_string(number));
}

std::string_view trimmedOf(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The name trimmed of blanks and cut before its first "/", trimmed again;
// the trimmed name when nothing is left before the "/".
std::string_view cutOf(std::string_view name)
{
    const std::string_view trimmed = trimmedOf(name);
    const std::size_t slash = trimmed.find('/');
    const std::string_view before = slash == std::string_view::npos ? trimmed : trimmedOf(trimmed.substr(0, slash));
    return before.empty() ? trimmed : before;
}

} // namespace

CombatReport::CombatReport(const std::vector<FlightEntry>* flight) : flight(flight) {}

CombatReport::~CombatReport() = default;

bool CombatReport::loadLog(zel::String fileName)
{
    return loadLog(fileName, MissionLogFiles::stampOf(fileName));
}

bool CombatReport::loadLog(const zel::String& fileName, const MissionLogFiles::Stamp& stamp)
{
    unmapped = false;
    if (!reader.read(fileName, stamp, *this))
        return false;
    return finishAnalysis();
}

void CombatReport::tokenizeLine(const zel::String& line)
{
    reader.tokenizeLine(line);
}

bool CombatReport::analyse()
{
    reader.splitAgain(*this);
    return finishAnalysis();
}

// ---- the events of the lines ----------------------------------------------------

void CombatReport::beginLines()
{
    clearEntries();
}

// The event of a line, on the entries built so far.
void CombatReport::takeLine(const Fields& fields)
{
    const std::uint64_t atype = fields.code(Fields::atype);
    // Most lines are hits on objects that are no plane: nothing to do.
    if (atype == hitAction || atype == damageAction) {
        const int targetId = fields.number(Fields::tid);
        if (targetId < 0 || !idFilter.mayHold(targetId))
            return;
    }
    applyEvent(atype, fields);
}

void CombatReport::applyEvent(std::uint64_t atype, const Fields& fields)
{
    if (atype == spawnAction) {
        // A plane comes with no parent ("PID:-1"); its crew, turrets and
        // gunners name their plane or another crew object.
        const int pid = fields.number(Fields::pid);
        const int id = fields.number(Fields::id);
        if (pid < 0) {
            // A plane's id is its entry's alone: a second spawn of it is ignored.
            IdIndex::Holders& holders = ids.at(id);
            if (holders.plane < 0) {
                holders.plane = static_cast<int>(entries.size());
                CombatReportEntry& entry = entries.emplace_back();
                entry.name = zel::String(fields[Fields::name]);
                entry.type = zel::String(fields[Fields::type]);
                entry.country = fields.number(Fields::country);
                entry.objectId = id;
                idFilter.add(id);
            }
            return;
        }
        const IdIndex::Holders* plane = ids.find(pid);
        int owner = plane != nullptr ? plane->plane : -1;
        if (owner >= 0) {
            setBodyId(owner, id);
            idFilter.add(id);
        } else {
            zel::Log::log(tag, zel::String("Plane with ID ") + pid + " was not found", 3);
            owner = findCrewOwner(pid);
        }
        // A turret or gunner spawned after the pilot takes over bodyId, so
        // the pilot's later events are found through this table.
        if (owner >= 0)
            ids.at(id).crewOwner = owner;
    } else if (atype == killAction) {
        // Until an enemy is credited with the plane, every destruction of it
        // counts; one by itself only marks it down.
        const int targetId = fields.number(Fields::tid);
        const int t = findEntry(targetId);
        const int a = findEntry(fields.number(Fields::aid));
        if (t < 0)
            return;
        CombatReportEntry& target = entries[static_cast<std::size_t>(t)];
        if (target.shotDownBy < 0) {
            target.shotDown = 1;
            if (t != a)
                creditShooter(t, a, false);
        }
        if (isPilotId(targetId))
            target.pilotKilled += 1;
    } else if (atype == damageAction || atype == hitAction) {
        // Damage to the crew wounds the pilot; the last hitter may be
        // credited when the plane goes down without a shooter.
        const int targetId = fields.number(Fields::tid);
        const int t = findEntry(targetId);
        if (t < 0)
            return;
        const int a = findEntry(fields.number(Fields::aid));
        if (atype == damageAction) {
            const float damage = zel::String(fields[Fields::dmg]).toFloat();
            if (isPilotId(targetId))
                entries[static_cast<std::size_t>(t)].injury += damage;
            else
                entries[static_cast<std::size_t>(t)].damage += damage;
        }
        if (a >= 0) {
            entries[static_cast<std::size_t>(a)].damagedEntries.push_back(t);
            entries[static_cast<std::size_t>(t)].damagedBy.push_back(a);
        }
    } else if (atype == takeOffAction || atype == landingAction) {
        const int e = findEntry(fields.number(Fields::pid));
        if (e >= 0)
            entries[static_cast<std::size_t>(e)].flightState = atype == takeOffAction ? 2 : 1;
    } else if (atype == playerAction) {
        // The simulator names the player's plane in "PLID" and its crew in
        // "PID"; the plane is the sure way, the crew may have been replaced.
        int e = -1;
        if (fields.has(Fields::plid))
            e = findEntry(fields.number(Fields::plid));
        if (e < 0) {
            const int pid = fields.number(Fields::pid);
            e = findEntry(pid);
            if (e < 0)
                e = findCrewOwner(pid);
        }
        if (e >= 0)
            entries[static_cast<std::size_t>(e)].humanPlayer = 1;
    } else if (atype == missionEndAction) {
        const int botId = fields.number(Fields::botid);
        int e = findEntry(botId);
        if (e < 0)
            e = findCrewOwner(botId);
        if (e >= 0)
            entries[static_cast<std::size_t>(e)].finishedMission = 1;
    }
}

// ---- the end of a log ---------------------------------------------------------------

// The one rule of who downed a plane: a shooter of another country (or none
// known) is credited with the kill; one of the plane's own country only marks
// it down by its own. A guess from the last hit never replaces a downing by
// its own that a kill event told.
void CombatReport::creditShooter(int target, int shooter, bool guessed)
{
    CombatReportEntry& downed = entries[static_cast<std::size_t>(target)];
    if (shooter >= 0 && entries[static_cast<std::size_t>(shooter)].country == downed.country) {
        if (!guessed || downed.shotDownByOwn < 0)
            downed.shotDownByOwn = shooter;
        return;
    }
    downed.shotDownBy = shooter;
    if (shooter >= 0)
        entries[static_cast<std::size_t>(shooter)].kills.push_back(target);
}

// The crew object destroyed, or wounds past the deadly mark.
bool CombatReport::died(const CombatReportEntry& entry)
{
    return entry.pilotKilled != 0 || entry.injury > deadlyInjury;
}

// The credits that the lines left open, the report and the mapping.
bool CombatReport::finishAnalysis()
{
    zel::Log::Lines report;
    bool missionFinished = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        CombatReportEntry& entry = entries[i];
        // Down without a shooter: the last hitter is taken for it.
        if (entry.shotDown == 1 && entry.shotDownBy < 0 && !entry.damagedBy.empty())
            creditShooter(static_cast<int>(i), entry.damagedBy.back(), true);
        if (entry.humanPlayer == 1 && entry.finishedMission == 1) {
            say(report, "HUMAN PLAYER FINISHED MISSION");
            missionFinished = true;
        }
        const float injury = entry.injury;
        if (died(entry))
            entry.dead = 1;
        if (entry.pilotKilled != 0) {
            entry.injuryPercent = 100;
        } else if (injury > 0.0f) {
            // Truncated in double precision: 0.29 gives 28, not 29. Compared
            // before the conversion, so a huge sum cannot overflow the int.
            const double percent = static_cast<double>(injury) * 100.0;
            entry.injuryPercent = percent > 100.0 ? 100 : static_cast<int>(percent);
        }
        if (entry.humanPlayer == 1 && entry.dead == 1) {
            say(report, "HUMAN PLAYER DIED");
            missionFinished = true;
        }
    }

    dumpEntries(report);
    const int count = mapToCareerPilots(report);
    say(report, zel::String("MISSION FINISHED: ") + (missionFinished ? 1 : 0));
    say(report, zel::String("MATCHING PILOTS: ") + count);
    report.write();
    unmapped = missionFinished && count == 0;
    return missionFinished && count > 0;
}

void CombatReport::dumpEntries(zel::Log::Lines& report) const
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CombatReportEntry& entry = entries[i];
        say(report, "PILOT ", static_cast<int>(i));
        say(report, "Name: ", entry.name.getText());
        if (entry.humanPlayer == 1)
            say(report, "(HUMAN PLAYER)");
        if (entry.finishedMission == 1)
            say(report, "(HAS FINISHED MISSION)");
        say(report, "CountryID: ", entry.country);
        say(report, "PlaneID: ", entry.objectId);
        say(report, "BodyID: ", entry.bodyId);
        say(report, "Kills: ", static_cast<int>(entry.kills.size()));
        if (entry.shotDown == 0)
            say(report, "Survived");
        else if (entry.shotDownBy >= 0)
            say(report, "Shotdown By: ", entries[static_cast<std::size_t>(entry.shotDownBy)].name.getText());
        else if (entry.shotDownByOwn >= 0)
            say(report, "Shotdown/Collision By Own: ",
                entries[static_cast<std::size_t>(entry.shotDownByOwn)].name.getText());
        else
            say(report, "Crashed");
        if (entry.flightState == 1)
            say(report, "Has landed");
        else if (entry.flightState == 2)
            say(report, "Has taken off");
        if (entry.damage > 0.0f)
            say(report, zel::String("Damage taken: ") + static_cast<double>(entry.damage));
        if (entry.injury > 0.0f)
            say(report, zel::String("Injury: ") + static_cast<double>(entry.injury));
        if (entry.pilotKilled != 0)
            say(report, "KILLED BY HEADSHOT");
        if (died(entry))
            say(report, "PILOT DIED");
        say(report, "");
    }
}

int CombatReport::mapToCareerPilots(zel::Log::Lines& report)
{
    if (flight == nullptr || flight->empty())
        return 0;
    // Each entry's name is trimmed and cut once, not once for every plane of
    // the flight, and the flight's planes walk these few words of each entry
    // rather than the entries themselves.
    struct Names {
        std::int32_t country;
        std::string_view name;
        std::string_view trimmed;
        std::string_view cut;
    };
    std::vector<Names> names;
    names.reserve(entries.size());
    for (const CombatReportEntry& entry : entries) {
        const std::string& name = entry.name.getText();
        names.push_back({entry.country, name, trimmedOf(name), cutOf(name)});
    }
    int count = 0;
    for (const FlightEntry& plane : *flight) {
        const std::string_view name = plane.name.getText();
        const std::string_view cut = cutOf(name);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Names& entryNames = names[i];
            if (entryNames.country != plane.country ||
                (entryNames.name != name && entryNames.trimmed != cut && entryNames.cut != cut))
                continue;
            CombatReportEntry& entry = entries[i];
            entry.careerPilot = plane.pilot;
            entry.skill = plane.skill;
            entry.careerKills = plane.kills;
            entry.careerMissions = plane.missions;
            // The flight's name is the career's, in the program's own code page;
            // the log's stays as bytes: its writer is not the program.
            std::string line = "MAPPING FOR ";
            zel::Windows1252::appendUtf8(line, plane.name.getText());
            line += " TO ";
            line += std::to_string(plane.pilot);
            line += " SUCCESSFUL";
            report.add(line);
            ++count;
        }
    }
    return count;
}

zel::String CombatReport::nameBeforeSlash(const zel::String& text)
{
    return zel::String(std::string(cutOf(text.getText())));
}

// ---- booking ----------------------------------------------------------------------

bool CombatReport::applyToDatabase()
{
    const zel::String& fileName = reader.getFileName();
    if (!fileName.isEmpty() && hasBooked(fileName)) {
        zel::Log::log(tag, zel::String("Mission log ") + fileName + " is booked already; not booking it again", 2);
        return false;
    }
    const CareerBooking::OutsideCareer outside = [](const CombatReportEntry& entry, std::size_t pilotCount) {
        zel::Log::log(tag, zel::String("Career pilot ") + entry.careerPilot + " of " + entry.name +
                               " is not in the career (" + static_cast<int>(pilotCount) + " pilots); not booked",
                      2);
    };
    const CareerBooking::Outcome outcome = CareerBooking::book(entries, Database::instance, outside);
    if (outcome.anyBooked && !fileName.isEmpty()) {
        if (bookedLogs.size() == rememberedLogs)
            bookedLogs.erase(bookedLogs.begin());
        bookedLogs.push_back(fileName);
    }
    return outcome.anyMapped;
}

bool CombatReport::hasBooked(const zel::String& fileName) const
{
    return std::find(bookedLogs.begin(), bookedLogs.end(), fileName) != bookedLogs.end();
}

void CombatReport::clear()
{
    reader.clear();
    clearEntries();
}

void CombatReport::clearEntries()
{
    entries.clear();
    ids.clear();
    idFilter.clear();
}

// ---- finding entries ------------------------------------------------------------

const CombatReport::IdIndex::Holders* CombatReport::holdersOf(int id) const
{
    if (id < 0 || !idFilter.mayHold(id))
        return nullptr;
    return ids.find(id);
}

int CombatReport::findEntry(int id) const
{
    // The first entry in list order that holds the id as plane or as body.
    const IdIndex::Holders* holders = holdersOf(id);
    if (holders == nullptr)
        return -1;
    const int plane = holders->plane;
    const int body = holders->body;
    return plane < 0 ? body : body < 0 ? plane : std::min(plane, body);
}

void CombatReport::setBodyId(int entry, int id)
{
    std::int32_t& bodyId = entries[static_cast<std::size_t>(entry)].bodyId;
    if (bodyId >= 0)
        ids.removeBody(bodyId, entry);
    bodyId = id;
    // Negative ids are never looked up.
    if (id >= 0)
        ids.addBody(id, entry);
}

// The first holder holds it as body and not as plane: plane ids are unique,
// so that is a body holder before the plane's entry, or without one.
bool CombatReport::isPilotId(int id) const
{
    const IdIndex::Holders* holders = holdersOf(id);
    return holders != nullptr && holders->body >= 0 && (holders->plane < 0 || holders->body < holders->plane);
}

int CombatReport::findCrewOwner(int id) const
{
    const IdIndex::Holders* holders = ids.find(id);
    return holders == nullptr ? -1 : holders->crewOwner;
}

// ---- the index of ids -------------------------------------------------------------

// Slots are a power of two and at most half full; a multiplicative hash
// spreads the simulator's ids, which step by 1024, over them.
std::size_t CombatReport::IdIndex::slotOf(int id) const
{
    const std::uint64_t hash = static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) * 0x9E3779B97F4A7C15u;
    return static_cast<std::size_t>(hash >> 32) & (slots.size() - 1);
}

const CombatReport::IdIndex::Holders* CombatReport::IdIndex::find(int id) const
{
    if (slots.empty())
        return nullptr;
    for (std::size_t slot = slotOf(id);; slot = (slot + 1) & (slots.size() - 1)) {
        if (slots[slot].key == id)
            return &slots[slot].holders;
        if (slots[slot].key == emptyKey)
            return nullptr;
    }
}

CombatReport::IdIndex::Holders& CombatReport::IdIndex::at(int id)
{
    if (2 * (used + 1) > slots.size())
        grow();
    std::size_t slot = slotOf(id);
    while (slots[slot].key != id && slots[slot].key != emptyKey)
        slot = (slot + 1) & (slots.size() - 1);
    if (slots[slot].key == emptyKey) {
        slots[slot].key = id;
        slots[slot].holders = Holders();
        ++used;
    }
    return slots[slot].holders;
}

void CombatReport::IdIndex::grow()
{
    std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots.size()), Slot{emptyKey, Holders()});
    old.swap(slots);
    for (const Slot& moved : old) {
        if (moved.key == emptyKey)
            continue;
        std::size_t slot = slotOf(static_cast<int>(moved.key));
        while (slots[slot].key != emptyKey)
            slot = (slot + 1) & (slots.size() - 1);
        slots[slot] = moved;
    }
}

void CombatReport::IdIndex::addBody(int id, int entry)
{
    Holders& holders = at(id);
    if (holders.bodies == 1)
        sharedBodies.insert({id, holders.body});
    if (holders.bodies >= 1)
        sharedBodies.insert({id, entry});
    holders.body = holders.bodies == 0 ? entry : std::min(holders.body, entry);
    ++holders.bodies;
}

void CombatReport::IdIndex::removeBody(int id, int entry)
{
    Holders& holders = at(id);
    --holders.bodies;
    if (holders.bodies == 0) {
        holders.body = -1;
        return;
    }
    sharedBodies.erase({id, entry});
    const auto first = sharedBodies.lower_bound({id, 0});
    holders.body = first->second;
    // The last holder is known by the slot alone again.
    if (holders.bodies == 1)
        sharedBodies.erase(first);
}

void CombatReport::IdIndex::clear()
{
    // The slots keep their room for the next log, as the entries do.
    for (Slot& slot : slots)
        slot.key = emptyKey;
    used = 0;
    sharedBodies.clear();
}

// 12 bits of a multiplicative hash (the golden ratio's), one of 4096 bits.
inline std::uint32_t CombatReport::IdFilter::bitOf(int id)
{
    return (static_cast<std::uint32_t>(id) * 0x9E3779B1u) >> 20;
}

void CombatReport::IdFilter::add(int id)
{
    const std::uint32_t bit = bitOf(id);
    bits[bit >> 6] |= std::uint64_t(1) << (bit & 63);
}

bool CombatReport::IdFilter::mayHold(int id) const
{
    const std::uint32_t bit = bitOf(id);
    return (bits[bit >> 6] >> (bit & 63) & 1) != 0;
}
