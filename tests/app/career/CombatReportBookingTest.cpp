/*
 * Tests how a CombatReport read from a mission log is booked into the career as kills, missions
 * and deaths. The fixture sets up four equal pilots and maps two log names onto pilots 1 and 2; a
 * test then loads a log, calls applyToDatabase and compares the counters of all pilots. Booked
 * logs are remembered by path, so a test that books several times needs a new file name each time.
 * The last two tests read long logs from MissionLogWriter and check the report against the
 * outcomes the writer recorded.
 */
#include "career/CombatReport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CombatReportFixture.h"
#include "career/Database.h"
#include "missionlog/MissionLogWriter.h"

namespace {

// Holds a pilot's counters as plain ints, so expectations can be written as {kills, missions,
// alive} and compared for the whole career at once.
struct Counts { int kills; int missions; int alive; };

bool operator==(const Counts& a, const Counts& b)
{
    return a.kills == b.kills && a.missions == b.missions && a.alive == b.alive;
}

// GoogleTest prints failed comparisons through this operator; without it a mismatch would show as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Counts& c)
{
    return out << "{" << c.kills << "," << c.missions << "," << c.alive << "}";
}

class CombatReportBookingTest : public CombatReportTest {
protected:
    void SetUp() override
    {
        CombatReportTest::SetUp();
        database = std::make_unique<Database>();
        // Pilots 0 and 3 are never mapped by the fixture, so they reveal a booking that touches
        // the wrong record. The non-zero start values show that booking adds to the counters
        // instead of setting them.
        for (int i = 0; i < 4; ++i) {
            PilotRecord pilot{};
            pilot.alive = 1;
            pilot.kills = 3;
            pilot.missions = 7;
            database->pilots.push_back(pilot);
        }
        // The last argument is the index into database->pilots. Names and countries are those used
        // in finishedMission.
        addFlight("Pilot A", 501, 1);
        addFlight("Pilot B", 101, 2);
    }

    // Pilot A (career pilot 1) shoots down Pilot B (career pilot 2, killed)
    // and an unknown British plane, lands and ends his mission.
    std::vector<std::string> finishedMission() const
    {
        // Object 21 sits in plane 20 through its PID, so hitting it counts as a kill for Pilot A
        // and as Pilot B's death. The "/5" after Pilot B's name must not stop him from being
        // matched. Landing and end have to stay the last two lines, because
        // UnfinishedMissionIsReadAgainLater removes them with pop_back.
        return {"AType:12 ID:10 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot A PID:-1",
                "AType:12 ID:11 TYPE:Common Bot COUNTRY:501 NAME: PID:10",
                "AType:10 PLID:10 PID:11",
                "AType:12 ID:20 TYPE:F.E.2b COUNTRY:101 NAME:Pilot B/5 PID:-1",
                "AType:12 ID:21 TYPE:Common Bot COUNTRY:101 NAME: PID:20",
                "AType:12 ID:30 TYPE:F.E.2b COUNTRY:101 NAME:Somebody PID:-1",
                "AType:3 AID:10 TID:21",
                "AType:3 AID:10 TID:30",
                "AType:6 PID:10",
                "AType:16 BOTID:11"};
    }

    std::vector<Counts> counts() const
    {
        std::vector<Counts> all;
        for (const PilotRecord& p : database->pilots)
            all.push_back({p.kills, p.missions, p.alive});
        return all;
    }
    static std::vector<Counts> unchanged() { return std::vector<Counts>(4, Counts{3, 7, 1}); }
    // Pilot A goes from 3 to 5 kills and from 7 to 8 missions. Pilot B also gets his mission, but
    // no kill, and is dead.
    static std::vector<Counts> afterFinishedMission()
    {
        return {{3, 7, 1}, {5, 8, 1}, {3, 8, 0}, {3, 7, 1}};
    }

