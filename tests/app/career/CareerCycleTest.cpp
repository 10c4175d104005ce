// The whole career cycle without screens, as the screens drive it: a new
// career, the war up to the start date, the next mission written into a
// simulator folder, the simulator's log of exactly those planes read and
// booked once, the war on to the next mission day, and the save read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "career/Aircraft.h"
#include "career/CombatReport.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/EventLineWords.h"
#include "career/HistoricalData.h"
#include "career/MissionGenerator.h"
#include "career/MissionSimulator.h"
#include "career/PendingMission.h"
#include "career/PendingMissionText.h"
#include "career/PlaneBlocks.h"
#include "career/SaveGame.h"
#include "career/SquadronSimulator.h"
#include "career/War.h"
#include "missionlog/MissionLogWriter.h"
#include "platform/Directory.h"
#include "platform/Path.h"
#include "platform/Preferences.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"

namespace {

struct Cycle {
    int service;
    unsigned seed;
    int year;
    int month;
};

// A new career and the war up to its first day, as the new-career screen
// makes them; gives the first day.
zel::String beginCareer(Database& db, int service, int year, int month, int day)
{
    const zel::String begins = War::newCareer(db, service, year, month, day);
    int firstYear = 0;
    int firstMonth = 0;
    int firstDay = 0;
    EventLineWords::dateParts(begins, firstYear, firstMonth, firstDay);
    War::simulateWarUntil(db, firstYear, firstMonth, firstDay);
    return begins;
}

std::ostream& operator<<(std::ostream& out, const Cycle& c)
{
    return out << "service " << c.service << " seed " << c.seed << " from " << c.year << "-" << c.month;
}

template <typename Record>
void expectSameRecords(const std::vector<Record>& a, const std::vector<Record>& b, const char* what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    if (!a.empty()) {
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Record)), 0) << what;
    }
}

class CareerCycleTest : public ::testing::TestWithParam<Cycle> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.empty());
        // The program reads its data from the working folder.
        here.emplace(std::string(ZEL_SOURCE_DIR) + "/data");
        ASSERT_TRUE(here->entered());
        appData.emplace("APPDATA", folder + "/appdata");

        // A simulator install as far as the program looks at it.
        rof = folder + "/RoF";
        std::filesystem::create_directories(rof + "/bin_game/release");
        std::filesystem::create_directories(rof + "/data/Missions");
        std::ofstream(rof + "/bin_game/release/ROF.exe").put('\0');
        std::ofstream(rof + "/data/startup.cfg") << "mission_text_log = 1\r\n";
        std::ofstream(folder + "/vornsettings.ini") << "rof.directory = " << rof << "\n";
        Configuration::reset();
        Configuration::load((folder + "/vornsettings.ini").c_str());

        const bool suspended = zel::Preferences::isSaveSuspended();
        zel::Preferences::setSaveSuspended(true);
        zel::Preferences::set("mapWestern", "1");
        zel::Preferences::set("mapChannel", "1");
        Aircraft::initNameTable();
        for (const zel::String& type : Aircraft::typeIds)
            zel::Preferences::set(type, "1");
        zel::Preferences::setSaveSuspended(suspended);
    }

    void TearDown() override
    {
        MissionSimulator::fixedSeed = 0;
        Configuration::reset();
        here.reset();
        appData.reset();
    }

    testsupport::ScratchFolder scratch;
    std::string folder = scratch.path;
    std::optional<testsupport::ScopedWorkingFolder> here;
    std::optional<testsupport::ScopedEnv> appData;
    std::string rof;
};

// A career continued from its save, or begun anew, goes on from where no
// booking made in the window stands: none waits, and no save names one.
TEST_F(CareerCycleTest, ACareerLoadedOrBegunAnewHoldsNoBookingOfTheWindow)
{
    const char* const save = "Saves/savegame_v03.vorn";
    Database db;
    beginCareer(db, 0, 1916, 8, 1);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(SaveGame::store(db, save));
    for (const bool begunAnew : {false, true}) {
        SCOPED_TRACE(begunAnew ? "begun anew" : "continued");
        MissionGenerator generator;
        ASSERT_TRUE(generator.generateMission());
        const std::string kept = testsupport::readFile(PendingMission::nativePath());
        PendingMission::noteBooked(db, generator.flights, "missionReport(1916-08-01_10-00-00)[0].txt");
        ASSERT_TRUE(PendingMission::waitsForSave(db));
        if (begunAnew)
            War::newCareer(db, 1, 1916, 8, 1);
        else
            ASSERT_TRUE(SaveGame::load(db, save));
        EXPECT_FALSE(PendingMission::waitsForSave(db));
        EXPECT_TRUE(PendingMission::markSaved(db));
        EXPECT_EQ(testsupport::readFile(PendingMission::nativePath()), kept);
    }
    testing::internal::GetCapturedStderr();
}

