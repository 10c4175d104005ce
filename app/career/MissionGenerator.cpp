#include "career/MissionGenerator.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <sys/stat.h>

#include "career/Aircraft.h"
#include "career/CombatReport.h"
#include "career/Configuration.h"
#include "career/Country.h"
#include "career/Database.h"
#include "career/EventLineWords.h"
#include "career/HistoricalData.h"
#include "career/PendingMission.h"
#include "career/SquadronSimulator.h"
#include "foundation/Log.h"
#include "platform/Directory.h"
#include "platform/Path.h"
#include "platform/Preferences.h"
#include "platform/WholeFile.h"

MissionGenerator* MissionGenerator::instance = nullptr;
const char* const MissionGenerator::templatePath = "Data/Missions/GenericTemplate.Mission";
const char* const MissionGenerator::missionFileName = "VornMission.Mission";

namespace {

const char* const logTag = "MissionGenerator";
const char* const selectionTag = "Mission Generator";
// A template made in the mission editor runs to a few megabytes at most.
const std::size_t templateLimit = std::size_t(32) << 20;

// Bounds of the "draw again until" loops. With the data checked first (a side
// has a squadron with a living pilot), a loop ends long before its bound; the
// bounds only stop a career that cannot make a flight from spinning forever.
const int maxSquadronDraws = 100000;
const int maxCountRounds = 100000;
const int maxPilotDraws = 100000;
const int maxRefillsWithoutCandidate = 3;
const int maxFlightRepeats = 10000;
// aiLevel reaches 4 below 100 missions for every skill.
const int maxAiExtra = 100000;
// A career whose every draw gives the flight given up has only that one.
const int maxRedraws = 50;

zel::String keyOf(const zel::String& line)
{
    const std::string& text = line.getText();
    const std::size_t equals = text.find('=');
    const zel::String key = equals == std::string::npos ? line : zel::String(text.substr(0, equals));
    return key.trim(' ').trim('\t').toLowerCase();
}

zel::String valueOf(const zel::String& line)
{
    const std::string& text = line.getText();
    const std::size_t equals = text.find('=');
    return equals == std::string::npos ? zel::String("") : zel::String(text.substr(equals + 1));
}

zel::String blockName(const zel::String& line)
{
    return line.trim(' ').trim('\t');
}

float numberValue(const zel::String& line)
{
    return valueOf(line).trim(' ').trim(';').trim(' ').toFloat();
}

zel::String fieldText(const char* field, std::size_t size)
{
    std::size_t length = 0;
    while (length < size && field[length] != '\0')
        ++length;
    return zel::String(std::string(field, length));
}

bool validSquadron(const Database& db, int squadron)
{
    return squadron >= 0 && static_cast<std::size_t>(squadron) < db.squadrons.size();
}

bool validPilot(const Database& db, int pilot)
{
    return pilot >= 0 && static_cast<std::size_t>(pilot) < db.pilots.size();
}

int rosterSlots(const SquadronRecord& squadron)
{
    return std::min<int>(squadron.rosterCount, static_cast<int>(sizeof squadron.roster / sizeof squadron.roster[0]));
}

bool hasLivingPilot(const Database& db, int squadron)
{
    if (!validSquadron(db, squadron))
        return false;
    const SquadronRecord& record = db.squadrons[static_cast<std::size_t>(squadron)];
    for (int slot = 0; slot < rosterSlots(record); ++slot) {
        const int pilot = record.roster[slot];
        if (validPilot(db, pilot) && db.pilots[static_cast<std::size_t>(pilot)].alive != 0)
            return true;
    }
    return false;
}

enum class Side { German, Entente };

bool onSide(Side side, int country)
{
    return side == Side::German ? Country::isGerman(country) : Country::isEntente(country);
}

// A squadron can be drawn when it is on the side, takes part in the war on
// the day, and someone in it can fly: a unit before it was formed or after
// it ended flies no mission.
bool drawable(const Database& db, Side side, int squadron, const zel::String& today)
{
    const SquadronRecord& record = db.squadrons[static_cast<std::size_t>(squadron)];
    return onSide(side, record.country) && hasLivingPilot(db, squadron) &&
           HistoricalData::squadronServes(db, record.historicalSquadron, today);
}

// Generated squadrons are looked at first: they always serve, and asking a
// historical one reads its lines.
bool sideCanFly(const Database& db, Side side, const zel::String& today)
{
    for (bool historical : {false, true})
        for (std::size_t s = 0; s < db.squadrons.size(); ++s)
            if ((db.squadrons[s].historicalSquadron >= 0) == historical && drawable(db, side, static_cast<int>(s), today))
                return true;
    return false;
}

zel::String historicalIdText(const Database& db, int squadron)
{
    const int historical = db.squadrons[static_cast<std::size_t>(squadron)].historicalSquadron;
    if (historical < 0 || static_cast<std::size_t>(historical) >= db.historicalSquadrons.size())
        return zel::String("");
    const HistoricalSquadronRecord& record = db.historicalSquadrons[static_cast<std::size_t>(historical)];
    return fieldText(record.idText, sizeof record.idText);
}

// Each plane takes two object indices above the template's highest; the
// sum is made in 64 bits, since a template may already use the largest int.
bool roomForPlanes(std::int32_t highestIndex, std::size_t planes)
{
    return static_cast<std::int64_t>(highestIndex) + 2 * static_cast<std::int64_t>(planes) <=
           std::numeric_limits<std::int32_t>::max();
}

bool isHistorical(const Database& db, int squadron)
{
    return db.squadrons[static_cast<std::size_t>(squadron)].historicalSquadron >= 0;
}

// Why the template cannot be read, in the player's words; empty when it can.
// The line reader takes a file byte by byte and cuts lines at zero bytes, so
// text of two bytes a character reads as lines of single letters, in which no
// block is ever found: such a template must be refused for what it is.
std::string templateRefusal(const zel::String& path)
{
    zel::WholeFile file(zel::Path::toNative(path), templateLimit);
    if (!file.isOpen()) {
        std::string reason = file.getReason();
        if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z')
            reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
        return "The mission template could not be read. " + reason + ".";
    }
    char head[512];
    const std::size_t count = file.read(head, sizeof head);
    const unsigned char first = count >= 2 ? static_cast<unsigned char>(head[0]) : 0;
    const unsigned char second = count >= 2 ? static_cast<unsigned char>(head[1]) : 0;
    if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF) ||
        std::memchr(head, '\0', count) != nullptr)
        return "The mission template is UTF-16 text, which Vorn cannot read: save it as plain (ANSI) text.";
    return std::string();
}

