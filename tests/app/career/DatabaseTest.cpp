/*
 * Checks the career database in three steps: what a new instance holds and reads at construction,
 * which squadrons a given date makes active, and how pilots are swapped between rosters and ranked
 * within one. The active-squadron tests push bare records into an empty database and read the
 * result from the active flags and from the logged summary line. The roster tests start from a
 * small filled career and break single fields. Several tests loop over cases and call SetUp again
 * by hand, so that no case sees what the one before it changed.
 */
#include "career/Database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CareerRecords.h"
#include "WorkingFolderFixture.h"
#include "foundation/Log.h"
#include "support/ProgramOutput.h"

namespace {

using DatabaseTest = WorkingFolderFixture;

// The inner scope matters: both databases must be destroyed before the last check. A later
// database takes over the instance pointer from an earlier one that still lives, and once both are
// gone the pointer is null.
TEST_F(DatabaseTest, StartsEmptyAndRegistersItself)
{
    {
        Database db;
        EXPECT_EQ(Database::instance, &db);
        EXPECT_EQ(db.playerPilot, 0);
        EXPECT_TRUE(db.squadrons.empty() && db.pilots.empty() && db.eventLines.empty() &&
                    db.historicalSquadrons.empty() && db.historicalPilots.empty());
        // The seed differs from start to start, so only its bounds are checked; both ends are
        // allowed.
        EXPECT_GE(db.careerSeed, 0);
        EXPECT_LE(db.careerSeed, 2147438647);
        Database other;
        EXPECT_EQ(Database::instance, &other);
    }
    EXPECT_EQ(Database::instance, nullptr);
}

// Starts of the program, each making its database and at once a New Career,
// with every tick pinned to one value: the tick at that moment is much the
// same in every start, and two starts whose ticks met were born as one
// career, whatever service and date each chose.
TEST(DatabaseStarts, NewCareersOfManyStartsAreNeverBornAlike)
{
    const std::string data = std::string(ZEL_SOURCE_DIR) + "/data";
    const int starts = 40;
    std::map<std::string, int> startOf;
    for (int start = 0; start < starts; ++start) {
        // The three remainders repeat together after 12 starts: starts 0, 12, 24 and 36 all choose
        // 0, 1916 and 1. The same choice therefore comes up several times, and only the birth
        // itself can tell those careers apart.
        const std::vector<std::string> choice = {std::to_string(start % 3), std::to_string(1916 + start % 2),
                                                 std::to_string(1 + start % 12)};
        const testsupport::ProgramOutput run = testsupport::runProgram(NEW_CAREER_BIRTH, choice, data);
        ASSERT_TRUE(run.endedWithZero()) << "start " << start << " ended with status " << run.status;
        // Only the first word of the output is the birth; a run that prints nothing fails here
        // instead of entering an empty key.
        std::istringstream words(run.output);
        std::string birth;
        ASSERT_TRUE(words >> birth) << "start " << start << " told no birth: " << run.output;
        // On a known key emplace changes nothing and returns the entry already there, so a clash
        // can name the earlier start it collides with.
        const auto earlier = startOf.emplace(birth, start);
        EXPECT_TRUE(earlier.second) << "start " << start << " was born as start " << earlier.first->second
                                    << ": " << birth;
    }
}

TEST_F(DatabaseTest, ReadsTheNameListsInFieldOrder)
{
    const char* const files[8] = {"France_1st", "England_1st", "Germany_1st", "USA_1st",
                                  "France_2nd", "England_2nd", "Germany_2nd", "USA_2nd"};
    // Each file holds its own name as its first line, so the text found at index i shows which
    // file was read into that list. Two lines ended by CR LF must count as two, not four.
    for (const char* file : files)
        write(std::string("Data/Names/") + file + ".txt", std::string(file) + "\r\nSecond\r\n");
    // The last file is taken away again, so index 7 stands for a list that could not be read, and
    // the loop below stops at 7.
    std::remove((folder + "/Data/Names/USA_2nd.txt").c_str());
    {
        // Made only after the files are in place, because the lists are read during construction;
        // no later call loads them.
        Database db;
        for (int i = 0; i < 7; ++i) {
            ASSERT_EQ(db.nameLists[i].getLineCount(), 2) << files[i];
            EXPECT_EQ(db.nameLists[i].getLine(0).getText(), files[i]);
        }
        EXPECT_EQ(db.nameLists[7].getLineCount(), 0) << "a missing list stays empty";
    }
}

// ---- active squadrons ------------------------------------------------------

class ActiveSquadronsTest : public ::testing::Test {
protected:
    // Also called directly by the quota test, to begin each case with an empty database.
    void SetUp() override { db.reset(new Database()); }