TEST_P(CareerCycleTest, NewCareerToMissionToSavedCareer)
{
    const Cycle c = GetParam();
    const int countries[3] = {101, 102, 501};

    // Start-up: the database, then the start-mission screen's generator.
    Database db;
    MissionGenerator generator;
    CombatReport report(&generator.flights);
    db.random = zel::Random(c.seed);
    SquadronSimulator::random = zel::Random(c.seed + 1);
    delete generator.random;
    generator.random = new zel::Random(c.seed + 2);
    MissionSimulator::fixedSeed = c.seed + 3;
    // The mission generator reseeds from the career's seed, which a new
    // database draws from the clock.
    db.careerSeed = static_cast<std::int32_t>(c.seed + 4);

    // The new-career screen: a career, then the war until its first day, the
    // first of the chosen month or the first day a squadron of the service
    // flew a type of the game.
    ::testing::internal::CaptureStderr();
    const zel::String begins = beginCareer(db, c.service, c.year, c.month, 1);
    SquadronSimulator::progressInvitationDate(db.random.getInt(1, db.random.getInt(2, 4)));
    ::testing::internal::GetCapturedStderr();
    ASSERT_GE(begins.getText(), EventLineWords::date(c.year, c.month, 1).getText());

    ASSERT_GE(db.squadrons.size(), 400u);
    ASSERT_GE(db.playerPilot, 0);
    ASSERT_LT(static_cast<std::size_t>(db.playerPilot), db.pilots.size());
    const PilotRecord& player = db.pilots[static_cast<std::size_t>(db.playerPilot)];
    EXPECT_EQ(player.country, countries[c.service]);
    const long reached = db.year * 10000L + db.month * 100L + db.day;
    EXPECT_GE(reached, c.year * 10000L + c.month * 100L + 1);
    // A player killed in the run-up is replaced, so the career goes on with a living pilot.
    EXPECT_EQ(player.alive, 1);
    int active = 0;
    for (const SquadronRecord& squadron : db.squadrons)
        active += squadron.active;
    EXPECT_GT(active, 0);

    // The hub: an invitation may come; this player declines it.
    ::testing::internal::CaptureStderr();
    if (SquadronSimulator::checkInvitation()) {
        EXPECT_NE(db.invitingSquadron, db.pilots[static_cast<std::size_t>(db.playerPilot)].squadron);
        db.lastInvitingSquadron = db.invitingSquadron;
        const int upper = SquadronSimulator::random.getInt(3, 6);
        SquadronSimulator::progressInvitationDate(SquadronSimulator::random.getInt(1, upper));
    }

    // The start-mission screen.
    const bool written = generator.generateMission();
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(written) << c;
    const std::vector<FlightEntry> flight = generator.flights;
    ASSERT_GE(flight.size(), 2u);
    EXPECT_EQ(flight.front().pilot, db.playerPilot);
    std::ifstream missionFile(rof + "/data/Missions/VornMission.Mission", std::ios::binary);
    ASSERT_TRUE(missionFile.good());
    std::stringstream mission;
    mission << missionFile.rdbuf();
    EXPECT_NE(mission.str().find(PlaneBlocks::quotable(flight.front().name).getText()), std::string::npos);

    // The player's unit served on the day his career began, and its planes
    // are of a type its lines name for the mission's day.
    const int ownIndex = db.pilots[static_cast<std::size_t>(db.playerPilot)].squadron;
    const SquadronRecord& own = db.squadrons[static_cast<std::size_t>(ownIndex)];
    EXPECT_TRUE(HistoricalData::squadronServes(db, own.historicalSquadron, begins)) << own.idText;
    // A squadron of the history, with its name: no career joins a generated one.
    EXPECT_TRUE(SquadronSimulator::hasProperName(SquadronSimulator::getSquadronId(own.historicalSquadron)))
        << own.idText;
    const zel::String today = EventLineWords::date(db.year, db.month, db.day);
    const zel::String ownId(own.historicalSquadron >= 0 ? own.idText : "");
    const bool typed = !HistoricalData::squadronAircraftOn(db, ownId, today).empty();
    for (const FlightEntry& entry : flight) {
        if (entry.squadron == ownIndex && typed) {
            EXPECT_TRUE(HistoricalData::squadronHasAircraft(db, ownId, entry.aircraftType, today))
                << own.idText << " flies " << entry.aircraftType.getText() << " on " << today.getText();
        }
    }

    // The simulator flies it and writes its log for exactly those planes.
    std::vector<MissionLogWriter::Plane> planes;
    std::set<std::string> names;
    for (const FlightEntry& entry : flight) {
        planes.push_back({entry.name.getText(), entry.country, entry.aircraftType.getText()});
        names.insert(entry.name.getText());
    }
    ASSERT_EQ(names.size(), flight.size()) << "two planes of one name map to one pilot; " << c;
    MissionLogWriter writer(planes, c.seed);
    writer.generate(600 + 200 * static_cast<int>(planes.size()));
    const std::string log = rof + "/data/missionReport(1917-04-12_09-30-00)[0].txt";
    ASSERT_TRUE(writer.writeFiles(log, 250));

    std::vector<PilotRecord> before = db.pilots;
    ::testing::internal::CaptureStderr();
    const bool read = report.loadLog(zel::String(log));
    const bool booked = report.applyToDatabase();
    const bool again = report.applyToDatabase();
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(read) << c;
    EXPECT_TRUE(booked);
    EXPECT_FALSE(again) << "a log is booked once";
    for (std::size_t i = 0; i < flight.size(); ++i) {
        const MissionLogWriter::Outcome& truth = writer.getOutcomes()[i];
        const std::size_t p = static_cast<std::size_t>(flight[i].pilot);
        EXPECT_EQ(db.pilots[p].missions, before[p].missions + 1) << i;
        EXPECT_EQ(db.pilots[p].kills, before[p].kills + truth.kills) << i;
        EXPECT_EQ(db.pilots[p].alive, truth.pilotKilled ? 0 : 1) << i;
    }

    // Leaving the combat report: the war goes on to the next mission day.
    ::testing::internal::CaptureStderr();
    SquadronSimulator::simulateSquadrons();
    ::testing::internal::GetCapturedStderr();
    EXPECT_GT(db.year * 10000L + db.month * 100L + db.day, reached);

    // Saved on the hub, read back by the title screen.
    ASSERT_TRUE(SaveGame::store(db, "Saves/savegame_v03.vorn"));
    {
        Database loaded;
        ASSERT_TRUE(SaveGame::load(loaded, "Saves/savegame_v03.vorn"));
        EXPECT_EQ(loaded.playerPilot, db.playerPilot);
        EXPECT_EQ(loaded.year, db.year);
        EXPECT_EQ(loaded.month, db.month);
        EXPECT_EQ(loaded.day, db.day);
        EXPECT_EQ(loaded.careerSeed, db.careerSeed);
        EXPECT_EQ(loaded.nextInvitationYear, db.nextInvitationYear);
        EXPECT_EQ(loaded.nextInvitationMonth, db.nextInvitationMonth);
        EXPECT_EQ(loaded.invitingSquadron, db.invitingSquadron);
        EXPECT_EQ(loaded.lastInvitingSquadron, db.lastInvitingSquadron);
        expectSameRecords(loaded.squadrons, db.squadrons, "squadrons");
        expectSameRecords(loaded.pilots, db.pilots, "pilots");
        expectSameRecords(loaded.eventLines, db.eventLines, "event lines");
        expectSameRecords(loaded.historicalSquadrons, db.historicalSquadrons, "historical squadrons");
        expectSameRecords(loaded.historicalPilots, db.historicalPilots, "historical pilots");
    }
    Database::instance = &db;  // the second database cleared it
}