// Planes and pilots in the same order: the same flight.
bool sameFlight(const std::vector<FlightEntry>& a, const std::vector<FlightEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].pilot != b[i].pilot || a[i].aircraftType != b[i].aircraftType)
            return false;
    return true;
}

} // namespace

MissionGenerator::MissionGenerator() : random(new zel::Random()), season("su")
{
    instance = this;
}

MissionGenerator::~MissionGenerator()
{
    if (instance == this)
        instance = nullptr;
    delete random;
    random = nullptr;
}

zel::String MissionGenerator::quotable(const zel::String& text)
{
    std::string kept;
    kept.reserve(text.getText().size());
    for (const char c : text.getText()) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || byte < 0x20 || byte == 0x7f)
            continue;
        kept += c;
    }
    return zel::String(kept);
}

bool MissionGenerator::generateMission(const zel::String& templateFile, const char* roadTag,
                                       const std::vector<FlightEntry>* givenUp)
{
    problem = zel::String("");
    problemFile = zel::String("");
    notice = zel::String("");
    resumed = false;
    auto refuse = [this, roadTag](const char* why, const zel::String& file) {
        problem = zel::String(why);
        problemFile = file;
        const zel::String where = file.isEmpty() ? zel::String("") : zel::String(" ") + file;
        zel::Log::log(roadTag, zel::String("No mission written: ") + problem + where, 2);
        return false;
    };

    Database* db = Database::instance;
    if (db == nullptr || !validPilot(*db, db->playerPilot) ||
        !validSquadron(*db, db->pilots[static_cast<std::size_t>(db->playerPilot)].squadron))
        return refuse("There is no career with a pilot in a squadron.", zel::String(""));
    const zel::String rofDirectory = Configuration::getRofDirectory();
    if (rofDirectory.isEmpty())
        return refuse("The Rise of Flight folder was not found.", zel::String(""));

    CombatReport::logFolderBefore = zel::Directory(rofDirectory + "data\\", "*[0]*.txt");
    zel::Log::log(roadTag, "Generating mission file", 4);

    const SquadronRecord& squadron =
        db->squadrons[static_cast<std::size_t>(db->pilots[static_cast<std::size_t>(db->playerPilot)].squadron)];
    if (squadron.channelMap == 1)
        setLocation(1, squadron.baseX, squadron.baseY, squadron.baseZ, 10000.0f, 0.0f, 10000.0f);
    else
        setLocation(squadron.channelMap, squadron.baseX, squadron.baseY, squadron.baseZ, 20000.0f, 0.0f, 20000.0f);

    // The career seed makes the same career give the same mission. A mission
    // given up is drawn anew from where the generator stands: from the seed,
    // the career unchanged since, it would be the same flight again.
    if (givenUp == nullptr) {
        delete random;
        random = new zel::Random(static_cast<unsigned int>(db->careerSeed));
    }

    const std::string unreadable = templateRefusal(templateFile);
    if (!unreadable.empty())
        return refuse(unreadable.c_str(), templateFile);
    if (!loadTemplate(templateFile))
        return refuse("The mission template could not be read.", templateFile);
    findAttackArea();
    if (attackAreaIndex < 0)
        return refuse("The mission template has no MCU_CMD_AttackArea block to place the fight at.", templateFile);
    chooseFlight(true);
    for (int draw = 1; givenUp != nullptr && draw < maxRedraws && sameFlight(flights, *givenUp); ++draw)
        chooseFlight(true);
    if (flights.size() < 2 || flights.front().pilot != db->playerPilot)
        return refuse("No flight with your pilot could be put together.", zel::String(""));
    if (!roomForPlanes(highestIndex, flights.size())) {
        const std::string why = "The object indices of the mission template go up to " +
                                std::to_string(highestIndex) + " and leave no room for the indices of the " +
                                std::to_string(flights.size()) + " planes.";
        return refuse(why.c_str(), templateFile);
    }
    writeMission();
    // The planes go behind the Options block: without one the mission would
    // hold no plane at all, the player's neither.
    if (newPlaneIndices.empty())
        return refuse("The mission template has no Options block, behind which the planes are written.",
                      templateFile);
    const zel::String path = rofDirectory + "data\\Missions\\" + missionFileName;
    // The kept mission first: after a kill between the two writes the kept
    // one is written again when it is shown, so the simulator never flies a
    // mission the kept one does not describe. Nothing kept is better than an
    // earlier mission kept in its place.
    zel::String reason;
    if (!PendingMission::store(*db, *this, &reason)) {
        PendingMission::discard();
        notice = zel::String("This mission could not be kept beside the save (") + reason +
                 "): if Vorn closes before its log is booked, the flight is lost.";
        zel::Log::log(roadTag, notice, 2);
    }
    if (!storeMission(path, &reason)) {
        PendingMission::discard();
        const std::string why = "The mission file could not be written: " + reason.getText() + ".";
        return refuse(why.c_str(), zel::String(zel::Path::toNative(path)));
    }
    return true;
}

