/*
 * Checks the making of new careers and the running of the war up to a date. The tests write name
 * lists and historical squadron files into a working folder, seed the generators, let War fill the
 * database, and then read its records and the captured log. Files and seeds must be in place
 * before the career is made, because the making reads and uses them up. WarUntilTest starts from
 * such a finished career and moves it forward. Generators, preferences and the current mission
 * generator are static, so what a test leaves in them reaches the next.
 */
#include "career/War.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "WorkingFolderFixture.h"
#include "career/Aircraft.h"
#include "career/MissionGenerator.h"
#include "career/MissionSimulator.h"
#include "career/Database.h"
#include "career/SquadronSimulator.h"
#include "platform/Preferences.h"

namespace {

// A switched-off map would force the player's squadron onto the other one and so change the bound
// of its town draw, which the mirrored draws here do not expect.
void allMapsOn()
{
    const bool suspended = zel::Preferences::isSaveSuspended();
    zel::Preferences::setSaveSuspended(true);
    zel::Preferences::set("mapWestern", "1");
    zel::Preferences::set("mapChannel", "1");
    zel::Preferences::setSaveSuspended(suspended);
}

// ---- new careers -----------------------------------------------------------

class NewCareerTest : public WorkingFolderFixture {
protected:
    void SetUp() override
    {
        WorkingFolderFixture::SetUp();
        writeNameLists();
        allMapsOn();
        Aircraft::initNameTable();
        db.reset(new Database());
        seed(1);
    }

    void TearDown() override
    {
        db.reset();
        WorkingFolderFixture::TearDown();
    }

    // One number fixes three generators with neighbouring seeds: seed(10) gives 10, 11 and 12. A
    // MissionGenerator has a generator of its own that this does not reach.
    void seed(unsigned value)
    {
        db->random = zel::Random(value);
        Aircraft::random = zel::Random(value + 1);
        SquadronSimulator::random = zel::Random(value + 2);
    }

    // Hands back the captured log. The start date that War::newCareer returns is dropped, so a
    // test that needs it calls War directly.
    std::string newCareer(int service, int startYear = 1915, int startMonth = 12)
    {
        ::testing::internal::CaptureStderr();
        War::newCareer(*db, service, startYear, startMonth, 1);
        return ::testing::internal::GetCapturedStderr();
    }

    // The file name becomes the squadron's id, and its number divided by 1000 the country: 101003
    // belongs to 101.
    void squadronFile(const std::string& id, const std::string& lines)
    {
        write("Data/Historical/Squadrons/" + id + ".txt", lines);
    }