// Moves of the player that leave the date as it was, made after the save:
// the mission written then is one the save cannot book, and a restart
// without a save says so instead of taking it as booked.
TEST_F(CareerCycleTest, AMissionWrittenAfterAnUnsavedMoveIsNotTakenAsBooked)
{
    Database db;
    MissionGenerator generator;
    db.random = zel::Random(101);
    SquadronSimulator::random = zel::Random(102);
    delete generator.random;
    generator.random = new zel::Random(103);
    db.careerSeed = 104;
    ::testing::internal::CaptureStderr();
    const zel::String begins = beginCareer(db, 0, 1917, 5, 1);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(SaveGame::store(db, "Saves/savegame_v03.vorn"));

    auto restoredFromTheSave = [&] {
        Database saved;
        EXPECT_TRUE(SaveGame::load(saved, "Saves/savegame_v03.vorn"));
        MissionGenerator restarted;
        ::testing::internal::CaptureStderr();
        const PendingMission::Outcome outcome = restarted.restorePending(saved);
        ::testing::internal::GetCapturedStderr();
        return outcome;
    };
    auto writeMission = [&] {
        Database::instance = &db;
        MissionGenerator::instance = &generator;
        ::testing::internal::CaptureStderr();
        const bool written = generator.generateMission();
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(written);
        ASSERT_EQ(generator.flights.front().pilot, db.playerPilot);
    };

    // An invitation accepted: the player changes places with a pilot of
    // another squadron of his service.
    const int player = db.playerPilot;
    int other = -1;
    for (std::size_t i = 0; i < db.pilots.size() && other < 0; ++i) {
        const PilotRecord& pilot = db.pilots[i];
        if (pilot.alive == 1 && pilot.country == db.pilots[static_cast<std::size_t>(player)].country &&
            pilot.squadron != db.pilots[static_cast<std::size_t>(player)].squadron &&
            db.swapPilots(player, static_cast<int>(i)))
            other = static_cast<int>(i);
    }
    ASSERT_GE(other, 0);
    ASSERT_NO_FATAL_FAILURE(writeMission());
    EXPECT_EQ(restoredFromTheSave(), PendingMission::Outcome::afterTheSave) << "after an invitation";

    // The player killed and given a new pilot by the war's next step.
    db.pilots[static_cast<std::size_t>(player)].alive = 0;
    ::testing::internal::CaptureStderr();
    db.advanceHistory();
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(db.playerPilot, player);
    ASSERT_NO_FATAL_FAILURE(writeMission());
    EXPECT_EQ(restoredFromTheSave(), PendingMission::Outcome::afterTheSave) << "after a new pilot";

    // Saved after the moves, the mission is the career's own.
    Database::instance = &db;
    ASSERT_TRUE(SaveGame::store(db, "Saves/savegame_v03.vorn"));
    EXPECT_EQ(restoredFromTheSave(), PendingMission::Outcome::resumed);
    Database::instance = &db;
}