bool MissionGenerator::restoreMissionFile(const char* roadTag)
{
    problem = zel::String("");
    problemFile = zel::String("");
    const zel::String rofDirectory = Configuration::getRofDirectory();
    if (rofDirectory.isEmpty()) {
        problem = zel::String("The Rise of Flight folder was not found.");
        zel::Log::log(roadTag, zel::String("The kept mission cannot be checked: ") + problem, 2);
        return false;
    }
    const zel::String path = rofDirectory + "data\\Missions\\" + missionFileName;
    const std::string native = zel::Path::toNative(path);
    struct stat info;
    const bool there = ::stat(native.c_str(), &info) == 0;
    if (lines.getLineCount() == 0) {
        // Kept by an earlier version, without the mission's text.
        if (there)
            return true;
        problem = zel::String("The mission file is gone, and the mission kept from before Vorn closed holds no "
                              "copy of it: say that it was not flown, and a new one is written.");
        problemFile = zel::String(native);
        zel::Log::log(roadTag,
                      zel::String("The kept mission's file ") + native + " is gone and cannot be written again", 2);
        return false;
    }
    const std::string kept = lines.text();
    std::string found;
    if (there && S_ISREG(info.st_mode) && static_cast<unsigned long long>(info.st_size) == kept.size() &&
        zel::WholeFile::read(native, kept.size(), found) && found == kept)
        return true;

    zel::String reason;
    if (!storeMission(path, &reason)) {
        problem = zel::String("The mission file ") + (there ? "differs from" : "is missing for") +
                  " the mission kept from before Vorn closed, and could not be written again: " + reason + ".";
        problemFile = zel::String(native);
        zel::Log::log(roadTag, problem + " " + native, 2);
        return false;
    }
    notice = zel::String(there ? "The mission file had been changed since Vorn wrote it: the kept mission was written "
                                 "into it again."
                               : "The mission file was gone: the kept mission was written into it again.");
    zel::Log::log(roadTag, zel::String("The mission file ") + native + (there ? " differed from" : " was missing for") +
                               " the kept mission: written again",
                  3);
    return true;
}

void MissionGenerator::setLocation(int channelMapFlag, float x, float y, float z, float rangeX, float rangeY,
                                   float rangeZ)
{
    channelMap = channelMapFlag;
    baseX = x;
    baseY = y;
    baseZ = z;
    offsetX = random->getFloat(-rangeX, rangeX);
    offsetY = random->getFloat(-rangeY, rangeY);
    offsetZ = random->getFloat(-rangeZ, rangeZ);
    zel::Log::say("LOCATION X: ", static_cast<double>(baseX), " ; LOCATION Y: ", static_cast<double>(baseZ));
    zel::Log::say("OFFSET X: ", static_cast<double>(offsetX), " ; OFFSET Z: ", static_cast<double>(offsetZ));
}

bool MissionGenerator::loadTemplate(const zel::String& path)
{
    const bool loaded = lines.loadFile(path, templateLimit);
    // The editor writes no byte-order mark: a mission that starts with one is
    // none of the simulator's text format.
    if (lines.getLineCount() > 0 && lines.getLine(0).left(3) == "\xEF\xBB\xBF")
        lines.getLine(0) = lines.getLine(0).substring(3);
    return loaded;
}

bool MissionGenerator::storeMission(const zel::String& path, zel::String* reason)
{
    return lines.storeFile(path, reason);
}