    std::unique_ptr<Database> db;
};

TEST_F(NewCareerTest, GeneratedCareerForEachService)
{
    // Indexed by service: 0 leads to 101, 1 to 102 and 2 to 501. Note that the generated squadrons
    // use the same order.
    const int countries[3] = {101, 102, 501};
    for (int service = 0; service < 3; ++service) {
        seed(10 + static_cast<unsigned>(service));
        const std::string out = newCareer(service);
        EXPECT_EQ(db->year, 1915);
        EXPECT_EQ(db->month, 12);
        EXPECT_EQ(db->day, 1);
        ASSERT_EQ(db->squadrons.size(), 400u);
        ASSERT_EQ(db->pilots.size(), 4800u);
        int byCountry[3] = {0, 0, 0};
        for (std::size_t s = 0; s < db->squadrons.size(); ++s) {
            const SquadronRecord& squadron = db->squadrons[s];
            // Without history the index alone decides, by its remainder after division by three.
            const int expected = s % 3 == 0 ? 101 : (s % 3 == 1 ? 102 : 501);
            ASSERT_EQ(squadron.country, expected) << s;
            byCountry[s % 3]++;
            EXPECT_EQ(squadron.historicalSquadron, -1);
            EXPECT_EQ(squadron.rosterCount, 12);
            EXPECT_STREQ(squadron.idText, "");
            EXPECT_STREQ(squadron.startDate, "");
            EXPECT_NE(squadron.baseTown[0], '\0');
            for (int slot = 0; slot < 32; ++slot) {
                const std::int32_t pilot = squadron.roster[slot];
                if (slot >= 12) {
                    EXPECT_EQ(pilot, -1);
                    continue;
                }
                // Pilots are appended squadron by squadron, twelve at a time, so slot 3 of
                // squadron 5 is pilot 63.
                ASSERT_EQ(pilot, static_cast<std::int32_t>(12 * s + slot));
                const PilotRecord& record = db->pilots[static_cast<std::size_t>(pilot)];
                EXPECT_EQ(record.squadron, static_cast<std::int32_t>(s));
                EXPECT_EQ(record.country, expected);
                EXPECT_EQ(record.alive, 1);
                EXPECT_EQ(record.kills, 0);
                EXPECT_LE(record.skill, 10);
                EXPECT_LE(record.missions, 75);
                EXPECT_EQ(record.historicalPilot, -1);
                EXPECT_EQ(record.fromHistory, 0);
            }
        }
        // 400 is three times 133 with one left over, and the extra squadron falls to the first
        // country.
        EXPECT_EQ(byCountry[0], 134);
        EXPECT_EQ(byCountry[1], 133);
        EXPECT_EQ(byCountry[2], 133);

        const PilotRecord& player = db->pilots[static_cast<std::size_t>(db->playerPilot)];
        EXPECT_EQ(player.country, countries[service]);
        // The player always takes slot 0 of the squadron, the first pilot on its roster.
        EXPECT_EQ(db->squadrons[static_cast<std::size_t>(player.squadron)].roster[0], db->playerPilot);
        EXPECT_EQ(db->invitingSquadron, -2);
        EXPECT_EQ(db->lastInvitingSquadron, -2);
        // The career opens in December 1915, and the first invitation falls in one of the four
        // months after it.
        EXPECT_EQ(db->nextInvitationYear, 1916);
        EXPECT_GE(db->nextInvitationMonth, 1);
        EXPECT_LE(db->nextInvitationMonth, 4);
        EXPECT_NE(out.find("Selected aircraft: "), std::string::npos);
        // Without historical squadrons no name can ever be found: past 2500 tries only the country counts.
        const std::size_t counter = out.find("Counter: ");
        ASSERT_NE(counter, std::string::npos);
        // The label is nine characters long, so the number starts at counter + 9.
        EXPECT_GE(std::stoi(out.substr(counter + 9)), 2500);
    }
}

// The draws of one squadron: per pilot family name, first name, skill bound,
// skill and four mission draws (none for the pilot that takes the player's
// index), then the map and the town.
TEST_F(NewCareerTest, SquadronDrawsInOrder)
{
    // Set before the squadron is added, so that its third pilot takes the player's index and the
    // branch without mission draws is covered.
    db->playerPilot = 2;
    db->random = zel::Random(55);
    zel::Random mirror(55);
    const int s = War::addSquadron(*db, 102);
    ASSERT_EQ(s, 0);
    for (int i = 0; i < 12; ++i) {
        // The family name is drawn first although it stands last in the finished name. The bounds
        // match lists of two family names and three first names.
        const int family = mirror.getInt(0, 1);
        const int first = mirror.getInt(0, 2);
        // The inner draw sets the bound for the outer one, so it uses up its value first.
        const int skill = mirror.getInt(0, mirror.getInt(2, 10));
        int missions = 0;
        // Read from the inside out: each draw is the upper bound of the next, for example 40, then
        // 25, then 10, then 3 missions. The nesting favours low counts. For the pilot at index 2
        // nothing is drawn and the count stays 0.
        if (i != 2)
            missions = mirror.getInt(0, mirror.getInt(0, mirror.getInt(0, mirror.getInt(5, 75))));
        const PilotRecord& pilot = db->pilots[static_cast<std::size_t>(i)];
        EXPECT_EQ(std::string(pilot.name),
                  "EnglandFirst" + std::to_string(first) + " EnglandLast" + std::to_string(family));
        EXPECT_EQ(pilot.skill, skill) << i;
        EXPECT_EQ(pilot.missions, missions) << i;
    }
    // The inner call is the map draw and runs first. Country 102 is on the Entente side, with
    // three towns on the Channel and five in the west.
    mirror.getInt(0, mirror.getInt(0, 4) == 0 ? 2 : 4);
    EXPECT_EQ(db->random.next(), mirror.next());
}

TEST_F(NewCareerTest, HistoricalSquadronsComeFirstWithTheirStartDates)
{
    // The earliest date stands second and must still win: 19160320 before 19160501. The third
    // value is too short to be a date.
    squadronFile("101003", "date=19160501 aircraft=nieuport11\r\ndate=19160320 aircraft=nieuport17\r\n"
                           "date=191\r\n");
    squadronFile("501011", "DATE=19170101 aircraft=albatrosd3\r\n");
    // Has no date at all, so its start date must come out empty. The file above writes its key in
    // capitals, which must be read all the same.
    squadronFile("102056", "aircraft=se5a\r\n");
    // Raises the log level for this tag so that the lines on the earliest date, searched for
    // below, get written.
    zel::Log::setTagMaxLevel("Database", 5);
    const std::string out = newCareer(0);
    ASSERT_EQ(db->squadrons.size(), 400u);
    // Historical squadrons in the order the data is read, then generated ones by count.
    const char* ids[3] = {"101003", "102056", "501011"};
    const int countries[3] = {101, 102, 501};
    const char* starts[3] = {"19160320", "", "19170101"};
    for (int h = 0; h < 3; ++h) {
        const SquadronRecord& s = db->squadrons[static_cast<std::size_t>(h)];
        EXPECT_STREQ(s.idText, ids[h]);
        EXPECT_EQ(s.country, countries[h]);
        EXPECT_EQ(s.historicalSquadron, h);
        EXPECT_STREQ(s.startDate, starts[h]) << ids[h];
        EXPECT_NE(out.find(std::string("Earliest date for squadron ") + ids[h] + " is: " + starts[h] + "\n"),
                  std::string::npos);
    }
    // A short value is no start date but still the last one compared.
    EXPECT_STREQ(db->historicalSquadrons[0].scratchDate, "191");
    EXPECT_EQ(db->squadrons[3].country, 101);  // 3 mod 3
    EXPECT_EQ(db->squadrons[4].country, 102);
    EXPECT_EQ(db->squadrons[5].country, 501);
    // Pilot 12 is the first of squadron 1, which is 102056, so the name must come from the English
    // lists.
    const std::string english = db->pilots[12].name;
    EXPECT_EQ(english.rfind("EnglandFirst", 0), 0u) << english;
    EXPECT_EQ(db->squadrons[1].active, 0);
    EXPECT_EQ(db->squadrons[0].active, 0);  // starts in 1916
}

TEST_F(NewCareerTest, OtherNationsTakeTheirListsAndSide)
{
    squadronFile("103094", "date=19180301 aircraft=spad13\r\n");
    squadronFile("999001", "date=19180301\r\n");
    // This id holds no number, which leads to country 0.
    squadronFile("x", "date=19180301\r\n");
    const std::string out = newCareer(2);
    const SquadronRecord& american = db->squadrons[0];
    EXPECT_EQ(american.country, 103);
    EXPECT_EQ(std::string(db->pilots[0].name).rfind("USAFirst", 0), 0u);
    // Holds the towns of both maps, because the map is drawn and either may come up.
    const std::set<std::string> ententeTowns = {"Arras", "Amiens", "Reims", "Verdun", "Toul",
                                                "Dunkerque", "Ypres", "St. Omer"};
    EXPECT_EQ(ententeTowns.count(american.baseTown), 1u) << american.baseTown;

    // 999 is above 499: German lists, German side; the line is written per pilot.
    const SquadronRecord& unknown = db->squadrons[1];
    EXPECT_EQ(unknown.country, 999);
    EXPECT_EQ(std::string(db->pilots[12].name).rfind("GermanyFirst", 0), 0u);
    EXPECT_EQ(ententeTowns.count(unknown.baseTown), 0u) << unknown.baseTown;
    std::size_t lines = 0;
    // Searching on from one character behind each hit finds every further line and ends at npos.
    for (std::size_t at = out.find("UNKNOWN NATION: 999\n"); at != std::string::npos;
         at = out.find("UNKNOWN NATION: 999\n", at + 1))
        ++lines;
    // One line for each of the twelve pilots of squadron 1.
    EXPECT_EQ(lines, 12u);
    // An id without a number is country 0: English lists, Entente side.
    EXPECT_EQ(db->squadrons[2].country, 0);
    EXPECT_NE(out.find("UNKNOWN NATION: 0\n"), std::string::npos);
    EXPECT_EQ(std::string(db->pilots[24].name).rfind("EnglandFirst", 0), 0u);
}

// With historical squadrons that have proper names and name the drawn types,
// the player lands in one of them.
TEST_F(NewCareerTest, PlayerPrefersNamedSquadronsThatFlyTheType)
{
    // Lists six types in each file, so that whichever type is drawn for a French player, the
    // squadrons fly it and only the name tells them apart.
    std::string allFrench;
    for (const char* type : {"nieuport11", "nieuport17", "spad7early", "spad7", "spad13", "nieuport28"})
        allFrench += std::string("date=19150601 aircraft=") + type + "\r\n";
    for (const char* id : {"101003", "101012", "101500"})
        squadronFile(id, allFrench);
    for (unsigned value = 1; value <= 5; ++value) {
        seed(value);
        const std::string out = newCareer(0);
        const int squadron = db->pilots[static_cast<std::size_t>(db->playerPilot)].squadron;
        // Index 2 is 101500, which has no proper name and must be passed over while two named
        // squadrons fit.
        EXPECT_TRUE(squadron == 0 || squadron == 1) << value;  // not "(101500)"
        const std::size_t counter = out.find("Counter: ");
        ASSERT_NE(counter, std::string::npos);
        // The choice must fall well before the 2500 tries after which only the country counts;
        // otherwise a match would prove nothing about name and type.
        EXPECT_LT(std::stoi(out.substr(counter + 9)), 1250);
    }
}

// The player's squadron is one that serves on the chosen start and flies a
// type of that day: not a Jasta before the Jastas, nor a Fokker flight of a
// reconnaissance unit after it went.
TEST_F(NewCareerTest, PlayerSquadronServesOnTheStartDate)
{
    // The service periods are laid out so that just one of the three units serves in each month
    // tested: this one ends in August 1916, the next runs from then to March 1917, and the last
    // starts in June 1918.
    squadronFile("501262", "date=19150701 until=19160831 action=skin aircraft=fokkere3 skin=\r\n");
    squadronFile("501004", "date=19160825 until=19170131 action=skin aircraft=halberstadtd2 skin=\r\n"
                           "date=19161001 until=19170331 action=skin aircraft=albatrosd2 skin=\r\n");
    squadronFile("501001", "date=19180601 until=19181111 action=skin aircraft=fokkerd8 skin=\r\n"
                           "date=19180701 until=19181111 action=skin aircraft=fokkerd7f skin=\r\n"
                           "date=19180701 until=19181111 action=skin aircraft=pfalzd12 skin=\r\n");
    struct Case {
        int year;
        int month;
        const char* unit;
    };
    const Case cases[] = {{1915, 12, "501262"}, {1916, 11, "501004"}, {1918, 10, "501001"}};
    for (const Case& c : cases) {
        for (unsigned value = 1; value <= 4; ++value) {
            SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + " seed " + std::to_string(value));
            // Several seeds are tried because a single one could land in the right unit by chance.
            seed(value);
            newCareer(2, c.year, c.month);
            const PilotRecord& player = db->pilots[static_cast<std::size_t>(db->playerPilot)];
            EXPECT_STREQ(db->squadrons[static_cast<std::size_t>(player.squadron)].idText, c.unit);
            // The career itself still begins on the first day.
            EXPECT_EQ(db->year * 10000 + db->month * 100 + db->day, 19151201);
        }
    }
}

