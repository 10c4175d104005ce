#include "career/CombatReport.h"

#include <cstddef>
#include <iostream>
#include <string>

#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "foundation/Log.h"

CombatReport* CombatReport::instance = nullptr;
zel::Directory CombatReport::logFolderBefore;
zel::Directory CombatReport::logFolderNow;

namespace {

const char* const tag = "CombatReport";

std::string trimmed(const std::string& text, char c)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] == c)
        ++begin;
    while (end > begin && text[end - 1] == c)
        --end;
    return text.substr(begin, end - begin);
}

std::string lowered(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The words of a line as zel::String::getToken delivers them one by one
// (blanks and tabs separate, quotes group and are dropped), in one pass: a log
// line can be long, and asking token by token would rescan it each time.
// A word without ":" is glued to the word before it. Fills words from the
// front and returns their count, so the strings are reused from line to line.
std::size_t collectWords(const std::string& line, std::vector<std::string>& words)
{
    std::size_t count = 0;
    std::string token;
    auto finishToken = [&]() {
        if (token.empty())
            return;
        if (token.find(':') != std::string::npos) {
            if (count == words.size())
                words.emplace_back();
            words[count++].assign(token);
        } else if (count > 0) {
            words[count - 1] += ' ';
            words[count - 1] += token;
        }
        token.clear();
    };
    char quote = '\0';
    for (char c : line) {
        const bool blank = c == ' ' || c == '\t';
        if (quote != '\0' && c == quote) {
            quote = '\0';
        } else if (quote == '\0' && (c == '\'' || c == '"')) {
            quote = c;
        } else if (blank && quote != '\0') {
            if (!token.empty())
                token.push_back(c);
        } else if (blank) {
            finishToken();
        } else {
            token.push_back(c);
        }
    }
    finishToken();
    return count;
}

void addPair(ParsedLogLine& record, const std::string& key, const std::string& value)
{
    record.keys.emplace_back(key);
    record.values.emplace_back(value);
    record.valueByKey.insert_or_assign(record.keys.back(), record.values.back());
}

const zel::String& valueOf(const ParsedLogLine& record, const zel::String& key)
{
    static const zel::String none("");
    const auto found = record.valueByKey.find(key);
    return found == record.valueByKey.end() ? none : found->second;
}

// Base and suffix of the continuation files: "x[0].txt" continues as
// "x[1].txt", "x[2].txt" ... The "[0]" is looked for in the file name only, so
// a bracket in a folder name ("Games [SSD]") cannot take its place.
void splitLogName(const std::string& path, std::string& base, std::string& suffix)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t bracket = path.find("[0]", nameStart);
    if (bracket == std::string::npos)
        bracket = path.find('[', nameStart);
    if (bracket == std::string::npos) {
        base = path;
        suffix.clear();
        return;
    }
    base = path.substr(0, bracket);
    const std::string rest = path.substr(bracket + 1);
    suffix = rest.size() > 2 ? rest.substr(2) : std::string();
}

void say(const zel::String& line)
{
    std::cerr << line.getText() << std::endl;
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
    log.clear();
    if (!log.loadFile(fileName))
        return false;

    std::string base;
    std::string suffix;
    splitLogName(fileName.getText(), base, suffix);
    zel::Log::log(tag, zel::String("Base Filename: ") + base, 4);
    zel::Log::log(tag, zel::String("Appendix Filename: ") + suffix, 4);

    // The first continuation that cannot be read ends the log, even when
    // later numbers exist.
    for (int n = 1;; ++n) {
        if (!log.appendFile(zel::String(base) + "[" + n + "]" + suffix))
            break;
    }
    zel::Log::log(tag, zel::String("Total Lines Read: ") + log.getLineCount(), 4);
    return analyse();
}

void CombatReport::tokenizeLine(const zel::String& line)
{
    std::vector<std::string>& words = wordBuffer;
    const std::size_t count = collectWords(line.getText(), words);
    ParsedLogLine record;
    // At most one extra "pos" pair per word.
    record.keys.reserve(2 * count);
    record.values.reserve(2 * count);
    for (std::size_t w = 0; w < count; ++w) {
        const std::string& word = words[w];
        const std::size_t colon = word.find(':');
        const std::string key = trimmed(lowered(word.substr(0, colon)), ' ');
        std::string value = trimmed(word.substr(colon + 1), ' ');

        // Rule of the glued position word: "PID:7 POS(1,2,3)" arrives as the
        // value "7 POS(1,2,3)"; the position becomes its own pair before it.
        const std::size_t paren = value.find('(');
        if (paren != std::string::npos && paren + 1 < value.size()) {
            std::string position = value.substr(paren + 1);
            value = trimmed(trimmed(trimmed(value.substr(0, paren), ' '), ')'), ' ');
            if (value.size() > 3 && value.compare(value.size() - 3, 3, "POS") == 0)
                value.resize(value.size() - 3);
            position = trimmed(trimmed(trimmed(position, ')'), ' '), ')');
            value = trimmed(value, ' ');
            addPair(record, "pos", position);
        }
        addPair(record, key, value);
    }
    parsedLines.push_back(std::move(record));
}