void MissionGenerator::findAttackArea()
{
    highestIndex = 0;
    templateObjects.clear();
    attackAreaIndex = -1;
    newPlaneIndices.clear();
    // One record per open block, so that each object is filed under its own
    // block's type: the editor writes some blocks (icons, objectives) without a
    // Name line, and such a block must not take the type of the object before it.
    std::vector<TemplateObjectRecord> open;
    TemplateObjectRecord outside;

    const int count = lines.getLineCount();
    for (int i = 0; i < count; ++i) {
        zel::String& line = lines.getLine(i);
        line.setSeparator('=');
        const zel::String key = keyOf(line);
        const zel::String value = valueOf(line).trim(';').trim(' ').trim('\t').trim(' ').trim('"');

        if (key == "{" && i > 0) {
            open.emplace_back();
            open.back().blockType = blockName(lines.getLine(i - 1));
        } else if (key == "}" && !open.empty()) {
            open.pop_back();
        }
        TemplateObjectRecord& working = open.empty() ? outside : open.back();

        if (key == "index") {
            const int n = value.trim(';').toInt();
            if (n > highestIndex)
                highestIndex = n;
        } else if (key == "name") {
            working.name = value.trim(';').trim('"');
        } else if (key == "xpos") {
            working.x = value.trim(';').toFloat();
        } else if (key == "ypos") {
            working.y = value.trim(';').toFloat();
        } else if (key == "zpos") {
            working.z = value.trim(';').toFloat();
            templateObjects.push_back(working);
            if (working.blockType.toLowerCase() == "mcu_cmd_attackarea") {
                zel::Log::log(logTag, "Attack area found", 4);
                attackAreaIndex = static_cast<std::int32_t>(templateObjects.size()) - 1;
            }
        }
    }
    zel::Log::log(logTag, zel::String("Index found: ") + highestIndex, 4);
}

zel::String MissionGenerator::seasonPrefix(int year, int month, int day)
{
    (void)year;
    switch (month) {
    case 1:
    case 2:
        return zel::String("wi");
    case 3:
        if (day <= 15)
            return zel::String(random->getInt(0, 1) == 0 ? "wi" : "su");
        return zel::String("su");
    case 9:
        return zel::String(day <= 15 ? "su" : "au");
    case 10:
    case 11:
        return zel::String("au");
    case 12:
        if (day <= 15)
            return zel::String("au");
        return zel::String(random->getInt(0, 2) == 0 ? "wi" : "au");
    default:
        return zel::String("su");
    }
}

void MissionGenerator::chooseFlight(bool forPlayer)
{
    if (forPlayer)
        ++playerFlightNumber;
    const Database* db = Database::instance;
    if (db == nullptr) {
        flights.clear();
        return;
    }
    const int player = db->playerPilot;

    int playerEntry = -1;
    for (int repeat = 0; repeat < maxFlightRepeats; ++repeat) {
        collectPlanes(forPlayer);
        playerEntry = -1;
        for (std::size_t i = 0; i < flights.size(); ++i)
            if (flights[i].pilot == player)
                playerEntry = static_cast<int>(i);
        if (flights.empty() || (forPlayer ? playerEntry >= 0 : playerEntry < 0))
            break;
    }
    if (flights.empty())
        return;
    if (forPlayer ? playerEntry < 0 : playerEntry >= 0) {
        zel::Log::log(logTag,
                      zel::String("No flight: ") + maxFlightRepeats + " draws never " +
                          (forPlayer ? "took" : "left out") + " the player's pilot " + player,
                      3);
        flights.clear();
        return;
    }

    const std::vector<FlightEntry> collected = flights;
    flights.clear();
    int reference = 0;
    if (forPlayer) {
        flights.push_back(collected[static_cast<std::size_t>(playerEntry)]);
        reference = flights.front().country;
    } else {
        reference = collected.front().country;
    }
    for (const FlightEntry& entry : collected)
        if (entry.pilot != player && entry.country == reference)
            flights.push_back(entry);
    for (const FlightEntry& entry : collected)
        if (entry.pilot != player && entry.country != reference)
            flights.push_back(entry);

    season = seasonPrefix(db->year, db->month, db->day);
}