// Two windows continue one save and each flies and runs the war on to its
// next mission day before it saves, as players do: each run draws its own
// new pilots, yet the career stays the one it was born as. The later save
// and mission of the other window are kept and said as this career's, and
// stay kept when the window begins new careers.
TEST_F(CareerCycleTest, TwoWindowsThatBothFlyKeepEachOthersDays)
{
    const char* const name = "Saves/savegame_v03.vorn";
    Database first;
    first.random = zel::Random(301);
    SquadronSimulator::random = zel::Random(302);
    first.careerSeed = 304;
    ::testing::internal::CaptureStderr();
    const zel::String begins = beginCareer(first, 2, 1917, 5, 1);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(SaveGame::store(first, name));

    Database second;
    ASSERT_TRUE(SaveGame::load(second, name));
    MissionGenerator generators[2];
    Database* windows[2] = {&first, &second};
    std::string missions[2];
    for (int w = 0; w < 2; ++w) {
        Database& db = *windows[w];
        Database::instance = &db;
        MissionGenerator::instance = &generators[w];
        delete generators[w].random;
        generators[w].random = new zel::Random(310 + w);
        MissionSimulator::fixedSeed = 320 + w;
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(generators[w].generateMission());
        SquadronSimulator::random = zel::Random(330 + w);
        SquadronSimulator::simulateSquadrons();
        ::testing::internal::GetCapturedStderr();
        missions[w] = testsupport::readFile(PendingMission::nativePath());
    }
    ASSERT_NE(first.pilots.size(), second.pilots.size()) << "the two runs of the war drew alike";

    // The second window saves first; then the first writes its next mission
    // and saves.
    Database::instance = &second;
    ASSERT_TRUE(SaveGame::store(second, name));
    const std::string secondSave = testsupport::readFile(zel::Path::toNative(SaveGame::path(zel::String(name))));
    Database::instance = &first;
    MissionGenerator::instance = &generators[0];
    zel::String note("");
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(generators[0].storePending(first, nullptr, &note));
    ASSERT_TRUE(SaveGame::store(first, name, nullptr, &note));
    ::testing::internal::GetCapturedStderr();
    const std::string saves = zel::Path::toNative(SaveGame::path(zel::String("Saves/")));
    // Each window kept the other's mission as it wrote its own.
    const auto keptFiles = [&saves](const std::string& stem) {
        std::set<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(saves))
            if (entry.path().filename().string().rfind(stem + ".kept", 0) == 0)
                kept.insert(testsupport::readFile(entry.path().string()));
        return kept;
    };
    EXPECT_TRUE(keptFiles("savegame_v03.vorn") == std::set<std::string>{secondSave}) << note.getText();
    EXPECT_TRUE((keptFiles("pendingmission.txt") == std::set<std::string>{missions[0], missions[1]}))
        << note.getText();
    EXPECT_NE(note.getText().find("Another mission of this career, kept on "), std::string::npos) << note.getText();
    EXPECT_NE(note.getText().find("Another save of this career, of " + std::to_string(second.day) + " "),
              std::string::npos)
        << note.getText();
    EXPECT_EQ(note.getText().find("another career"), std::string::npos) << note.getText();

    // Two new careers later, both are where they were kept.
    for (int service : {0, 1}) {
        ::testing::internal::CaptureStderr();
        War::newCareer(first, service, 1916, 8, 1);
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(SaveGame::store(first, name));
    }
    EXPECT_TRUE(keptFiles("savegame_v03.vorn") == std::set<std::string>{secondSave});
    EXPECT_TRUE((keptFiles("pendingmission.txt") == std::set<std::string>{missions[0], missions[1]}));
    Database::instance = &first;
}

