#include "career/CombatReport.h"

#include <cstddef>
#include <iostream>
#include <string>

#include "career/CareerBooking.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "foundation/Log.h"

CombatReport* CombatReport::instance = nullptr;
zel::Directory CombatReport::logFolderBefore;
zel::Directory CombatReport::logFolderNow;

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
void say(std::string& report, const zel::String& line)
{
    report += line.getText();
    report += '\n';
}

} // namespace

CombatReport::CombatReport()
{
    instance = this;
}

CombatReport::~CombatReport()
{
    if (instance == this)
        instance = nullptr;
}

bool CombatReport::loadLog(zel::String fileName)
{
    unmapped = false;
    if (!reader.read(fileName, *this))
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
            if (entryOfPlane.count(id) == 0) {
                CombatReportEntry entry;
                entry.name = zel::String(fields[Fields::name]);
                entry.type = zel::String(fields[Fields::type]);
                entry.country = fields.number(Fields::country);
                entry.objectId = id;
                entryOfPlane.emplace(id, static_cast<int>(entries.size()));
                entries.push_back(entry);
                idFilter.add(id);
            }
            return;
        }
        const auto plane = entryOfPlane.find(pid);
        int owner = -1;
        if (plane != entryOfPlane.end()) {
            owner = plane->second;
            setBodyId(owner, id);
            idFilter.add(id);
        }
        if (owner < 0) {
            zel::Log::log(tag, zel::String("Plane with ID ") + pid + " was not found", 3);
            owner = findCrewOwner(pid);
        }
        // A turret or gunner spawned after the pilot takes over bodyId, so
        // the pilot's later events are found through this table.
        if (owner >= 0)
            crewOwners[id] = owner;
    } else if (atype == killAction) {
        // The first enemy to destroy a plane is credited; its own side or
        // itself only mark it down.
        const int targetId = fields.number(Fields::tid);
        const int t = findEntry(targetId);
        const int a = findEntry(fields.number(Fields::aid));
        if (t < 0)
            return;
        CombatReportEntry& target = entries[static_cast<std::size_t>(t)];
        if (target.shotDownBy < 0) {
            if (t == a) {
                target.shotDown = 1;
            } else if (a >= 0 && entries[static_cast<std::size_t>(a)].country == target.country) {
                target.shotDownByOwn = a;
                target.shotDown = 1;
            } else {
                target.shotDownBy = a;
                target.shotDown = 1;
                if (a >= 0)
                    entries[static_cast<std::size_t>(a)].kills.push_back(t);
            }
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

// The credits that the lines left open, the report and the mapping.
bool CombatReport::finishAnalysis()
{
    std::string report;
    bool missionFinished = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        CombatReportEntry& entry = entries[i];
        if (entry.shotDown == 1 && entry.shotDownBy < 0 && !entry.damagedBy.empty()) {
            const int h = entry.damagedBy.back();
            if (entries[static_cast<std::size_t>(h)].country != entry.country) {
                entry.shotDownBy = h;
                entries[static_cast<std::size_t>(h)].kills.push_back(static_cast<int>(i));
            } else if (entry.shotDownByOwn < 0) {
                entry.shotDownByOwn = h;
            }
        }
        if (entry.humanPlayer == 1 && entry.finishedMission == 1) {
            say(report, "HUMAN PLAYER FINISHED MISSION");
            missionFinished = true;
        }
        const float injury = entry.injury;
        if (entry.pilotKilled != 0) {
            entry.dead = 1;
            entry.injuryPercent = 100;
        } else {
            if (injury > 0.977f)
                entry.dead = 1;
            if (injury > 0.0f) {
                // Truncated in double precision: 0.29 gives 28, not 29. Compared
                // before the conversion, so a huge sum cannot overflow the int.
                const double percent = static_cast<double>(injury) * 100.0;
                entry.injuryPercent = percent > 100.0 ? 100 : static_cast<int>(percent);
            }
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
    std::cerr.write(report.data(), static_cast<std::streamsize>(report.size()));
    std::cerr.flush();
    unmapped = missionFinished && count == 0;
    return missionFinished && count > 0;
}

void CombatReport::dumpEntries(std::string& report) const
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CombatReportEntry& entry = entries[i];
        say(report, zel::String("PILOT ") + static_cast<int>(i));
        say(report, zel::String("Name: ") + entry.name);
        if (entry.humanPlayer == 1)
            say(report, "(HUMAN PLAYER)");
        if (entry.finishedMission == 1)
            say(report, "(HAS FINISHED MISSION)");
        say(report, zel::String("CountryID: ") + entry.country);
        say(report, zel::String("PlaneID: ") + entry.objectId);
        say(report, zel::String("BodyID: ") + entry.bodyId);
        say(report, zel::String("Kills: ") + static_cast<int>(entry.kills.size()));
        if (entry.shotDown == 0)
            say(report, "Survived");
        else if (entry.shotDownBy >= 0)
            say(report, zel::String("Shotdown By: ") + entries[static_cast<std::size_t>(entry.shotDownBy)].name);
        else if (entry.shotDownByOwn >= 0)
            say(report, zel::String("Shotdown/Collision By Own: ") +
                entries[static_cast<std::size_t>(entry.shotDownByOwn)].name);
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
        if (entry.pilotKilled != 0 || entry.injury > 0.977f)
            say(report, "PILOT DIED");
        say(report, "");
    }
}

int CombatReport::mapToCareerPilots(std::string& report)
{
    const MissionGenerator* generator = MissionGenerator::instance;
    if (generator == nullptr)
        return 0;
    int count = 0;
    for (const FlightEntry& flight : generator->flights) {
        const zel::String cut = nameBeforeSlash(flight.name);
        for (CombatReportEntry& entry : entries) {
            const bool sameName =
                entry.name == flight.name || cut == entry.name.trim(' ') || cut == nameBeforeSlash(entry.name);
            if (!sameName || entry.country != flight.country)
                continue;
            entry.careerPilot = flight.pilot;
            entry.skill = flight.skill;
            entry.careerKills = flight.kills;
            entry.careerMissions = flight.missions;
            say(report, zel::String("MAPPING FOR ") + flight.name + " TO " + flight.pilot + " SUCCESSFUL");
            ++count;
        }
    }
    return count;
}

zel::String CombatReport::nameBeforeSlash(const zel::String& text)
{
    const zel::String trimmed = text.trim(' ');
    const int slash = trimmed.indexOf('/');
    const zel::String before = slash < 0 ? trimmed : trimmed.left(slash).trim(' ');
    return before.length() > 0 ? before : trimmed;
}

// ---- booking ----------------------------------------------------------------------

bool CombatReport::applyToDatabase()
{
    const zel::String& fileName = reader.getFileName();
    if (!fileName.isEmpty() && bookedLogs.count(fileName) != 0) {
        zel::Log::log(tag, zel::String("Mission log ") + fileName + " is booked already; not booking it again", 2);
        return false;
    }
    const CareerBooking::OutsideCareer outside = [](const CombatReportEntry& entry, std::size_t pilotCount) {
        zel::Log::log(tag, zel::String("Career pilot ") + entry.careerPilot + " of " + entry.name +
                               " is not in the career (" + static_cast<int>(pilotCount) + " pilots); not booked",
                      2);
    };
    const CareerBooking::Outcome outcome = CareerBooking::book(entries, Database::instance, outside);
    if (outcome.anyBooked && !fileName.isEmpty())
        bookedLogs.insert(fileName);
    return outcome.anyMapped;
}

bool CombatReport::hasBooked(const zel::String& fileName) const
{
    return bookedLogs.count(fileName) != 0;
}

void CombatReport::clear()
{
    reader.clear();
    clearEntries();
}

void CombatReport::clearEntries()
{
    entries.clear();
    entryOfPlane.clear();
    entriesOfBody.clear();
    crewOwners.clear();
    idFilter.clear();
}

// ---- finding entries ------------------------------------------------------------

int CombatReport::findEntry(int id) const
{
    if (id < 0 || !idFilter.mayHold(id))
        return -1;
    // The first entry in list order that holds the id as plane or as body.
    const auto plane = entryOfPlane.find(id);
    int first = plane != entryOfPlane.end() ? plane->second : -1;
    const auto body = entriesOfBody.lower_bound({id, 0});
    if (body != entriesOfBody.end() && body->first == id && (first < 0 || body->second < first))
        first = body->second;
    return first;
}

void CombatReport::setBodyId(int entry, int id)
{
    std::int32_t& bodyId = entries[static_cast<std::size_t>(entry)].bodyId;
    if (bodyId >= 0)
        entriesOfBody.erase({bodyId, entry});
    bodyId = id;
    // Negative ids are never looked up.
    if (id >= 0)
        entriesOfBody.insert({id, entry});
}

bool CombatReport::isPilotId(int id) const
{
    const int index = findEntry(id);
    if (index < 0)
        return false;
    const CombatReportEntry& entry = entries[static_cast<std::size_t>(index)];
    return entry.objectId != id && entry.bodyId == id;
}

int CombatReport::findCrewOwner(int id) const
{
    const auto found = crewOwners.find(id);
    return found == crewOwners.end() ? -1 : found->second;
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