void MissionGenerator::collectPlanes(bool forPlayer)
{
    flights.clear();
    Database* db = Database::instance;
    if (db == nullptr || db->squadrons.empty())
        return;
    const int year = db->year;
    const int month = db->month;
    const int day = db->day;
    const int squadronCount = static_cast<int>(db->squadrons.size());

    int playerSquadron = -1;
    int playerCountry = 0;
    if (forPlayer) {
        if (!validPilot(*db, db->playerPilot))
            return;
        playerSquadron = db->pilots[static_cast<std::size_t>(db->playerPilot)].squadron;
        if (!hasLivingPilot(*db, playerSquadron))
            return;
        playerCountry = db->squadrons[static_cast<std::size_t>(playerSquadron)].country;
    }
    const bool playerGerman = forPlayer && Country::isGerman(playerCountry);
    const bool playerEntente = forPlayer && Country::isEntente(playerCountry);
    // A player of neither side (a code from 200 to 499) flies with neither:
    // both squadrons are drawn as enemies would be.
    const zel::String today = EventLineWords::date(year, month, day);
    if ((!playerGerman && !sideCanFly(*db, Side::German, today)) ||
        (!playerEntente && !sideCanFly(*db, Side::Entente, today)))
        return;

    auto flies = [&](int squadron, const zel::String& type) {
        zel::Log::log(selectionTag, zel::String("Checking squadron ") + squadron, 5);
        if (!HistoricalData::squadronHasAircraft(*db, historicalIdText(*db, squadron), type, today))
            return false;
        zel::Log::log(selectionTag, "Skin found", 5);
        return true;
    };
    // When no type drawn for the player's own historical squadron is one it
    // flies that day, the last draw would put it in any plane of the period:
    // it takes the first type of its side that its lines name for the day.
    auto ownType = [&](int squadron, Side side, zel::String& type) {
        if (!isHistorical(*db, squadron))
            return;
        const std::vector<zel::String> flown =
            HistoricalData::squadronAircraftOn(*db, historicalIdText(*db, squadron), today);
        for (const zel::String& candidate : flown)
            if (Aircraft::isTypeOfSide(candidate, side == Side::Entente)) {
                type = candidate;
                return;
            }
    };

    // The German squadron and its type.
    zel::String germanType("");
    int germanSquadron = -1;
    bool germanFound = false;
    for (int attempt = 0; attempt < 100 && !germanFound; ++attempt) {
        germanType = Aircraft::randomTypeForSide(false, year, month, day);
        if (playerGerman) {
            germanSquadron = playerSquadron;
        } else {
            int draws = 0;
            do {
                germanSquadron = random->getInt(0, squadronCount - 1);
            } while (!drawable(*db, Side::German, germanSquadron, today) && ++draws < maxSquadronDraws);
            if (draws >= maxSquadronDraws)
                return;
        }
        if (!forPlayer)
            germanFound = true;
        else if (!playerGerman)
            germanFound = isHistorical(*db, germanSquadron) && flies(germanSquadron, germanType);
        else
            germanFound = !isHistorical(*db, germanSquadron) || flies(germanSquadron, germanType);
    }
    if (playerGerman && !germanFound)
        ownType(germanSquadron, Side::German, germanType);

    // The Entente squadron and its type.
    zel::String ententeType("");
    int ententeSquadron = -1;
    bool ententeFound = false;
    for (int attempt = 0; attempt < 100 && !ententeFound; ++attempt) {
        int draws = 0;
        do {
            ententeSquadron = playerEntente ? playerSquadron : random->getInt(0, squadronCount - 1);
            ententeType = Aircraft::randomTypeForCountry(
                static_cast<std::int16_t>(db->squadrons[static_cast<std::size_t>(ententeSquadron)].country), year,
                month, day);
        } while (!(playerEntente ? hasLivingPilot(*db, ententeSquadron)
                                 : drawable(*db, Side::Entente, ententeSquadron, today)) &&
                 ++draws < maxSquadronDraws);
        if (draws >= maxSquadronDraws)
            return;
        if (!forPlayer)
            ententeFound = true;
        else if (playerEntente)
            ententeFound = !isHistorical(*db, ententeSquadron) || flies(ententeSquadron, ententeType);
        else
            ententeFound = isHistorical(*db, ententeSquadron) && flies(ententeSquadron, ententeType);
    }
    if (playerEntente && !ententeFound)
        ownType(ententeSquadron, Side::Entente, ententeType);

    // The plane counts.
    int german = 1;
    int entente = 1;
    for (int round = 0; round < maxCountRounds; ++round) {
        if (year <= 1916) {
            const int r = random->getInt(0, 2);
            const int most = r == 2 ? 3 : 2;
            german = random->getInt(1, most);
            entente = random->getInt(1, most);
            if ((german == 1 && entente == 1) ||
                (german >= 2 && entente >= 2 && std::abs(german - entente) <= 1))
                break;
        } else if (year == 1917) {
            if (random->getInt(0, 11) == 0) {
                german = 1;
                entente = 1;
                break;
            }
            german = random->getInt(2, 4);
            entente = random->getInt(2, 4);
            if (std::abs(german - entente) <= 1)
                break;
        } else if (year == 1918) {
            const int least = random->getInt(0, 1) == 0 ? 2 : 3;
            german = random->getInt(least, 4);
            entente = random->getInt(least, 4);
            if (std::abs(german - entente) <= 1)
                break;
        } else {
            german = random->getInt(2, 4);
            entente = random->getInt(2, 4);
            if (std::abs(german - entente) <= 1)
                break;
        }
    }

    // The pilots. Dead draws count across both sides.
    int failures = 0;
    auto takePilots = [&](int squadron, int planes, const zel::String& type, Side side) {
        std::vector<int> taken;
        for (int plane = 0; plane < planes; ++plane) {
            int pilot = -1;
            int refillsWithoutCandidate = 0;
            for (int draw = 0; draw < maxPilotDraws && pilot < 0; ++draw) {
                // Read afresh: advanceHistory may have changed the roster.
                const SquadronRecord& record = db->squadrons[static_cast<std::size_t>(squadron)];
                const int slots = rosterSlots(record);
                bool candidate = false;
                bool dead = false;
                for (int slot = 0; slot < slots; ++slot) {
                    const int p = record.roster[slot];
                    if (!validPilot(*db, p))
                        continue;
                    if (db->pilots[static_cast<std::size_t>(p)].alive == 0)
                        dead = true;
                    else if (std::find(taken.begin(), taken.end(), p) == taken.end())
                        candidate = true;
                }
                if (!candidate && (!dead || refillsWithoutCandidate >= maxRefillsWithoutCandidate))
                    break;

                const int p = record.roster[random->getInt(0, slots - 1)];
                if (!validPilot(*db, p))
                    continue;
                if (db->pilots[static_cast<std::size_t>(p)].alive == 0) {
                    if (failures > 10) {
                        db->advanceHistory();
                        failures = 0;
                        if (!candidate)
                            ++refillsWithoutCandidate;
                    } else {
                        ++failures;
                    }
                    continue;
                }
                if (std::find(taken.begin(), taken.end(), p) != taken.end())
                    continue;
                pilot = p;
            }
            if (pilot < 0) {
                zel::Log::log(logTag,
                              zel::String("Squadron ") + squadron + " has no further pilot to fly: " + plane +
                                  " of " + planes + " planes",
                              3);
                return;
            }
            taken.push_back(pilot);

            const PilotRecord& record = db->pilots[static_cast<std::size_t>(pilot)];
            FlightEntry entry;
            entry.pilot = pilot;
            entry.name = fieldText(record.name, sizeof record.name);
            entry.country = record.country;
            entry.skill = record.skill;
            entry.kills = record.kills;
            entry.missions = record.missions;
            entry.squadron = squadron;
            entry.historicalPilot = record.historicalPilot;
            entry.aircraftType = type;

            if (pilot == db->playerPilot) {
                // The player's plane switches: the nearest type at or before the
                // drawn one in the table that is switched on, if it is his side's.
                int position = -1;
                for (std::size_t i = 0; i < Aircraft::typeIds.size(); ++i)
                    if (Aircraft::typeIds[i] == entry.aircraftType)
                        position = static_cast<int>(i);
                for (int i = position; i >= 0; --i) {
                    const zel::String& id = Aircraft::typeIds[static_cast<std::size_t>(i)];
                    if (zel::Preferences::get(id, "1").toInt() == 0)
                        continue;
                    const bool ententeType = static_cast<std::size_t>(i) < Aircraft::ententeFlags.size() &&
                                             Aircraft::ententeFlags[static_cast<std::size_t>(i)];
                    if (ententeType == (side == Side::Entente))
                        entry.aircraftType = id;
                    break;
                }
            }
            flights.push_back(entry);
        }
    };
    takePilots(germanSquadron, german, germanType, Side::German);
    takePilots(ententeSquadron, entente, ententeType, Side::Entente);
}