// Where the history has squadrons with a name flying a type of the game, the
// player joins only such a one; when none does in the month chosen, the
// career begins on the first day one does. A history without any leaves the
// choice to the old rules.
TEST_F(NewCareerTest, PlayerJoinsANamedSquadronFlyingAKnownTypeFromItsFirstDay)
{
    // The two usable squadrons start on 7 February and 28 May 1916, and both have left by the end
    // of June 1917. The cases below are built around these dates.
    squadronFile("102024", "date=19160207 until=19170630 action=skin aircraft=dh2 skin=\r\n");
    squadronFile("102032", "date=19160528 until=19170531 action=skin aircraft=dh2 skin=\r\n");
    // Serving from 1915, but without a name, and with a type the game lacks.
    squadronFile("102300", "date=19150101 until=19181111 action=skin aircraft=dh2 skin=\r\n");
    squadronFile("102011", "date=19150101 until=19181111 action=skin aircraft=fe2b skin=\r\n");
    struct Case {
        int year;
        int month;
        const char* begins;
        std::set<std::string> units;  // empty: any of the service
    };
    // In December 1915 nobody serves yet, so the start moves to 7 February. February 1916 gives
    // the same day, since its 1st is still too early. In June both serve and the 1st stands. By
    // September 1917 both are gone with none to follow, so the date is kept and any unit of the
    // service will do.
    const Case cases[] = {
        {1915, 12, "19160207", {"102024"}},
        {1916, 2, "19160207", {"102024"}},
        {1916, 6, "19160601", {"102024", "102032"}},
        {1917, 9, "19170901", {}},
    };
    for (const Case& c : cases) {
        for (unsigned value = 1; value <= 3; ++value) {
            SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + " seed " + std::to_string(value));
            seed(value);
            ::testing::internal::CaptureStderr();
            // Called directly, not through the helper, because the returned start date is what is
            // checked.
            const zel::String begins = War::newCareer(*db, 1, c.year, c.month, 1);
            ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(begins.getText(), c.begins);
            const PilotRecord& player = db->pilots[static_cast<std::size_t>(db->playerPilot)];
            EXPECT_EQ(player.country, 102);
            const std::string unit = db->squadrons[static_cast<std::size_t>(player.squadron)].idText;
            // An empty set means the old rules chose, and then only the country above is certain.
            if (!c.units.empty()) {
                EXPECT_EQ(c.units.count(unit), 1u) << unit;
            }
            // The later start is only returned. The database itself must still stand on 1 December
            // 1915.
            EXPECT_EQ(db->year * 10000 + db->month * 100 + db->day, 19151201) << "the war runs on confirmation";
        }
    }
}