    std::unique_ptr<Database> database;
};

TEST_F(CombatReportBookingTest, BooksKillsMissionsAndDeathsOnBothSides)
{
    bool result = false;
    analyseLog(finishedMission(), &result);
    ASSERT_TRUE(result);
    EXPECT_FALSE(report.hasBooked(path("mission[0].txt")));
    // A copy, so it still holds the entries as they were before booking.
    const std::vector<CombatReportEntry> before = report.getEntries();
    EXPECT_TRUE(report.applyToDatabase());
    EXPECT_EQ(counts(), afterFinishedMission());
    EXPECT_TRUE(report.hasBooked(path("mission[0].txt")));
    ASSERT_EQ(report.getEntries().size(), before.size());  // the screen shows what was booked
    EXPECT_EQ(report.getEntries()[0].kills, before[0].kills);
}

TEST_F(CombatReportBookingTest, BooksEachLogOnce)
{
    analyseLog(finishedMission());
    ASSERT_TRUE(report.applyToDatabase());
    ::testing::internal::CaptureStderr();
    // The second attempt has to fail visibly: it returns false, writes a message and leaves the
    // counters alone.
    EXPECT_FALSE(report.applyToDatabase());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("is booked already"), std::string::npos);
    EXPECT_EQ(counts(), afterFinishedMission());

    // Read again from the same file, after the screen cleared the report.
    report.clear();
    // Reading a booked log still succeeds; only booking it is refused. The memory of booked logs
    // therefore has to survive clear().
    bool result = false;
    analyseLog(finishedMission(), &result);
    ASSERT_TRUE(result);
    EXPECT_FALSE(report.applyToDatabase());
    EXPECT_EQ(counts(), afterFinishedMission());

    // Another mission's log is booked.
    analyseLog(finishedMission(), &result, "next[0].txt");
    EXPECT_TRUE(report.applyToDatabase());
    // The same lines under another name count as a new mission, so pilot 1 goes from 7 over 8 to
    // 9.
    EXPECT_EQ(counts()[1].missions, 9);
    EXPECT_TRUE(report.hasBooked(path("next[0].txt")));
}

// A run books log after log: the last ones stay known and are refused, while
// the memory of them stays the same size however many were booked.
TEST_F(CombatReportBookingTest, RemembersTheLastBookedLogsNotEveryOne)
{
    bool result = false;
    for (int n = 0; n < 40; ++n) {
        analyseLog(finishedMission(), &result, "flight" + std::to_string(n) + "[0].txt");
        ASSERT_TRUE(report.applyToDatabase()) << n;
    }
    // Leaves the exact size of the memory open: it must hold at least the last 8 logs, and the
    // first of 40 must be gone.
    for (int n = 32; n < 40; ++n)
        EXPECT_TRUE(report.hasBooked(path("flight" + std::to_string(n) + "[0].txt"))) << n;
    EXPECT_FALSE(report.hasBooked(path("flight0[0].txt")));

    analyseLog(finishedMission(), &result, "flight39[0].txt");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(report.applyToDatabase());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("is booked already"), std::string::npos);
}

TEST_F(CombatReportBookingTest, UnfinishedMissionIsReadAgainLater)
{
    std::vector<std::string> flying = finishedMission();
    // Removes the end of the mission and the landing, as if the simulator were still flying.
    flying.pop_back();
    flying.pop_back();
    // Starts as true so that the false below must come from the analysis.
    bool result = true;
    analyseLog(flying, &result);
    EXPECT_FALSE(result);
    EXPECT_FALSE(report.hasBooked(path("mission[0].txt")));

    // The simulator goes on writing continuation files.
    write("mission[1].txt", "T:900 AType:6 PID:10\r\nT:901 AType:16 BOTID:11\r\n");
    report.clear();
    // Loading starts at file [0] again and has to pick up the new file [1] by itself. Since the
    // unfinished log was never booked, the complete one is accepted.
    ASSERT_TRUE(report.loadLog(path("mission[0].txt")));
    EXPECT_TRUE(report.applyToDatabase());
    EXPECT_EQ(counts(), afterFinishedMission());
}

TEST_F(CombatReportBookingTest, SkipsPilotsOutsideTheCareer)
{
    // Valid indexes are 0 to 3. The call still returns true because Pilot A is booked.
    flights[1].pilot = 4;  // one past the last pilot
    analyseLog(finishedMission());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(report.applyToDatabase());
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(diagnostics.find("Career pilot 4 of Pilot B/5 is not in the career (4 pilots); not booked"),
              std::string::npos)
        << diagnostics;
    // Pilot B stays alive with 7 missions although the log kills him, while Pilot A keeps both
    // kills.
    EXPECT_EQ(counts(), (std::vector<Counts>{{3, 7, 1}, {5, 8, 1}, {3, 7, 1}, {3, 7, 1}}));
}