void MissionGenerator::writeMission()
{
    const Database* db = Database::instance;
    std::vector<zel::String> blocks;
    auto innermost = [&blocks]() { return blocks.empty() ? zel::String("") : blocks.back().toLowerCase(); };
    float originX = 0.0f;
    float originZ = 0.0f;

    // Options, and where the attack area stands in the template.
    const int count = lines.getLineCount();
    for (int i = 0; i < count; ++i) {
        zel::String& line = lines.getLine(i);
        const zel::String key = keyOf(line);
        if (key == "{") {
            if (i > 0)
                blocks.push_back(blockName(lines.getLine(i - 1)));
            continue;
        }
        if (key == "}") {
            if (!blocks.empty())
                blocks.pop_back();
            continue;
        }
        if (key == "playerconfig") {
            line = zel::String("");
            continue;
        }
        struct Replacement {
            const char* key;
            const char* prefix;
            const char* channel;
            const char* winter;
            const char* autumn;
        };
        static const Replacement replacements[] = {
            {"hmap", "  HMap = ", "graphics\\LANDSCAPE_channel\\height.ini", "graphics\\landscape_winter\\height.ini",
             "graphics\\landscape_autumn\\height.ini"},
            {"textures", "  Textures = ", "graphics\\LANDSCAPE_channel\\textures.ini",
             "graphics\\landscape_winter\\textures.ini", "graphics\\landscape_autumn\\textures.ini"},
            {"forests", "  Forests = ", "graphics\\LANDSCAPE_channel\\trees\\woods.wds",
             "graphics\\landscape_winter\\trees\\woods.wds", "graphics\\landscape_autumn\\trees\\woods.wds"},
            {"guimap", "  GuiMap = ", "swf/data/maps/channel_summer.info", nullptr, nullptr},
            {"seasonprefix", "  SeasonPrefix = ", "su", "wi", "au"},
        };
        bool replaced = false;
        for (const Replacement& r : replacements) {
            if (key != r.key)
                continue;
            const char* value = nullptr;
            if (channelMap == 1)
                value = r.channel;
            else if (season == "wi")
                value = r.winter;
            else if (season == "au")
                value = r.autumn;
            if (value != nullptr)
                line = zel::String(r.prefix) + "\"" + value + "\";";
            replaced = true;
            break;
        }
        if (replaced)
            continue;
        if (key == "cloudconfig") {
            const char* clouds = random->getInt(0, 1) == 0 ? "clear\\sky.ini" : "AverageFog\\sky.ini";
            line = zel::String("  CloudConfig = \"") + clouds + "\";";
        } else if (key == "date") {
            if (db != nullptr)
                line = zel::String("  Date = ") + db->day + "." + db->month + "." + db->year + ";";
        } else if (key == "time" && innermost() == "options") {
            const int minute = random->getInt(0, 59);
            const int hour = random->getInt(8, 17);
            line = zel::String("  Time = ") + hour + ":" + minute + ":0;";
        } else if ((key == "xpos" || key == "ypos" || key == "zpos") && innermost() == "mcu_cmd_attackarea") {
            const float v = numberValue(line);
            if (key == "xpos")
                originX = v;
            else if (key == "zpos")
                originZ = v;
            const char* axis = key == "xpos" ? "X" : (key == "ypos" ? "Y" : "Z");
            zel::Log::say("ORG POSITION ", axis, ": ", static_cast<double>(v));
        }
    }

    // Planes behind Options, the attack list, the moved mission logic. The
    // count is read again every step: the planes are walked over too.
    blocks.clear();
    for (int i = 0; i < lines.getLineCount(); ++i) {
        zel::String& line = lines.getLine(i);
        const zel::String key = keyOf(line);
        if (key == "{") {
            if (i > 0)
                blocks.push_back(blockName(lines.getLine(i - 1)));
        } else if (key == "}") {
            if (innermost() == "options")
                writePlanes(i + 1);
            if (!blocks.empty())
                blocks.pop_back();
        } else if (key == "objects" && innermost() == "mcu_cmd_attackarea") {
            zel::String text("    Objects = [");
            for (std::size_t k = 0; k < newPlaneIndices.size(); ++k) {
                if (k > 0)
                    text += ",";
                text += newPlaneIndices[k];
            }
            text += "];";
            line = text;
        } else if (key == "xpos" || key == "ypos" || key == "zpos") {
            const zel::String block = innermost();
            if (block.left(4) != "mcu_" || block == "mcu_tr_entity")
                continue;
            const float v = numberValue(line);
            float moved;
            const char* prefix;
            if (key == "xpos") {
                moved = v - originX;
                moved = moved + baseX;
                moved = moved + offsetX;
                prefix = "    XPos = ";
            } else if (key == "ypos") {
                moved = baseY + v;
                moved = moved + offsetY;
                prefix = "    YPos = ";
            } else {
                moved = v - originZ;
                moved = moved + baseZ;
                moved = moved + offsetZ;
                prefix = "    ZPos = ";
            }
            line = zel::String(prefix) + moved + ";";
        }
    }
}

