#include "career/MissionGenerator.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "career/Aircraft.h"
#include "career/Calendar.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/FlightDraw.h"
#include "career/PlaneBlocks.h"
#include "career/SaveGame.h"
#include "career/TemplateText.h"
#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/Directory.h"
#include "platform/FolderLock.h"
#include "platform/Path.h"
#include "platform/WholeFile.h"

MissionGenerator* MissionGenerator::instance = nullptr;
const char* const MissionGenerator::templatePath = "Data/Missions/GenericTemplate.Mission";
const char* const MissionGenerator::missionFileName = "VornMission.Mission";

zel::String MissionGenerator::missionFile(const zel::String& rofDirectory)
{
    return rofDirectory + "data\\Missions\\" + missionFileName;
}

namespace {

const char* const logTag = "MissionGenerator";

// Draws of a flight until it takes the player's pilot, or leaves him out.
const int maxFlightRepeats = 10000;
// A career whose every draw gives the flight given up has only that one.
const int maxRedraws = 50;

// A mission is written only for a career this copy may keep: the folder of
// the save, where the pending mission lies too, is held now, else nothing is
// written and no missions folder is taken. A copy whose saves lie in a folder
// another one saves in would otherwise write missions whose flights it
// cannot keep.
bool mayKeepTheCareer(zel::String& problem, zel::String& file)
{
    const std::string native = zel::Path::toNative(SaveGame::path(zel::String(SaveGame::defaultName)));
    zel::FolderLock::createFolders(zel::Path::folderOf(native));
    const zel::FolderLock::Hold hold = zel::FolderLock::takeFolderOf(native);
    if (hold.state != zel::FolderLock::State::heldElsewhere)
        return true;
    problem = zel::String("The career cannot be saved from this window, so no mission is written for it: ") +
              hold.reason + ".";
    file = zel::String(native);
    return false;
}

bool validSquadron(const Database& db, int squadron)
{
    return squadron >= 0 && static_cast<std::size_t>(squadron) < db.squadrons.size();
}

bool validPilot(const Database& db, int pilot)
{
    return pilot >= 0 && static_cast<std::size_t>(pilot) < db.pilots.size();
}

// Each plane takes two object indices above the template's highest; the
// sum is made in 64 bits, since a template may already use the largest int.
bool roomForPlanes(std::int32_t highestIndex, std::size_t planes)
{
    return static_cast<std::int64_t>(highestIndex) + 2 * static_cast<std::int64_t>(planes) <=
           std::numeric_limits<std::int32_t>::max();
}

// The mission is kept before its file is written, and that file is replaced
// whole: a file last written before the kept record is one the kept mission
// never reached, not one changed since.
bool olderThanKept(const struct stat& mission)
{
    struct stat kept;
    if (::stat(PendingMission::nativePath().c_str(), &kept) != 0)
        return false;
    if (mission.st_mtim.tv_sec != kept.st_mtim.tv_sec)
        return mission.st_mtim.tv_sec < kept.st_mtim.tv_sec;
    return mission.st_mtim.tv_nsec < kept.st_mtim.tv_nsec;
}

// A mission that waits for the next save to be kept, while the kept one, of
// that day, is the one whose flight is booked here.
zel::String saveFirst(const std::int32_t (&keptDay)[3])
{
    return zel::String("Save the career before you close Vorn: this mission is kept beside the save only once the "
                       "career is saved, and a flight of it flown with Vorn closed before then is lost. Until then "
                       "the mission of ") +
           keptDay[2] + " " + Calendar::monthName(keptDay[1]) + " " + keptDay[0] +
           ", whose flight is booked here, stays the kept one, and comes back if Vorn closes first.";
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

zel::Random& MissionGenerator::aircraftDraws()
{
    if (instance != nullptr && instance->random != nullptr)
        return *instance->random;
    return Aircraft::random;
}

bool MissionGenerator::storePending(Database& db, zel::String* reason, zel::String* note) const
{
    const PendingMission::Record record = PendingMission::recordOf(db, flights, lines, logFolderBefore, reason);
    return !record.empty() && PendingMission::store(db, record, reason, note);
}

PendingMission::Outcome MissionGenerator::restorePending(Database& db, PendingMission::Told* told)
{
    recordForTheSave = PendingMission::Record();
    // Continued in the window that wrote it, a mission that waits for its
    // flight still waits where the career stands as its flight was written.
    const bool waits = flightAwaited && !resumed && awaitedCareer.sameCareer(db.bornAs()) &&
                       PendingMission::standsAsWritten(db, awaitedDay, flights);
    const PendingMission::Outcome outcome = PendingMission::restore(db, flights, lines, logFolderBefore, told);
    resumed = outcome == PendingMission::Outcome::resumed;
    flightAwaited = resumed || waits;
    if (resumed) {
        awaitedOf(db, db.pending.date);
        ++playerFlightNumber;
    }
    return outcome;
}

bool MissionGenerator::keepsResumed(Database& db)
{
    problem = zel::String("");
    problemFile = zel::String("");
    if (!resumed)
        return false;
    const PendingMission::Back back = PendingMission::giveBack(db);
    if (back.kind == PendingMission::Back::given)
        return true;
    // Asked again at the next briefing: the Vorn holding the saves may end.
    if (back.kind == PendingMission::Back::held) {
        problem = zel::String("The mission kept beside the save is not flown from this window while another Vorn "
                              "runs with this career's saves: ") +
                  back.why + ".";
        problemFile = zel::String(PendingMission::nativePath());
        zel::Log::log("MissionGenerator", zel::String("The kept mission is not given back now: ") + back.why, 3);
        return false;
    }
    resumed = false;
    flightAwaited = false;
    const std::string why = back.kind == PendingMission::Back::moved
                                ? "is not given back: " + back.why
                                : "has been replaced or given up elsewhere since this career was continued";
    zel::Log::log("MissionGenerator", zel::String("The kept mission ") + why, 3);
    notice = joined(notice, zel::String("The mission kept from before Vorn closed ") + why + ".");
    return false;
}

void MissionGenerator::awaitedOf(const Database& db, const std::int32_t (&day)[3])
{
    std::copy(day, day + 3, awaitedDay);
    awaitedCareer = db.bornAs();
}

zel::String MissionGenerator::keptWords(const Database& db) const
{
    if (!recordForTheSave.empty() && PendingMission::waitsForSave(db))
        return saveFirst(db.pending.date);
    if (recordForTheSave.empty() && PendingMission::stillKept(db, flights))
        return zel::String("");
    return zel::String("This mission is not kept beside the save: if Vorn closes before its log is booked, the flight "
                       "is lost.");
}

bool MissionGenerator::keepAfterSave(Database& db, zel::String* reason, zel::String* note)
{
    // Tried again with the next save where it could not be kept now.
    if (!PendingMission::markSaved(db, &recordForTheSave, reason, note))
        return false;
    recordForTheSave = PendingMission::Record();
    return true;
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
    zel::String unkeepable;
    zel::String savesFile;
    if (!mayKeepTheCareer(unkeepable, savesFile))
        return refuse(unkeepable.getText().c_str(), savesFile);

    logFolderBefore = zel::Directory(rofDirectory + "data\\", "*[0]*.txt");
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

    const std::string unreadable = TemplateText::refusal(templateFile, templateLimit);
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
    const zel::String path = missionFile(rofDirectory);
    // The mission file is written whole beside its name first: where that
    // fails (a full disk, a folder without write access) nothing is kept or
    // noted for a mission the simulator never gets. The kept mission then,
    // and only then the mission file takes its name: after a kill between
    // the two, the kept one is written again when it is shown, so the
    // simulator never flies a mission the kept one does not describe.
    zel::AtomicFile missionOut(path);
    const std::string missionText = lines.text();
    missionOut.write(missionText.data(), missionText.size());
    if (missionOut.hasError()) {
        const std::string why = "The mission file could not be written: " + missionOut.getReason() + ".";
        return refuse(why.c_str(), zel::String(zel::Path::toNative(path)));
    }
    zel::String reason;
    zel::String unkept("");
    // Where a mission kept for this career by another window went instead.
    zel::String kept("");
    // What the kept mission's file held, and the mission that waited for the
    // save: both stand again where the mission file cannot take its name.
    const PendingHeld before = db->pending;
    const PendingMission::Record waitedBefore = recordForTheSave;
    // A flight booked here that no save holds yet stays the kept one until a
    // save does: this mission could come back to no save on disk before
    // then, and is kept, as written now, with the next save. Meanwhile the
    // file notes it, so that a start after Vorn closed names it.
    PendingMission::Record record = PendingMission::recordOf(*db, flights, lines, logFolderBefore, &reason);
    const bool waits = !record.empty() && PendingMission::waitsForSave(*db);
    recordForTheSave = waits ? std::move(record) : PendingMission::Record();
    // A failed write leaves the file there as it stood, whatever it holds.
    PendingMission::Stood stood;
    const bool keptNow = !waits && !record.empty() && PendingMission::store(*db, record, &reason, &kept, &stood);
    bool noted = false;
    if (waits) {
        unkept = saveFirst(db->pending.date);
        noted = PendingMission::noteUnkept(*db, recordForTheSave.date, recordForTheSave.career, &reason);
        if (!noted)
            unkept = unkept + " This mission could not be noted beside the save (" + reason +
                     "), so a start after Vorn closes will not name it.";
    } else if (!keptNow) {
        const std::int32_t today[3] = {db->year, db->month, db->day};
        zel::String why;
        noted = PendingMission::noteUnkept(*db, today, record.empty() ? db->bornAs() : record.career, &why);
        // Not where a failed write kept a mission aside: the words say where.
        struct stat there;
        const bool stands = kept.isEmpty() && ::lstat(PendingMission::nativePath().c_str(), &there) == 0;
        unkept = zel::String("This mission could not be kept beside the save (") + reason +
                 "): if Vorn closes before its log is booked, the flight is lost" +
                 (noted    ? zel::String(", and the next start names it.")
                  : stands ? zel::String(", and the next start will not name it: ") + PendingMission::fileName +
                               " stays as it was."
                           : zel::String(", and the next start will not name it."));
    }
    if (!missionOut.commit()) {
        // The simulator never had this mission: the kept file goes back to
        // what it held, which the simulator's file still describes.
        // A mission kept aside stands again where it was, taken back.
        const bool takenBack = (keptNow || noted) && PendingMission::takeBack(*db, before, stood);
        recordForTheSave = waitedBefore;
        notice = takenBack ? kept : joined(stood.said, kept);
        const std::string why = "The mission file could not be written: " + missionOut.getReason() + ".";
        return refuse(why.c_str(), zel::String(zel::Path::toNative(path)));
    }
    flightAwaited = true;
    const std::int32_t today[3] = {db->year, db->month, db->day};
    awaitedOf(*db, today);
    // Said once the simulator has the mission: a take-back undoes the note.
    if (!waits && !keptNow)
        zel::Log::log(roadTag, unkept, 2);
    // A flight is lost only where there is one: said of a written mission.
    notice = joined(unkept, joined(stood.said, kept));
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
    const zel::String path = missionFile(rofDirectory);
    const std::string native = zel::Path::toNative(path);
    // The simulator flies what the copy holding its missions folder wrote: a
    // kept mission shown here too, the same text and so not written again,
    // would have its one log booked in both.
    const zel::FolderLock::Hold missions = zel::FolderLock::takeFolderOf(native);
    if (missions.state == zel::FolderLock::State::heldElsewhere) {
        problem = zel::String(resumed ? "The kept mission" : "This mission") +
                  " cannot be flown from this window: " + missions.reason + ".";
        problemFile = zel::String(native);
        zel::Log::log(roadTag, problem + " " + native, 2);
        return false;
    }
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

    if (!mayKeepTheCareer(problem, problemFile)) {
        zel::Log::log(roadTag, zel::String("The kept mission's file is not written again: ") + problem, 2);
        return false;
    }
    zel::String reason;
    if (!storeMission(path, &reason)) {
        problem = zel::String("The mission file ") + (there ? "differs from" : "is missing for") +
                  (resumed ? " the mission kept from before Vorn closed" : " the mission shown") +
                  ", and could not be written: " + reason + ".";
        problemFile = zel::String(native);
        zel::Log::log(roadTag, problem + " " + native, 2);
        return false;
    }
    // Written here, the mission is shown again while it waits for its flight.
    notice = zel::String(!resumed ? (!there ? "The mission file was missing: this mission was written into it again."
                                            : "The mission file had been changed since this mission was written: it "
                                              "was written into it again.")
                         : !there ? "The mission file was missing: the kept mission was written into it."
                         : olderThanKept(info) ? "The mission file still held an earlier mission, as Vorn had closed "
                                                 "before writing the kept one: it is written now."
                                               : "The mission file had been changed since this mission was kept: "
                                                 "the kept mission was written into it.");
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
    // none of the simulator's text format. Editors that add one to a file
    // which has one already leave several.
    while (lines.getLineCount() > 0 && lines.getLine(0).left(3) == "\xEF\xBB\xBF")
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
        const zel::String key = TemplateText::keyOf(line);
        const zel::String value = TemplateText::valueOf(line).trim(';').trim(' ').trim('\t').trim(' ').trim('"');

        if (key == "{" && i > 0) {
            open.emplace_back();
            open.back().blockType = TemplateText::blockName(lines.getLine(i - 1));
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
    if (Database* db = Database::instance)
        FlightDraw(*db, *random, aircraftDraws(), forPlayer).collect(flights);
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
        const zel::String key = TemplateText::keyOf(line);
        if (key == "{") {
            if (i > 0)
                blocks.push_back(TemplateText::blockName(lines.getLine(i - 1)));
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
            const float v = TemplateText::numberValue(line);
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
        const zel::String key = TemplateText::keyOf(line);
        if (key == "{") {
            if (i > 0)
                blocks.push_back(TemplateText::blockName(lines.getLine(i - 1)));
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
            const float v = TemplateText::numberValue(line);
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
    const float areaY = attackAreaIndex >= 0 && static_cast<std::size_t>(attackAreaIndex) < templateObjects.size()
                            ? templateObjects[static_cast<std::size_t>(attackAreaIndex)].y
                            : 0.0f;
    PlaneBlocks::Placement placement;
    placement.anchorX = baseX + offsetX;
    placement.anchorY = (baseY + offsetY) + areaY;
    placement.anchorZ = baseZ + offsetZ;
    placement.distance = random->getFloat(1000.0f, 2000.0f);
    placement.ententeRise = random->getFloat(-250.0f, 350.0f);
    placement.germanRise = random->getFloat(-250.0f, 350.0f);
    placement.ententeTurn = random->getFloat(-10.0f, 10.0f);
    placement.germanTurn = random->getFloat(-10.0f, 10.0f);

    if (!roomForPlanes(highestIndex, flights.size())) {
        zel::Log::log(logTag, zel::String("No planes written: the highest object index ") + highestIndex +
                                  " leaves no room for " + static_cast<int>(2 * flights.size()) + " more",
                      2);
        return;
    }
    const std::vector<zel::String> block =
        PlaneBlocks(Database::instance, placement, highestIndex, newPlaneIndices).write(flights);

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