TEST_F(CombatReportBookingTest, WithoutADatabaseNothingIsBookedOrRemembered)
{
    analyseLog(finishedMission());
    // The log is analysed while the database is still there, so only the booking meets the null
    // pointer. It returns true but must not mark the log, or the booking further down would be
    // refused.
    Database::instance = nullptr;
    EXPECT_TRUE(report.applyToDatabase());
    EXPECT_FALSE(report.hasBooked(path("mission[0].txt")));
    Database::instance = database.get();
    EXPECT_EQ(counts(), unchanged());
    EXPECT_TRUE(report.applyToDatabase());
    EXPECT_EQ(counts(), afterFinishedMission());
}

TEST_F(CombatReportBookingTest, CountsEveryMappedEntry)
{
    // In the second case "Pilot A" and "Pilot A / 2" both lead to pilot 1, who gets a mission for
    // each plane: 7 + 2 = 9.
    struct Case { const char* name; std::vector<std::string> lines; bool result; std::vector<Counts> after; };
    const Case cases[] = {
        {"no mapped entry", {"AType:12 ID:10 TYPE:X COUNTRY:501 NAME:Nobody PID:-1"}, false, unchanged()},
        {"the same pilot twice",
         {"AType:12 ID:10 TYPE:X COUNTRY:501 NAME:Pilot A PID:-1",
          "AType:12 ID:20 TYPE:X COUNTRY:501 NAME:Pilot A / 2 PID:-1"},
         true,
         {{3, 7, 1}, {3, 9, 1}, {3, 7, 1}, {3, 7, 1}}},
    };
    for (const Case& c : cases) {
        // The cases share one database, so each starts from the fixture's values again.
        for (PilotRecord& p : database->pilots) {
            p.kills = 3;
            p.missions = 7;
            p.alive = 1;
        }
        // Each case has its own file name, as a booked path would be refused. Neither log contains
        // a mission end, which shows that applyToDatabase doesn't insist on one.
        analyseLog(c.lines, nullptr, std::string(c.name) + "[0].txt");
        EXPECT_EQ(report.applyToDatabase(), c.result) << c.name;
        EXPECT_EQ(counts(), c.after) << c.name;
    }
}

TEST_F(CombatReportBookingTest, CountersStopAtTheirLimit)
{
    // Two more kills would make 65536, which wraps to 0 in 16 bits. The missions are already at
    // the limit and must stay there.
    database->pilots[1].kills = 65534;
    database->pilots[1].missions = 65535;
    analyseLog(finishedMission());
    report.applyToDatabase();
    EXPECT_EQ(database->pilots[1].kills, 65535);
    EXPECT_EQ(database->pilots[1].missions, 65535);
}

TEST_F(CombatReportBookingTest, ClearEmptiesTheReport)
{
    report.clear();
    EXPECT_TRUE(report.getEntries().empty());
    analyseLog(finishedMission());
    ASSERT_FALSE(report.getEntries().empty());
    report.clear();
    EXPECT_TRUE(report.getEntries().empty());
    EXPECT_TRUE(report.getParsedLines().empty());
    EXPECT_EQ(report.getLog().getLineCount(), 0);
    // A cleared report has nothing to book, so the call returns false and the career is unchanged.
    EXPECT_FALSE(report.applyToDatabase());
    EXPECT_EQ(counts(), unchanged());
}

// Even numbers fly for 501 and odd ones for 102. Every third name has a slash part, as in "Ltn
// Flieger 0 / 7"; the running number keeps the names distinct without it.
std::vector<MissionLogWriter::Plane> largeFlight()
{
    std::vector<MissionLogWriter::Plane> flight;
    for (int i = 0; i < 24; ++i) {
        const bool german = i % 2 == 0;
        flight.push_back({(german ? "Ltn Flieger " : "Lt Pilot ") + std::to_string(i) + (i % 3 == 0 ? " / 7" : ""),
                          german ? 501 : 102, german ? "Albatros D.III" : "Sopwith Camel"});
    }
    return flight;
}