TEST_F(NewCareerTest, SameSeedsSameCareer)
{
    squadronFile("501011", "date=19160101 aircraft=albatrosd3\r\n");
    seed(77);
    newCareer(2);
    // These are copies, since the second career overwrites the vectors in the database.
    const std::vector<SquadronRecord> squadrons = db->squadrons;
    const std::vector<PilotRecord> pilots = db->pilots;
    const int player = db->playerPilot;
    seed(77);
    // The pilot at this index draws no missions, so the player left over from the first career
    // would shift the draws of the second.
    db->playerPilot = 0;
    newCareer(2);
    ASSERT_EQ(db->squadrons.size(), squadrons.size());
    ASSERT_EQ(db->pilots.size(), pilots.size());
    // Compares whole records byte by byte, so stray bytes behind a short name would count as a
    // difference too.
    EXPECT_EQ(std::memcmp(db->squadrons.data(), squadrons.data(), squadrons.size() * sizeof(SquadronRecord)), 0);
    EXPECT_EQ(std::memcmp(db->pilots.data(), pilots.data(), pilots.size() * sizeof(PilotRecord)), 0);
    EXPECT_EQ(db->playerPilot, player);
}

TEST_F(NewCareerTest, UnknownServiceKeepsTheCareer)
{
    newCareer(1);
    const std::vector<SquadronRecord> squadrons = db->squadrons;
    const std::vector<PilotRecord> pilots = db->pilots;
    const int player = db->playerPilot;
    // A year no new career starts with, so a reset to 1915 would be noticed.
    db->year = 1917;
    // Services run from 0 to 2, so 3 is the first one outside.
    for (int service : {-1, 3, 1000}) {
        db->random = zel::Random(4);
        newCareer(service);
        EXPECT_EQ(db->year, 1917) << service;
        EXPECT_EQ(db->playerPilot, player);
        ASSERT_EQ(db->squadrons.size(), squadrons.size());
        ASSERT_EQ(db->pilots.size(), pilots.size());
        EXPECT_EQ(std::memcmp(db->pilots.data(), pilots.data(), pilots.size() * sizeof(PilotRecord)), 0);
        // The generator must not have moved: an unknown service is turned away before anything is
        // drawn.
        zel::Random untouched(4);
        EXPECT_EQ(db->random.next(), untouched.next());
    }
}