int CombatReport::findEntry(int id) const
{
    if (id < 0)
        return -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].objectId == id || entries[i].bodyId == id)
            return static_cast<int>(i);
    }
    return -1;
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

bool CombatReport::analyse()
{
    static const zel::String keyAtype("atype");
    static const zel::String keyPid("pid");
    static const zel::String keyPlid("plid");
    static const zel::String keyId("id");
    static const zel::String keyName("name");
    static const zel::String keyType("type");
    static const zel::String keyCountry("country");
    static const zel::String keyAid("aid");
    static const zel::String keyTid("tid");
    static const zel::String keyDmg("dmg");
    static const zel::String keyBotid("botid");

    parsedLines.clear();
    entries.clear();
    crewOwners.clear();
    parsedLines.reserve(static_cast<std::size_t>(log.getLineCount()));
    for (int i = 0; i < log.getLineCount(); ++i)
        tokenizeLine(log.getLine(i));

    for (const ParsedLogLine& line : parsedLines) {
        const zel::String& atype = valueOf(line, keyAtype);
        if (atype == "12") {
            const int pid = valueOf(line, keyPid).toInt();
            const int id = valueOf(line, keyId).toInt();
            if (pid < 0) {
                bool known = false;
                for (const CombatReportEntry& entry : entries)
                    known = known || entry.objectId == id;
                if (!known) {
                    CombatReportEntry entry;
                    entry.name = valueOf(line, keyName);
                    entry.type = valueOf(line, keyType);
                    entry.country = valueOf(line, keyCountry).toInt();
                    entry.objectId = id;
                    entries.push_back(entry);
                }
                continue;
            }
            int owner = -1;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].objectId == pid) {
                    entries[i].bodyId = id;
                    if (owner < 0)
                        owner = static_cast<int>(i);
                }
            }
            if (owner < 0) {
                zel::Log::log(tag, zel::String("Plane with ID ") + pid + " was not found", 3);
                owner = findCrewOwner(pid);
            }
            // A turret or gunner spawned after the pilot takes over bodyId, so
            // the pilot's later events are found through this table.
            if (owner >= 0)
                crewOwners[id] = owner;
        } else if (atype == "3") {
            const int targetId = valueOf(line, keyTid).toInt();
            const int t = findEntry(targetId);
            const int a = findEntry(valueOf(line, keyAid).toInt());
            if (t < 0)
                continue;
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
        } else if (atype == "2" || atype == "1") {
            const int a = findEntry(valueOf(line, keyAid).toInt());
            const int targetId = valueOf(line, keyTid).toInt();
            const int t = findEntry(targetId);
            if (t < 0)
                continue;
            if (atype == "2") {
                const float damage = valueOf(line, keyDmg).toFloat();
                if (isPilotId(targetId))
                    entries[static_cast<std::size_t>(t)].injury += damage;
                else
                    entries[static_cast<std::size_t>(t)].damage += damage;
            }
            if (a >= 0) {
                entries[static_cast<std::size_t>(a)].damagedEntries.push_back(t);
                entries[static_cast<std::size_t>(t)].damagedBy.push_back(a);
            }
        } else if (atype == "5" || atype == "6") {
            const int e = findEntry(valueOf(line, keyPid).toInt());
            if (e >= 0)
                entries[static_cast<std::size_t>(e)].flightState = atype == "5" ? 2 : 1;
        } else if (atype == "10") {
            // The simulator names the player's plane in "PLID" and its crew in
            // "PID"; the plane is the sure way, the crew may have been replaced.
            int e = -1;
            const auto plid = line.valueByKey.find(keyPlid);
            if (plid != line.valueByKey.end())
                e = findEntry(plid->second.toInt());
            if (e < 0) {
                const int pid = valueOf(line, keyPid).toInt();
                e = findEntry(pid);
                if (e < 0)
                    e = findCrewOwner(pid);
            }
            if (e >= 0)
                entries[static_cast<std::size_t>(e)].humanPlayer = 1;
        } else if (atype == "16") {
            const int botId = valueOf(line, keyBotid).toInt();
            int e = findEntry(botId);
            if (e < 0)
                e = findCrewOwner(botId);
            if (e >= 0)
                entries[static_cast<std::size_t>(e)].finishedMission = 1;
        }
    }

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
            say("HUMAN PLAYER FINISHED MISSION");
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
            say("HUMAN PLAYER DIED");
            missionFinished = true;
        }
    }

    dumpEntries();
    const int count = mapToCareerPilots();
    say(zel::String("MISSION FINISHED: ") + (missionFinished ? 1 : 0));
    say(zel::String("MATCHING PILOTS: ") + count);
    return missionFinished && count > 0;
}