// One window of a career as the screens drive it: its career, its briefing's
// generator, its report, and the simulator it flies in.
struct Window {
    Database db;
    MissionGenerator generator;
    CombatReport report{&generator.flights};
    std::string settings;
    std::string rof;
};

// Window A wrote a mission and went back without flying it; window B
// continued the same save and read the kept mission. Then they go on in each
// order, as the screens do: at each briefing what holds now decides, the
// finish page books the first new log of the flight, and the office's save
// tells the kept mission's file of the booking. The two are two machines
// whose saves are synced (no lock stands between them), or, in one
// simulator, windows one after the other, A closed before B goes on.
TEST_F(CareerCycleTest, TwoWindowsFlyingOneKeptMissionBookEachFlightOnce)
{
    const char* const name = "Saves/savegame_v03.vorn";
    enum Step { briefingB, notFlownB, flyA, flyB, finishA, finishB, saveA, briefingA };
    struct Case {
        const char* what;
        bool oneSimulator;
        std::vector<Step> steps;
        // The log each window booked; empty for none.
        std::string bookedA;
        std::string bookedB;
        bool givenBackToB;
    };
    const std::string logA = "missionReport(1917-05-02_10-00-00)";
    const std::string logB = "missionReport(1917-05-02_11-00-00)";
    const Case cases[] = {
        // The booking reached a save there: that log is booked nowhere else,
        // and B's own flight into B's career.
        {"A flies, books and saves, then B's briefing", false,
         {flyA, finishA, saveA, briefingB, flyB, finishB}, logA, logB, true},
        // Each machine books the flight flown in its own simulator.
        {"A flies and books unsaved, then B's briefing", false, {flyA, finishA, briefingB, flyB, finishB}, logA, logB,
         true},
        {"A writes another mission, then B's briefing", false, {briefingA, briefingB, flyA, finishA, flyB, finishB},
         logA, logB, false},
        {"B's briefing first, then both fly", false, {briefingB, flyA, finishA, flyB, finishB}, logA, logB, true},
        {"B says it was not flown, then both fly", false, {briefingB, notFlownB, flyA, finishA, flyB, finishB}, logA,
         logB, true},
        // A booked the flight and closed unsaved: B, started after it, books
        // that flight, which no save holds.
        {"A flies and books, closes unsaved, then B in the same simulator", true,
         {flyA, finishA, briefingB, finishB}, logA, logA, true},
        // A machine flying in the same simulator booked that very log into a
        // save since B was shown the mission.
        {"B's briefing first, then A flies, books and saves in the same simulator", true,
         {briefingB, flyA, finishA, saveA, finishB}, logA, "", true},
        // So too where B's briefing comes after that save: the log named
        // there stands in A's save, not in the one B continued.
        {"A flies, books and saves, then B's briefing in the same simulator", true,
         {flyA, finishA, saveA, briefingB, finishB}, logA, "", true},
        // So too once A has gone on: its next mission, written after the
        // save or kept with it, takes the kept file's place, and B must
        // still not book the log A's save holds.
        {"B's briefing first, then A flies, books, saves and writes its next mission in the same simulator", true,
         {briefingB, flyA, finishA, saveA, briefingA, finishB}, logA, "", true},
        {"B's briefing first, then A flies, books, writes its next mission and saves in the same simulator", true,
         {briefingB, flyA, finishA, briefingA, saveA, finishB}, logA, "", true},
    };
    Database career;
    career.random = zel::Random(401);
    SquadronSimulator::random = zel::Random(402);
    career.careerSeed = 404;
    ::testing::internal::CaptureStderr();
    const zel::String begins = beginCareer(career, 2, 1917, 5, 1);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(SaveGame::store(career, name));
    const std::string save = testsupport::readFile(zel::Path::toNative(SaveGame::path(zel::String(name))));
    const std::vector<PilotRecord> saved = career.pilots;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder + "/appdata/Vorn/Saves");
        std::filesystem::create_directories(folder + "/appdata/Vorn/Saves");
        testsupport::writeFile(zel::Path::toNative(SaveGame::path(zel::String(name))), save);
        Window windows[2];
        for (int w = 0; w < 2; ++w) {
            Window& window = windows[w];
            window.rof = c.oneSimulator ? rof : folder + "/RoF" + std::to_string(w);
            std::filesystem::remove_all(window.rof + "/data");
            std::filesystem::create_directories(window.rof + "/bin_game/release");
            std::filesystem::create_directories(window.rof + "/data/Missions");
            std::ofstream(window.rof + "/bin_game/release/ROF.exe").put('\0');
            window.settings = folder + "/vornsettings" + std::to_string(w) + ".ini";
            std::ofstream(window.settings) << "rof.directory = " << window.rof << "\n";
            ASSERT_TRUE(SaveGame::load(window.db, name));
        }
        Window& a = windows[0];
        Window& b = windows[1];
        const auto activate = [](Window& window) {
            Database::instance = &window.db;
            MissionGenerator::instance = &window.generator;
            Configuration::reset();
            Configuration::load(window.settings.c_str());
        };
        // The briefing, as its screen runs it.
        std::string saidToB;
        const auto briefing = [&](Window& window) {
            activate(window);
            window.generator.keepsResumed(window.db);
            if (&window == &b)
                saidToB += window.generator.notice.getText();
            if (!window.generator.resumed)
                return window.generator.generateMission();
            return window.generator.restoreMissionFile();
        };
        // The simulator flies the mission the window shows.
        const auto fly = [](Window& window, const std::string& log, unsigned seed) {
            std::vector<MissionLogWriter::Plane> planes;
            for (const FlightEntry& entry : window.generator.flights)
                planes.push_back({entry.name.getText(), entry.country, entry.aircraftType.getText()});
            MissionLogWriter writer(planes, seed);
            writer.generate(400);
            return writer.writeFiles(window.rof + "/data/" + log + "[0].txt", 250);
        };
        // The finish page: the first log the listing taken at the briefing
        // lacks that books the flight.
        std::string booked[2];
        const auto finish = [&](Window& window, std::string& bookedLog) {
            activate(window);
            zel::Directory now(zel::String(window.rof + "/data\\"), "*[0]*.txt");
            for (unsigned i = 0; i < now.getCount() && bookedLog.empty(); ++i) {
                const zel::String logName = now.getName(i);
                if (window.generator.logFolderBefore.hasFile(logName))
                    continue;
                window.report.clear();
                if (!window.report.loadLog(zel::String(window.rof + "/data/" + logName.getText())) ||
                    PendingMission::bookedElsewhere(logName.getText()))
                    continue;
                EXPECT_TRUE(window.report.applyToDatabase());
                PendingMission::noteBooked(window.db, window.generator.flights, logName.getText());
                bookedLog = logName.getText().substr(0, logName.getText().size() - std::strlen("[0].txt"));
            }
        };
        // The office's save.
        const auto saveCareer = [&](Window& window) {
            activate(window);
            ASSERT_TRUE(SaveGame::store(window.db, name));
            EXPECT_TRUE(PendingMission::markSaved(window.db));
            EXPECT_TRUE(window.generator.keepAfterSave(window.db));
        };

        ::testing::internal::CaptureStderr();
        // A writes the mission and goes back; B continues the save.
        ASSERT_TRUE(briefing(a));
        activate(b);
        ASSERT_EQ(b.generator.restorePending(b.db), PendingMission::Outcome::resumed);
        bool givenBack = false;
        for (const Step step : c.steps) {
            switch (step) {
            case briefingA:
                ASSERT_TRUE(briefing(a));
                break;
            case briefingB:
                ASSERT_TRUE(briefing(b));
                givenBack = givenBack || b.generator.resumed;
                break;
            case notFlownB: {
                activate(b);
                const std::vector<FlightEntry> givenUp = b.generator.flights;
                b.generator.resumed = false;
                ASSERT_TRUE(b.generator.generateMission(zel::String(MissionGenerator::templatePath), "test", &givenUp));
                break;
            }
            case flyA:
                ASSERT_TRUE(fly(a, logA, 501));
                break;
            case flyB:
                ASSERT_TRUE(fly(b, logB, 502));
                break;
            case finishA:
                finish(a, booked[0]);
                break;
            case finishB:
                finish(b, booked[1]);
                break;
            case saveA:
                saveCareer(a);
                break;
            }
        }
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(booked[0], c.bookedA);
        EXPECT_EQ(booked[1], c.bookedB);
        EXPECT_EQ(givenBack, c.givenBackToB);
        // The player's pilot flew one mission in each window that booked one.
        const std::size_t player = static_cast<std::size_t>(career.playerPilot);
        EXPECT_EQ(a.db.pilots[player].missions, saved[player].missions + (c.bookedA.empty() ? 0 : 1));
        EXPECT_EQ(b.db.pilots[player].missions, saved[player].missions + (c.bookedB.empty() ? 0 : 1));
        EXPECT_EQ(saidToB.empty(), givenBack) << saidToB;
    }
    Configuration::reset();
    Configuration::load((folder + "/vornsettings.ini").c_str());
    Database::instance = nullptr;
    MissionGenerator::instance = nullptr;
}