    // Adds one squadron whose other fields are zero, so it starts inactive. A historicalSquadron
    // of -1 marks a generated squadron; 0 marks a historical one, although no historical record is
    // added for it.
    int add(int country, const std::string& startDate = "", bool historical = false)
    {
        SquadronRecord squadron{};
        squadron.country = static_cast<std::uint16_t>(country);
        squadron.historicalSquadron = historical ? 0 : -1;
        setField(squadron.startDate, startDate);
        db->squadrons.push_back(squadron);
        return static_cast<int>(db->squadrons.size()) - 1;
    }

    // Runs the update, so it changes the active flags as well as returning the log. The tag is
    // raised to level 5 for the call, so that the summary line reaches the captured stderr, and is
    // set to 3 afterwards.
    std::string logOf(int year, int month, int day)
    {
        zel::Log::setTagMaxLevel("Database", 5);
        ::testing::internal::CaptureStderr();
        db->updateActiveSquadrons(year, month, day);
        const std::string out = ::testing::internal::GetCapturedStderr();
        zel::Log::setTagMaxLevel("Database", 3);
        return out;
    }

    std::unique_ptr<Database> db;
};

TEST_F(ActiveSquadronsTest, NoSquadronsCountsNothing)
{
    // The month is logged without a leading zero, as 1916-6, unlike the padded dates the squadrons
    // carry.
    const std::string out = logOf(1916, 6, 1);
    EXPECT_NE(out.find("[Database] 1916-6 Active squadrons: English=0 French=0 American=0 German=0\n"),
              std::string::npos)
        << out;
}

TEST_F(ActiveSquadronsTest, StartDatesCompareAsText)
{
    // The day becomes the text 19160314 and a start date counts when it does not sort after it.
    // "1916" is a prefix and sorts before, so it is active; "191603141" is longer and sorts after.
    // An empty date would sort first, yet it never starts a squadron.
    struct Case {
        const char* start;
        bool active;
    };
    const Case cases[] = {
        {"19160314", true},  {"19160315", false}, {"19151231", true}, {"1916", true},
        {"191603141", false}, {"", false},        {"19170101", false},
    };
    // Country 103 gets no squadrons by quota, so here the start date alone decides.
    for (const Case& c : cases)
        add(103, c.start, true);
    db->updateActiveSquadrons(1916, 3, 14);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(db->squadrons[i].active, cases[i].active ? 1 : 0) << cases[i].start;

    // Once active, always active.
    db->updateActiveSquadrons(1915, 1, 1);
    // Squadron 0 starts on 14 March 1916, later than the date just passed, and still keeps its
    // flag.
    EXPECT_EQ(db->squadrons[0].active, 1);
}

TEST_F(ActiveSquadronsTest, GeneratedSquadronsFillMonthlyQuotas)
{
    struct Case {
        int year;
        int month;
        int entente;
        int german;
    };
    // The German quota is twice that of each Entente country: 20 and 40, 30 and 60, 78 and 156.
    const Case cases[] = {{1915, 12, 20, 40}, {1916, 6, 30, 60}, {1918, 11, 78, 156}};
    for (const Case& c : cases) {
        SetUp();
        // With 200 squadrons a country, more than the largest quota of 156, the quota sets the
        // limit and not the supply. The fixed order of adding puts the French ones at indices 0,
        // 4, 8 and so on.
        for (int i = 0; i < 200; ++i) {
            add(101);
            add(102);
            add(501);
            add(103);
        }
        const std::string out = logOf(c.year, c.month, 1);
        int french = 0;
        int british = 0;
        int german = 0;
        for (const SquadronRecord& s : db->squadrons) {
            if (s.active == 0)
                continue;
            french += s.country == 101;
            british += s.country == 102;
            german += s.country == 501;
            EXPECT_NE(s.country, 103) << "American squadrons come only by their start date";
        }
        EXPECT_EQ(french, c.entente);
        EXPECT_EQ(british, c.entente);
        EXPECT_EQ(german, c.german);
        // The first ones in index order.
        EXPECT_EQ(db->squadrons[0].active, 1);
        // With a quota of 20 the twentieth French squadron is at index 76 and must be active; the
        // next one, at 80, must not be.
        EXPECT_EQ(db->squadrons[4 * (c.entente - 1)].active, 1);
        EXPECT_EQ(db->squadrons[4 * c.entente].active, 0);
        const std::string line = std::to_string(c.year) + "-" + std::to_string(c.month) +
                                 " Active squadrons: English=" + std::to_string(c.entente) +
                                 " French=" + std::to_string(c.entente) + " American=0 German=" +
                                 std::to_string(c.german);
        EXPECT_NE(out.find(line), std::string::npos) << out;
    }
}

// Active generated squadrons are counted once in the first pass and again in
// the second while the quota allows; historical ones only in the first.
TEST_F(ActiveSquadronsTest, SecondCallCountsActiveGeneratedSquadronsAgain)
{
    // The historical squadron uses up one place of the French quota, so 19 of the 30 generated
    // ones fill the remaining places.
    add(101, "19150101", true);
    for (int i = 0; i < 30; ++i)
        add(101);
    db->updateActiveSquadrons(1915, 12, 1);  // quota 20: historical + 19 generated
    int active = 0;
    for (const SquadronRecord& s : db->squadrons)
        active += s.active;
    EXPECT_EQ(active, 20);

    // Now the first pass finds 20, so no generated squadron is added.
    const std::string out = logOf(1915, 12, 1);
    // The space after the number keeps a longer one, such as 200, from matching.
    EXPECT_NE(out.find("French=20 "), std::string::npos) << out;
    active = 0;
    for (const SquadronRecord& s : db->squadrons)
        active += s.active;
    EXPECT_EQ(active, 20);
}

// Pilots 0-2 in squadron 0, 3-5 in squadron 1, roster slots 0-2.
class SquadronsOfThree : public ::testing::Test {
protected:
    // Three squadrons of three pilots each: valid squadrons are 0 to 2 and valid pilots 0 to 8.
    void SetUp() override { fillCareer(db, 3, 3, 0, 0, 0, 11); }
    Database db;
};

TEST_F(SquadronsOfThree, SwapPilotsExchangesSquadronsAndSlots)
{
    // A count unlike the other squadron's 3 would show if the swap exchanged or recomputed the
    // counts. Pilots 1 and 4 both sit in slot 1 of their rosters.
    db.squadrons[1].rosterCount = 7;
    EXPECT_TRUE(db.swapPilots(1, 4));
    EXPECT_EQ(db.pilots[1].squadron, 1);
    EXPECT_EQ(db.pilots[4].squadron, 0);
    EXPECT_EQ(db.squadrons[0].roster[1], 4);
    EXPECT_EQ(db.squadrons[1].roster[1], 1);
    EXPECT_EQ(db.squadrons[0].rosterCount, 3);
    EXPECT_EQ(db.squadrons[1].rosterCount, 7);
}

TEST_F(SquadronsOfThree, SwapPilotsRefusesWithoutChangingAnything)
{
    struct Case { const char* what; std::function<void(Database&)> prepare; int a, b; };
    const Case cases[] = {
        {"same squadron", [](Database&) {}, 0, 2},
        {"negative index", [](Database&) {}, -1, 4},
        {"index past the pilots", [](Database&) {}, 0, 9},
        {"first roster lacks its pilot", [](Database& d) { d.squadrons[0].roster[0] = -1; }, 0, 4},
        {"second roster lacks its pilot", [](Database& d) { d.squadrons[1].roster[2] = -1; }, 0, 5},
        {"pilot's squadron out of range", [](Database& d) { d.pilots[3].squadron = 17; }, 0, 3},
        {"pilot's squadron negative", [](Database& d) { d.pilots[3].squadron = -1; }, 0, 3},
    };
    for (const Case& c : cases) {
        SetUp();
        c.prepare(db);
        // Taken after the case has broken its field, so the comparison shows only what the refused
        // swap itself would have changed.
        const std::string before = careerOf(db);
        EXPECT_FALSE(db.swapPilots(c.a, c.b)) << c.what;
        EXPECT_EQ(careerOf(db), before) << c.what;
    }
}

TEST_F(SquadronsOfThree, SortedRoster)
{
    auto setPilot = [this](int index, int alive, int kills, int missions, int skill) {
        db.pilots[index].alive = alive;
        db.pilots[index].kills = kills;
        db.pilots[index].missions = missions;
        db.pilots[index].skill = skill;
    };
    // Squadron 0 with pilots in slots 0, 5 and 31 only.
    for (int& slot : db.squadrons[0].roster)
        slot = -1;
    // The roster count is still 3, so pilots in slots 5 and 31 are found only if the slots are
    // searched beyond that count and across the gaps.
    db.squadrons[0].roster[0] = 0;
    db.squadrons[0].roster[5] = 1;
    db.squadrons[0].roster[31] = 2;
    // The four numbers are alive, kills, missions and skill, in the order setPilot takes them.
    // Living pilots come before dead ones, and within each group the higher value leads. In the
    // first case pilot 2 with one kill precedes pilot 1 with none, and dead pilot 0 is last
    // despite his 50.
    struct Case { const char* what; int p0[4], p1[4], p2[4]; std::vector<int> order; };
    const Case cases[] = {
        {"dead last whatever the kills", {0, 50, 9, 9}, {1, 0, 0, 0}, {1, 1, 0, 0}, {2, 1, 0}},
        {"equal kills: missions", {1, 3, 5, 0}, {1, 3, 9, 0}, {1, 2, 99, 9}, {1, 0, 2}},
        {"equal missions: skill", {1, 3, 5, 2}, {1, 3, 5, 7}, {1, 3, 5, 4}, {1, 2, 0}},
        {"full ties keep slot order", {1, 3, 5, 2}, {1, 3, 5, 2}, {1, 3, 5, 2}, {0, 1, 2}},
        {"all dead", {0, 1, 0, 0}, {0, 2, 0, 0}, {0, 3, 0, 0}, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        setPilot(0, c.p0[0], c.p0[1], c.p0[2], c.p0[3]);
        setPilot(1, c.p1[0], c.p1[1], c.p1[2], c.p1[3]);
        setPilot(2, c.p2[0], c.p2[1], c.p2[2], c.p2[3]);
        EXPECT_EQ(db.getSortedRoster(0), c.order) << c.what;
    }
}

TEST_F(SquadronsOfThree, SortedRosterOfBadSquadronsOrSlots)
{
    EXPECT_TRUE(db.getSortedRoster(-1).empty());
    EXPECT_TRUE(db.getSortedRoster(3).empty());
    db.squadrons[2].roster[1] = 9000;  // not a pilot: skipped, never read
    db.squadrons[2].roster[2] = -5;
    // Squadron 2 holds pilots 6, 7 and 8; with slots 1 and 2 spoiled, only pilot 6 is left.
    EXPECT_EQ(db.getSortedRoster(2), std::vector<int>{6});
    for (int& slot : db.squadrons[1].roster)
        slot = -1;
    EXPECT_TRUE(db.getSortedRoster(1).empty());
}

} // namespace