// 400 historical French squadrons leave no room for a generated German one:
// a German career gets a squadron added instead of drawing for ever.
TEST_F(NewCareerTest, ServiceWithoutSquadronsGetsOne)
{
    // Writes the ids 101001 to 101400. Six digits and the terminator fit the eight bytes of the
    // buffer. These squadrons take up all 400 places, so none is left for a generated one.
    for (int i = 1; i <= 400; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "101%03d", i);
        squadronFile(id, "date=19150101 aircraft=nieuport11\r\n");
    }
    const std::string out = newCareer(2);
    ASSERT_EQ(db->squadrons.size(), 401u);
    EXPECT_EQ(db->squadrons[400].country, 501);
    // The added squadron stands behind the 400 others, and the player is its first pilot.
    EXPECT_EQ(db->pilots[static_cast<std::size_t>(db->playerPilot)].squadron, 400);
    EXPECT_EQ(db->squadrons[400].roster[0], db->playerPilot);
}

// ---- the war until a date --------------------------------------------------

class WarUntilTest : public NewCareerTest {
protected:
    void SetUp() override
    {
        NewCareerTest::SetUp();
        // Seeding has to come before the career is made, so that each test starts from the same
        // French career on 1 December 1915.
        seed(8);
        newCareer(0);
    }

