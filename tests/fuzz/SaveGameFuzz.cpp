// Fuzz target: the save game. A refused file leaves the career in memory as
// it was, byte for byte; every other one is then saved over and must be found
// kept aside, the rest leaving their refusal standing while the next input
// takes the same name. An accepted one is stored in its place, never set
// aside, and loads back the same.
// On an accepted career the game then goes on as after "Continue Career": a
// war step, the next mission written, and a log of that mission's flight,
// shot down and landed, read and booked. An input costs what its own career
// costs: the career held before it is a small one, and the war step runs one
// simulated mission of the war's batch, not hundreds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "FuzzCareer.h"
#include "FuzzFiles.h"
#include "app/career/CareerRecords.h"
#include "career/Calendar.h"
#include "career/CombatReport.h"
#include "career/MissionSimulator.h"
#include "career/SaveGame.h"
#include "career/SquadronSimulator.h"
#include "missionlog/MissionLogWriter.h"
#include "support/Files.h"

namespace {

template <typename Record>
bool sameRecords(const std::vector<Record>& a, const std::vector<Record>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Record)) == 0);
}

// Everything a save holds of the career is the same in both.
bool sameCareer(const Database& a, const Database& b)
{
    return a.playerPilot == b.playerPilot && a.year == b.year && a.month == b.month && a.day == b.day &&
           a.reserved1 == b.reserved1 && a.reserved2 == b.reserved2 && a.careerSeed == b.careerSeed &&
           a.nextInvitationYear == b.nextInvitationYear && a.nextInvitationMonth == b.nextInvitationMonth &&
           a.invitingSquadron == b.invitingSquadron && a.lastInvitingSquadron == b.lastInvitingSquadron &&
           sameRecords(a.squadrons, b.squadrons) && sameRecords(a.pilots, b.pilots) &&
           sameRecords(a.eventLines, b.eventLines) && sameRecords(a.historicalSquadrons, b.historicalSquadrons) &&
           sameRecords(a.historicalPilots, b.historicalPilots);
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
    // A report of its own: one kept from input to input would know the log
    // as booked and refuse it ever after.
    CombatReport report(&scene.generator->flights);
    if (report.loadLog(log.c_str()))
        report.applyToDatabase();
}

// The war step of "Continue Career" with one simulated mission in place of
// its batch of hundreds: the same steps, each run once.
void stepTheWar(const fuzzcareer::CareerScene& scene, std::uint32_t seed)
{
    SquadronSimulator::random.seed(seed);
    MissionGenerator* const generator = MissionGenerator::instance;
    MissionGenerator::instance = nullptr;
    SquadronSimulator::simulateSquadrons();
    MissionGenerator::instance = generator;

    scene.generator->chooseFlight(false);
    MissionSimulator simulator;
    simulator.random.seed(seed);
    simulator.setupParticipants(scene.generator->flights);
    simulator.run(1000);
    simulator.applyResults();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzzcareer::CareerScene scene;
    static Database& db = *scene.career;
    static Database copy;
    static Database baseline;
    static const bool held = [] {
        fuzzfiles::Inside inside(fuzzcareer::dataFolder());
        Database::instance = &db;
        // The career a refused file must leave as it was: a small one.
        fuzzcareer::smallCareer(db);
        copyCareer(db, baseline);
        return true;
    }();
    (void)held;
    fuzzfiles::Inside inside(fuzzcareer::dataFolder());
    Database::instance = &db;
    copyCareer(baseline, db);

    static const std::string file = scene.scratch / "appdata/Vorn/Saves/fuzz.vorn";
    static const std::string aside = file + ".refused";
    const std::string_view bytes = fuzzfiles::bytesOf(data, size);
    fuzzfiles::write(file, bytes);
    if (!SaveGame::load(db, "Saves/fuzz.vorn")) {
        if (!sameCareer(db, baseline))
            __builtin_trap();
        if (size % 2 == 1) {
            if (!SaveGame::store(db, "Saves/fuzz.vorn") || testsupport::readFile(aside) != bytes)
                __builtin_trap();
            // One copy at a time: the folder stays as small as the first input found it.
            ::unlink(aside.c_str());
        }
        return 0;
    }
    if (!SaveGame::store(db, "Saves/fuzz.vorn") || testsupport::pathExists(aside) ||
        !SaveGame::load(copy, "Saves/fuzz.vorn") || !sameCareer(copy, db))
        __builtin_trap();
    Database::instance = &db;
    if (!canGoOn(db))
        return 0;

    stepTheWar(scene, static_cast<std::uint32_t>(db.careerSeed) + 1u);
    if (canGoOn(db) && scene.generator->generateMission())
        bookFlight(scene);
    return 0;
}