// The next mission asked for before the save that holds the flight booked
// waits for that save to be kept. Flown and booked, or skipped, before the
// save, it is none to come back after a restart; and whatever the save keeps
// is a flight a briefing showed, not one the war drew for other squadrons
// when the report moved it on. Unflown, with the window killed once the save
// stood (before the kept file was told), the flight booked is the save's and
// not given back, and the next briefing writes that next mission again as it
// was: the career as saved draws it alike.
TEST_F(CareerCycleTest, AMissionKeptWithTheSaveIsTheFlightItsBriefingShowed)
{
    const char* const name = "Saves/savegame_v03.vorn";
    const std::string pending = folder + "/appdata/Vorn/Saves/pendingmission.txt";
    enum Then { flown, skipped, killedAfterTheSave };
    for (const Then then : {flown, skipped, killedAfterTheSave}) {
        SCOPED_TRACE(then == flown     ? "the next mission flown and booked before the save"
                     : then == skipped ? "the next mission skipped before the save"
                                       : "killed once the save stood");
        std::filesystem::remove_all(folder + "/appdata/Vorn/Saves");
        Database db;
        MissionGenerator generator;
        CombatReport report(&generator.flights);
        Database::instance = &db;
        MissionGenerator::instance = &generator;
        db.random = zel::Random(601);
        SquadronSimulator::random = zel::Random(602);
        MissionSimulator::fixedSeed = 603;
        db.careerSeed = 604;
        ::testing::internal::CaptureStderr();
        const zel::String begins = beginCareer(db, 0, 1917, 5, 1);
        ASSERT_TRUE(SaveGame::store(db, name));
        // A flight of the mission the window shows flown, its log booked as
        // the finish page books it, then the report moves the war on.
        int logs = 0;
        const auto flyAndBook = [&]() {
            std::vector<MissionLogWriter::Plane> planes;
            for (const FlightEntry& entry : generator.flights)
                planes.push_back({entry.name.getText(), entry.country, entry.aircraftType.getText()});
            MissionLogWriter writer(planes, 700u + static_cast<unsigned>(logs));
            writer.generate(400);
            const std::string log = "missionReport(1917-05-0" + std::to_string(++logs) + "_10-00-00)[0].txt";
            ASSERT_TRUE(writer.writeFiles(rof + "/data/" + log, 250));
            report.clear();
            ASSERT_TRUE(report.loadLog(zel::String(rof + "/data/" + log)));
            ASSERT_TRUE(report.applyToDatabase());
            PendingMission::noteBooked(db, generator.flights, log);
        };
        ASSERT_TRUE(generator.generateMission());
        const std::vector<FlightEntry> first = generator.flights;
        ASSERT_NO_FATAL_FAILURE(flyAndBook());
        SquadronSimulator::simulateSquadrons();
        // The next mission before any save: it waits for the save.
        ASSERT_TRUE(generator.generateMission());
        ASSERT_FALSE(generator.recordForTheSave.empty());
        const std::vector<FlightEntry> next = generator.flights;
        if (then == flown) {
            ASSERT_NO_FATAL_FAILURE(flyAndBook());
        }
        if (then != killedAfterTheSave)
            SquadronSimulator::simulateSquadrons();
        // The office's save.
        ASSERT_TRUE(SaveGame::store(db, name));
        if (then != killedAfterTheSave) {
            EXPECT_TRUE(PendingMission::markSaved(db));
            EXPECT_TRUE(generator.keepAfterSave(db));
        }
        ::testing::internal::GetCapturedStderr();

        PendingMissionText kept;
        std::string why;
        ASSERT_TRUE(kept.parse(testsupport::readFile(pending), why)) << why;
        const auto pilotsOf = [](const std::vector<FlightEntry>& flight) {
            std::vector<int> pilots;
            for (const FlightEntry& entry : flight)
                pilots.push_back(entry.pilot);
            return pilots;
        };
        const std::vector<int> keptPilots = pilotsOf(kept.flights);
        EXPECT_TRUE(keptPilots == pilotsOf(first) || keptPilots == pilotsOf(next))
            << "the kept mission's flight is none a briefing showed; its first pilot is " << keptPilots.front()
            << ", the player " << db.playerPilot;

        // Started again: the mission flown or skipped before the save is
        // not given back; one never flown is, or is named.
        Database restarted;
        MissionGenerator again;
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(SaveGame::load(restarted, name));
        const bool back = again.restorePending(restarted) == PendingMission::Outcome::resumed;
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(back);
        if (then == killedAfterTheSave) {
            Database::instance = &restarted;
            MissionGenerator::instance = &again;
            ::testing::internal::CaptureStderr();
            ASSERT_TRUE(again.generateMission());
            ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(pilotsOf(again.flights), pilotsOf(next));
        }
    }
    Database::instance = nullptr;
    MissionGenerator::instance = nullptr;
}

std::vector<Cycle> cycles()
{
    const std::pair<int, int> starts[4] = {{1915, 12}, {1916, 8}, {1917, 5}, {1918, 10}};
    std::vector<Cycle> result;
    unsigned seed = 11;
    for (int service = 0; service < 3; ++service)
        for (const auto& start : starts)
            result.push_back({service, seed++ * 7919u, start.first, start.second});
    return result;
}

std::string cycleName(const ::testing::TestParamInfo<Cycle>& info)
{
    static const char* const services[3] = {"French", "British", "German"};
    return std::string(services[info.param.service]) + "_" + std::to_string(info.param.year) + "_" +
           std::to_string(info.param.month);
}

INSTANTIATE_TEST_SUITE_P(EachServiceAcrossTheWar, CareerCycleTest, ::testing::ValuesIn(cycles()), cycleName);

} // namespace