void MissionGenerator::writePlanes(int insertAt)
{
    const Database* db = Database::instance;
    const float areaY = attackAreaIndex >= 0 && static_cast<std::size_t>(attackAreaIndex) < templateObjects.size()
                            ? templateObjects[static_cast<std::size_t>(attackAreaIndex)].y
                            : 0.0f;
    const float anchorX = baseX + offsetX;
    const float anchorY = (baseY + offsetY) + areaY;
    const float anchorZ = baseZ + offsetZ;

    const float r1 = random->getFloat(1000.0f, 2000.0f);
    const float r2 = random->getFloat(-250.0f, 350.0f);
    const float r3 = random->getFloat(-250.0f, 350.0f);
    const float r4 = random->getFloat(-10.0f, 10.0f);
    const float r5 = random->getFloat(-10.0f, 10.0f);

    // Every AI plane is raised by the same number of missions, the fewest that
    // makes one of them a strong pilot. The player's entry takes no part.
    const std::size_t entries = flights.size();
    if (!roomForPlanes(highestIndex, entries)) {
        zel::Log::log(logTag, zel::String("No planes written: the highest object index ") + highestIndex +
                                  " leaves no room for " + static_cast<int>(2 * entries) + " more",
                      2);
        return;
    }
    std::vector<int> aiLevels(entries, 0);
    if (entries >= 2) {
        const int threshold = entries > 3 ? 3 : 2;
        for (int extra = 0; extra < maxAiExtra; ++extra) {
            bool reached = false;
            for (std::size_t i = 1; i < entries; ++i) {
                const FlightEntry& ai = flights[i];
                aiLevels[i] = SquadronSimulator::aiLevel(ai.skill, ai.kills, ai.missions + extra);
                if (aiLevels[i] >= threshold)
                    reached = true;
            }
            if (reached)
                break;
        }
    }

    int previousCountry = 0;
    int formation = 0;
    int firstPlane[2] = {-1, -1};
    std::vector<zel::String> block;
    block.reserve(51 * entries);
    auto put = [&block](const zel::String& text) { block.push_back(text); };
    const zel::String quote("\"");

    for (std::size_t i = 0; i < entries; ++i) {
        const FlightEntry& entry = flights[i];
        zel::String name = quotable(entry.name);
        if (entry.kills > 4)
            name = name + "/" + entry.kills;

        if (entry.country == previousCountry) {
            ++formation;
        } else {
            formation = 0;
            previousCountry = entry.country;
        }
        const bool entente = Country::isEntente(entry.country);
        const int side = entente ? 0 : 1;
        const zel::String& type = entry.aircraftType;
        const zel::String lowerType = type.toLowerCase();
        const zel::String pilotId = quote + "ID" + entry.pilot + quote + ";";

        put(zel::String(""));
        put(zel::String("Plane"));
        put(zel::String("{"));
        put(zel::String("  Name = ") + quote + name + quote + ";");

        ++highestIndex;
        const int planeIndex = highestIndex;
        put(zel::String("  Index = ") + planeIndex + ";");
        if (firstPlane[side] < 0) {
            firstPlane[side] = planeIndex;
            newPlaneIndices.push_back(planeIndex + 1);
        }
        const int entityIndex = highestIndex + 1;
        put(zel::String("  LinkTrId = ") + entityIndex + ";");

        const float x = static_cast<float>(100 * formation) + anchorX;
        const float y = (anchorY + 100.0f) + (entente ? r2 : r3);
        const float z = entente ? anchorZ - r1 : anchorZ + r1;
        const float heading = entente ? r4 + 90.0f : r5 + 270.0f;
        const zel::String xLine = zel::String("  XPos = ") + x + ";";
        const zel::String yLine = zel::String("  YPos = ") + y + ";";
        const zel::String zLine = zel::String("  ZPos = ") + z + ";";
        const zel::String headingLine = zel::String("  YOri = ") + heading + ";";
        put(xLine);
        put(yLine);
        put(zLine);
        put(zel::String("  XOri = 0;"));
        put(headingLine);
        put(zel::String("  ZOri = 0;"));
        put(zel::String("  Script = ") + quote + "LuaScripts\\WorldObjects\\" + type + ".txt" + quote + ";");
        put(zel::String("  Model = ") + quote + "graphics\\planes\\" + type + "\\" + type + ".mgm" + quote + ";");
        put(zel::String("  Country = ") + entry.country + ";");
        put(zel::String("  Desc = ") + pilotId);

        zel::String squadronSkinValue = quote + quote;
        zel::String pilotSkinValue("");
        int historicalSquadron = -1;
        if (db != nullptr && validSquadron(*db, entry.squadron))
            historicalSquadron = db->squadrons[static_cast<std::size_t>(entry.squadron)].historicalSquadron;
        if (db != nullptr)
            pilotSkinValue = quotable(HistoricalData::getPilotSkin(*db, entry.historicalPilot, type));
        if (db != nullptr && historicalSquadron >= 0 &&
            static_cast<std::size_t>(historicalSquadron) < db->historicalSquadrons.size()) {
            const HistoricalSquadronRecord& record =
                db->historicalSquadrons[static_cast<std::size_t>(historicalSquadron)];
            const zel::String id = fieldText(record.idText, sizeof record.idText);
            const zel::String skin = quotable(HistoricalData::getSquadronSkin(*db, id, type));
            if (!skin.isEmpty())
                squadronSkinValue = quote + lowerType + "\\" + skin + quote;
        }
        if (!pilotSkinValue.isEmpty()) {
            pilotSkinValue = quote + lowerType + "\\" + pilotSkinValue + quote;
            zel::Log::log(logTag, "INDIVIDUAL SKIN PILOT!!", 5);
        }
        put(zel::String("  Skin = ") + (pilotSkinValue.isEmpty() ? squadronSkinValue : pilotSkinValue) + ";");

        put(zel::String("  AILevel = ") + (i == 0 ? 0 : aiLevels[i]) + ";");
        put(zel::String("  CoopStart = 0;"));
        put(zel::String("  NumberInFormation = 0;"));
        put(zel::String("  Vulnerable = 1;"));
        put(zel::String("  Engageable = 1;"));
        put(zel::String("  LimitAmmo = 1;"));
        put(zel::String("  StartInAir = 1;"));
        put(zel::String("  Time = 0;"));
        put(zel::String("  DamageReport = 50;"));
        put(zel::String("  DamageThreshold = 1;"));
        put(zel::String("  PayloadId = ") + Aircraft::getPayloadId(type) + ";");
        put(zel::String("  Fuel = 0.325;"));
        put(zel::String("}"));
        put(zel::String(""));
        put(zel::String("MCU_TR_Entity"));
        put(zel::String("{"));

        ++highestIndex;
        put(zel::String("  Index = ") + highestIndex + ";");
        put(zel::String("  Name = ") + quote + name + quote + ";");
        put(zel::String("  Desc = ") + pilotId);
        if (formation == 0)
            put(zel::String("  Targets = [];"));
        else
            put(zel::String("  Targets = [") + (firstPlane[side] + 1) + "];");
        put(zel::String("  Objects = [];"));
        put(xLine);
        put(yLine);
        put(zLine);
        put(zel::String("  XOri = 0;"));
        put(headingLine);
        put(zel::String("  ZOri = 0;"));
        put(zel::String("  Enabled = 1;"));
        put(zel::String("  MisObjID = ") + (highestIndex - 1) + ";");
        put(zel::String("  OnMessages"));
        put(zel::String("  {"));
        put(zel::String("  }"));
        put(zel::String("}"));
        put(zel::String(""));
    }

    // Inserting line by line moves the whole tail of the mission once per
    // line; rebuilding the buffer once gives the same lines in linear time.
    const int count = lines.getLineCount();
    if (block.empty() || insertAt < 0 || insertAt > count)
        return;
    EntireFile rebuilt;
    for (int i = 0; i < insertAt; ++i)
        rebuilt.insertLine(i, lines.getLine(i));
    for (const zel::String& text : block)
        rebuilt.insertLine(rebuilt.getLineCount(), text);
    for (int i = insertAt; i < count; ++i)
        rebuilt.insertLine(rebuilt.getLineCount(), lines.getLine(i));
    lines = rebuilt;
}