void CombatReport::dumpEntries() const
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CombatReportEntry& entry = entries[i];
        say(zel::String("PILOT ") + static_cast<int>(i));
        say(zel::String("Name: ") + entry.name);
        if (entry.humanPlayer == 1)
            say("(HUMAN PLAYER)");
        if (entry.finishedMission == 1)
            say("(HAS FINISHED MISSION)");
        say(zel::String("CountryID: ") + entry.country);
        say(zel::String("PlaneID: ") + entry.objectId);
        say(zel::String("BodyID: ") + entry.bodyId);
        say(zel::String("Kills: ") + static_cast<int>(entry.kills.size()));
        if (entry.shotDown == 0)
            say("Survived");
        else if (entry.shotDownBy >= 0)
            say(zel::String("Shotdown By: ") + entries[static_cast<std::size_t>(entry.shotDownBy)].name);
        else if (entry.shotDownByOwn >= 0)
            say(zel::String("Shotdown/Collision By Own: ") +
                entries[static_cast<std::size_t>(entry.shotDownByOwn)].name);
        else
            say("Crashed");
        if (entry.flightState == 1)
            say("Has landed");
        else if (entry.flightState == 2)
            say("Has taken off");
        if (entry.damage > 0.0f)
            say(zel::String("Damage taken: ") + static_cast<double>(entry.damage));
        if (entry.injury > 0.0f)
            say(zel::String("Injury: ") + static_cast<double>(entry.injury));
        if (entry.pilotKilled != 0)
            say("KILLED BY HEADSHOT");
        if (entry.pilotKilled != 0 || entry.injury > 0.977f)
            say("PILOT DIED");
        say("");
    }
}

int CombatReport::mapToCareerPilots()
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
            say(zel::String("MAPPING FOR ") + flight.name + " TO " + flight.pilot + " SUCCESSFUL");
            ++count;
        }
    }
    return count;
}

bool CombatReport::applyToDatabase()
{
    const zel::String& fileName = log.getFileName();
    if (!fileName.isEmpty() && bookedLogs.count(fileName) != 0) {
        zel::Log::log(tag, zel::String("Mission log ") + fileName + " is booked already; not booking it again", 2);
        return false;
    }
    Database* db = Database::instance;
    bool result = false;
    bool booked = false;
    for (const CombatReportEntry& entry : entries) {
        if (entry.careerPilot < 0)
            continue;
        result = true;
        if (db == nullptr)
            continue;
        if (static_cast<std::size_t>(entry.careerPilot) >= db->pilots.size()) {
            zel::Log::log(tag, zel::String("Career pilot ") + entry.careerPilot + " of " + entry.name +
                                   " is not in the career (" + static_cast<int>(db->pilots.size()) +
                                   " pilots); not booked",
                          2);
            continue;
        }
        PilotRecord& pilot = db->pilots[static_cast<std::size_t>(entry.careerPilot)];
        // Saturate rather than wrap the 16-bit counters of the save format.
        const std::size_t kills = pilot.kills + entry.kills.size();
        pilot.kills = static_cast<std::uint16_t>(kills > 0xFFFFu ? 0xFFFFu : kills);
        if (pilot.missions < 0xFFFFu)
            pilot.missions = static_cast<std::uint16_t>(pilot.missions + 1);
        if (entry.dead != 0)
            pilot.alive = 0;
        booked = true;
    }
    if (booked && !fileName.isEmpty())
        bookedLogs.insert(fileName);
    return result;
}

bool CombatReport::hasBooked(const zel::String& fileName) const
{
    return bookedLogs.count(fileName) != 0;
}

void CombatReport::clear()
{
    wordBuffer.clear();
    log.clear();
    entries.clear();
    parsedLines.clear();
    crewOwners.clear();
}

zel::String CombatReport::nameBeforeSlash(const zel::String& text)
{
    const zel::String trimmed = text.trim(' ');
    const int slash = trimmed.indexOf('/');
    const zel::String before = slash < 0 ? trimmed : trimmed.left(slash).trim(' ');
    return before.length() > 0 ? before : trimmed;
}