    // Includes the missions pilots are created with, so a single total says little; tests compare
    // the totals before and after a run.
    long missionsFlown() const
    {
        long total = 0;
        for (const PilotRecord& pilot : db->pilots)
            total += pilot.missions;
        return total;
    }

    std::string runUntil(int year, int month, int day, bool onTheDay = false)
    {
        ::testing::internal::CaptureStderr();
        War::simulateWarUntil(*db, year, month, day, onTheDay);
        return ::testing::internal::GetCapturedStderr();
    }
};

// Run on the day, the last step ends on the target, not past it.
TEST_F(WarUntilTest, TargetReachedOrJustPassed)
{
    struct Case {
        int year;
        int month;
        int day;
        bool onTheDay;
    };
    // The cases continue one another, since the date is not set back between them. Each target
    // lies far enough behind the last that an overshoot cannot pass it: a run to 1 January 1917
    // ends before 3 February.
    const Case cases[] = {{1916, 3, 1, false}, {1916, 5, 17, true}, {1917, 1, 1, false}, {1917, 2, 3, true}};
    for (const Case& c : cases) {
        const std::string out = runUntil(c.year, c.month, c.day, c.onTheDay);
        EXPECT_NE(out.find("SIMULATED MISSIONS\n"), std::string::npos);
        // Dates written as one number, year first, compare in calendar order: 1916-05-17 becomes
        // 19160517.
        const long reached = db->year * 10000L + db->month * 100L + db->day;
        const long target = c.year * 10000L + c.month * 100L + c.day;
        if (c.onTheDay) {
            EXPECT_EQ(reached, target);
        } else {
            // Both targets run this way are the first of a month, so an overshoot of under 28 days
            // stays within that month and the difference is a plain number of days.
            EXPECT_GE(reached, target);
            // One step of at most 28 days past the day before.
            EXPECT_LT(reached - target, 100) << reached;
        }
        // No generator existed before the run, so the one the run worked with must be gone after
        // it.
        EXPECT_EQ(MissionGenerator::instance, nullptr);
    }
}