TEST_F(CombatReportBookingTest, LargeGeneratedLogMatchesWhatWasWritten)
{
    const std::vector<MissionLogWriter::Plane> flight = largeFlight();
    flights.clear();
    // Copied rather than referenced, because resize may move the records. The new pilots start
    // with the same 3 kills and 7 missions.
    const PilotRecord model = database->pilots[0];
    database->pilots.resize(flight.size(), model);
    // Plane i becomes career pilot i, registered without its slash part. The checks below rely on
    // this shared index.
    for (std::size_t i = 0; i < flight.size(); ++i)
        addFlight(CombatReport::nameBeforeSlash(flight[i].name).c_str(), flight[i].country, static_cast<int>(i));

    // Outlives the writers, which are gone after each round; at the end it holds the outcomes of
    // seed 77.
    std::vector<MissionLogWriter::Outcome> truths;
    for (std::uint32_t seed : {1u, 77u}) {
        MissionLogWriter writer(flight, seed);
        writer.generate(20000);
        // Brackets in the folder and parentheses in the file name make sure that only the last [0]
        // is taken as the file number.
        const std::string base = path("Games [SSD]/data/missionReport(" + std::to_string(seed) + ")[0].txt");
        // The quotes protect the space and brackets from the shell, and -p lets the second round
        // find the folder already there.
        ASSERT_EQ(std::system(("mkdir -p '" + path("Games [SSD]/data") + "'").c_str()), 0);
        ASSERT_TRUE(writer.writeFiles(base, 150, seed == 1u));
        // More than 100 files take the numbering to three digits, where sorting by name would put
        // [10] before [2].
        ASSERT_GT(writer.fileCount(150), 100);

        ::testing::internal::CaptureStderr();
        // The second round loads over the first without clear(), so loading has to replace the old
        // entries; otherwise the size check below would find 48.
        const bool result = report.loadLog(base);
        const std::string text = withoutLogLines(::testing::internal::GetCapturedStderr());
        EXPECT_TRUE(result) << seed;
        EXPECT_NE(text.find("MATCHING PILOTS: 24\n"), std::string::npos) << seed;
        // One version line per continuation file comes on top of the generated lines.
        EXPECT_EQ(report.getLog().getLineCount(),
                  static_cast<int>(writer.getLines().size()) + writer.fileCount(150) - 1);

        const std::vector<CombatReportEntry>& entries = report.getEntries();
        ASSERT_EQ(entries.size(), flight.size());
        int shotDown = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const MissionLogWriter::Outcome& truth = writer.getOutcomes()[i];
            const CombatReportEntry& e = entries[i];
            EXPECT_EQ(e.objectId, truth.objectId) << i;
            EXPECT_EQ(e.bodyId, truth.crewId) << i;
            EXPECT_EQ(e.shotDownBy, truth.shotDownBy) << i;
            EXPECT_EQ(static_cast<int>(e.kills.size()), truth.kills) << i;
            EXPECT_EQ(e.dead, truth.pilotKilled ? 1 : 0) << i;
            EXPECT_EQ(e.flightState, truth.landed ? 1 : 2) << i;
            EXPECT_EQ(e.careerPilot, static_cast<int>(i)) << i;
            shotDown += e.shotDown;
        }
        // Without a single plane shot down, the comparisons above would prove little.
        EXPECT_GT(shotDown, 0) << seed;
        EXPECT_EQ(entries[0].humanPlayer, 1);
        EXPECT_EQ(entries[0].finishedMission, 1);
        truths = writer.getOutcomes();
    }

    // Booked as written.
    ASSERT_TRUE(report.applyToDatabase());
    // Only the last log loaded is booked, as nothing was applied inside the loop. That is why each
    // pilot has 7 + 1 = 8 missions, not 9.
    for (std::size_t i = 0; i < truths.size(); ++i) {
        EXPECT_EQ(database->pilots[i].kills, 3 + truths[i].kills) << i;
        EXPECT_EQ(database->pilots[i].missions, 8) << i;
        EXPECT_EQ(database->pilots[i].alive, truths[i].pilotKilled ? 0 : 1) << i;
    }
}

TEST_F(CombatReportBookingTest, GeneratedLogOfARunningMissionIsNotFinished)
{
    MissionLogWriter writer(largeFlight(), 5u);
    // The false leaves the mission without its end, so loadLog has to return false.
    writer.generate(3000, false);
    const std::string base = path("running[0].txt");
    ASSERT_TRUE(writer.writeFiles(base, 400));
    flights.clear();
    // With one flight registered, one plane matches, yet all 24 planes still become entries.
    addFlight("Ltn Flieger 0", 501, 0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(report.loadLog(base));
    const std::string text = withoutLogLines(::testing::internal::GetCapturedStderr());
    EXPECT_NE(text.find("MISSION FINISHED: 0\nMATCHING PILOTS: 1\n"), std::string::npos);
    EXPECT_EQ(report.getEntries().size(), 24u);
}

} // namespace
