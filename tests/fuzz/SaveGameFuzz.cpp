// Fuzz target: the save game. A refused file leaves the career in memory as
// it was, byte for byte; an accepted one is stored and loads back the same.
// On an accepted career the game then goes on as after "Continue Career": a
// war step, the next mission written, and a log of that mission's flight,
// shot down and landed, read and booked.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCareer.h"
#include "FuzzFiles.h"
#include "career/Calendar.h"
#include "career/CombatReport.h"
#include "career/SaveGame.h"
#include "career/SquadronSimulator.h"
#include "missionlog/MissionLogWriter.h"

namespace {

template <typename Record>
void appendRecords(std::string& out, const std::vector<Record>& records)
{
    out += std::to_string(records.size()) + ":";
    if (!records.empty())
        out.append(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(Record));
}

// Everything a save holds of the career, as bytes.
std::string careerBytes(const Database& db)
{
    const std::int32_t words[] = {db.playerPilot,        db.year,
                                  db.month,              db.day,
                                  db.reserved1,          db.reserved2,
                                  db.careerSeed,         db.nextInvitationYear,
                                  db.nextInvitationMonth, db.invitingSquadron,
                                  db.lastInvitingSquadron};
    std::string out(reinterpret_cast<const char*>(words), sizeof words);
    appendRecords(out, db.squadrons);
    appendRecords(out, db.pilots);
    appendRecords(out, db.eventLines);
    appendRecords(out, db.historicalSquadrons);
    appendRecords(out, db.historicalPilots);
    return out;
}

void copyCareer(const Database& from, Database& to)
{
    to.playerPilot = from.playerPilot;
    to.year = from.year;
    to.month = from.month;
    to.day = from.day;
    to.reserved1 = from.reserved1;
    to.reserved2 = from.reserved2;
    to.careerSeed = from.careerSeed;
    to.squadrons = from.squadrons;
    to.pilots = from.pilots;
    to.eventLines = from.eventLines;
    to.historicalSquadrons = from.historicalSquadrons;
    to.historicalPilots = from.historicalPilots;
    to.nextInvitationYear = from.nextInvitationYear;
    to.nextInvitationMonth = from.nextInvitationMonth;
    to.invitingSquadron = from.invitingSquadron;
    to.lastInvitingSquadron = from.lastInvitingSquadron;
}

// The career can go on: a date of the war and a player who flies, in a
// squadron whose roster holds him. Other careers are for the loader alone.
bool canGoOn(const Database& db)
{
    if (db.year < 1915 || db.year > 1918 || db.month < 1 || db.month > 12 || db.day < 1 ||
        db.day > Calendar::daysInMonth(db.year, db.month))
        return false;
    if (db.playerPilot < 0 || static_cast<std::size_t>(db.playerPilot) >= db.pilots.size())
        return false;
    const PilotRecord& player = db.pilots[static_cast<std::size_t>(db.playerPilot)];
    if (!player.alive || player.squadron < 0 || static_cast<std::size_t>(player.squadron) >= db.squadrons.size())
        return false;
    const SquadronRecord& squadron = db.squadrons[static_cast<std::size_t>(player.squadron)];
    for (std::int32_t slot : squadron.roster)
        if (slot == db.playerPilot)
            return true;
    return false;
}

// The flight of the mission just written, in the air: every plane spawns,
// the player shoots the first enemy down, and all land.
void bookFlight(const fuzzcareer::CareerScene& scene)
{
    std::vector<MissionLogWriter::Plane> flight;
    for (const FlightEntry& entry : scene.generator->flights)
        flight.push_back({entry.name.getText(), entry.country, entry.aircraftType.getText()});
    if (flight.size() < 2)
        return;
    MissionLogWriter writer(flight, 7u);
    writer.generate(static_cast<int>(8 * flight.size()));
    const std::string log = scene.rof + "/data/missionReport(fuzz)[0].txt";
    if (!writer.writeFiles(log, 1000))
        std::abort();
    static CombatReport report;
    report.clear();
    if (report.loadLog(log.c_str()))
        report.applyToDatabase();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzzcareer::CareerScene scene;
    static Database& db = *scene.career;
    static Database copy;
    static Database baseline;
    static const bool kept = (copyCareer(db, baseline), true);
    (void)kept;
    fuzzfiles::Inside inside(fuzzcareer::dataFolder());
    Database::instance = &db;
    copyCareer(baseline, db);

    fuzzfiles::write(scene.scratch / "appdata/Vorn/Saves/fuzz.vorn", fuzzfiles::bytesOf(data, size));
    const std::string before = careerBytes(db);
    if (!SaveGame::load(db, "Saves/fuzz.vorn")) {
        if (careerBytes(db) != before)
            __builtin_trap();
        return 0;
    }
    if (!SaveGame::store(db, "Saves/again.vorn") || !SaveGame::load(copy, "Saves/again.vorn") ||
        careerBytes(copy) != careerBytes(db))
        __builtin_trap();
    Database::instance = &db;
    if (!canGoOn(db))
        return 0;

    SquadronSimulator::random.seed(static_cast<std::uint32_t>(db.careerSeed) + 1u);
    SquadronSimulator::simulateSquadrons();
    if (canGoOn(db) && scene.generator->generateMission())
        bookFlight(scene);
    return 0;
}