TEST_F(WarUntilTest, TargetAlreadyPassedStillFliesTheBatch)
{
    const long before = missionsFlown();
    SquadronSimulator::random = zel::Random(5);
    // Created before the run, it registers itself as the current instance, which the run must use
    // and leave in place.
    MissionGenerator generator;
    // The target lies a month before the career's date, so no step is taken and the date must
    // stand.
    runUntil(1915, 11, 1);
    EXPECT_EQ(db->year, 1915);
    EXPECT_EQ(db->month, 12);
    EXPECT_EQ(db->day, 1);
    // 200 to 300 missions of 2 to 6 planes, each plane one mission.
    EXPECT_GE(missionsFlown() - before, 400);
    EXPECT_LE(missionsFlown() - before, 1800);
    // The generator that was there stays; the war steps drew nothing.
    EXPECT_EQ(MissionGenerator::instance, &generator);
    zel::Random untouched(5);
    EXPECT_EQ(SquadronSimulator::random.next(), untouched.next());
}

TEST_F(WarUntilTest, TargetAfterTheWarEnds)
{
    // Steps in 1918 last at most 18 days, so the one that crosses the new year must end in January
    // 1919. From there the date no longer moves, and the run has to stop although June is never
    // reached.
    db->year = 1918;
    db->month = 12;
    db->day = 20;
    const std::string out = runUntil(1919, 6, 1);
    EXPECT_EQ(db->year, 1919);
    EXPECT_EQ(db->month, 1);
    EXPECT_NE(out.find("The war stands still on 1919"), std::string::npos) << out;

    // A career outside the war never moves.
    db->year = 1914;
    db->month = 7;
    db->day = 1;
    runUntil(1915, 1, 1);
    EXPECT_EQ(db->year, 1914);
}

// With every generator fixed, the war to a date is the same war.
TEST_F(WarUntilTest, FixedSeedsReplayTheWar)
{
    // Static, so it is set back to 0 after both runs; otherwise later tests would run on the fixed
    // seed as well.
    MissionSimulator::fixedSeed = 4711;
    std::vector<std::vector<PilotRecord>> pilots;
    std::vector<std::vector<SquadronRecord>> squadrons;
    for (int run = 0; run < 2; ++run) {
        seed(21);
        db->playerPilot = 0;  // the pilot of that index draws no missions
        newCareer(1);
        MissionGenerator generator;
        // The member is a plain pointer, so the old generator is deleted before the new one takes
        // its place. The generator must be set up before the run, which then uses it instead of
        // making its own with another seed.
        delete generator.random;
        generator.random = new zel::Random(99);
        runUntil(1916, 4, 1);
        // Kept as copies, because the next round builds a new career in the same database.
        pilots.push_back(db->pilots);
        squadrons.push_back(db->squadrons);
    }
    MissionSimulator::fixedSeed = 0;
    // Checked first with ASSERT, so the byte comparison below never reads past the shorter vector.
    ASSERT_EQ(pilots[0].size(), pilots[1].size());
    ASSERT_EQ(squadrons[0].size(), squadrons[1].size());
    EXPECT_EQ(std::memcmp(pilots[0].data(), pilots[1].data(), pilots[0].size() * sizeof(PilotRecord)), 0);
    EXPECT_EQ(std::memcmp(squadrons[0].data(), squadrons[1].data(), squadrons[0].size() * sizeof(SquadronRecord)),
              0);
    // The war happened: replacements joined and someone scored.
    EXPECT_GT(pilots[0].size(), 4800u);
}

} // namespace
