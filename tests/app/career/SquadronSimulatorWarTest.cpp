/*
 * Checks how squadrons get their bases and how one step of the war runs, mostly by replaying
 * random draws. A test seeds the generator under test and a mirror alike, makes the call, repeats
 * the expected draws on the mirror and compares the next value of both, so that an extra, missing
 * or differently bounded draw shows. The simulator is static and takes no database argument, so
 * the fixtures must have a Database alive before they call it. BaseTest builds three squadrons by
 * hand, while WarStepTest steps a generated career.
 */
#include "career/SquadronSimulator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "WorkingFolderFixture.h"
#include "career/Aircraft.h"
#include "career/Calendar.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/MissionSimulator.h"
#include "career/War.h"
#include "platform/Preferences.h"

namespace {

struct Town {
    const char* name;
    float x;
    float y;
    float z;
};

// The order of the entries counts, since the drawn number is used directly as the index: a 3 on
// this list means Verdun. Coordinates are compared exactly, without a tolerance.
const std::vector<Town> ententeWestern = {{"Arras", 213678.73f, 0.0f, 59607.41f},
                                          {"Amiens", 165563.03f, 1276.629f, 29702.082f},
                                          {"Reims", 94987.945f, 0.0f, 152875.84f},
                                          {"Verdun", 85641.22f, 0.0f, 246236.73f},
                                          {"Toul", 33006.234f, 0.0f, 288295.9f}};
const std::vector<Town> ententeChannel = {{"Dunkerque", 78614.35f, 1050.249f, 173931.61f},
                                          {"Ypres", 60611.08f, 1000.0f, 206677.56f},
                                          {"St. Omer", 50427.863f, 1000.0f, 172919.0f}};
// One town fewer than the Entente has in the west, so the town draw here runs from 0 to 3 instead
// of 0 to 4. Both Channel lists have three towns.
const std::vector<Town> germanWestern = {{"Lille", 253890.89f, 0.0f, 78627.336f},
                                         {"Cambrai", 200518.5f, 0.0f, 92959.45f},
                                         {"Cappy", 170749.75f, 1062.995f, 59543.51f},
                                         {"Metz", 85856.48f, 0.0f, 306784.62f}};
const std::vector<Town> germanChannel = {{"Zeebrugge", 106839.086f, 1000.0f, 229430.17f},
                                         {"Ostende", 105220.32f, 41.838f, 225402.8f},
                                         {"Roulers", 69558.71f, 62.597f, 234522.44f}};

// The switches are passed as text, which lets a test also try a value that is no number.
void setSwitches(const char* western, const char* channel)
{
    // The earlier state is put back at the end instead of a plain false, so a caller that had
    // saving suspended still has it suspended afterwards.
    const bool suspended = zel::Preferences::isSaveSuspended();
    zel::Preferences::setSaveSuspended(true);
    zel::Preferences::set("mapWestern", western);
    zel::Preferences::set("mapChannel", channel);
    zel::Preferences::setSaveSuspended(suspended);
}

class BaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setSwitches("1", "1");
        db.reset(new Database());
        // The order fixes the indices the tests use: 0 is country 101, 1 is country 501 on the
        // German side, and 2 is country 102.
        for (int country : {101, 501, 102}) {
            SquadronRecord squadron{};
            squadron.country = static_cast<std::uint16_t>(country);
            // -1 stands for none here and in the roster; a zero would name the first entry.
            squadron.historicalSquadron = -1;
            for (std::int32_t& slot : squadron.roster)
                slot = -1;
            // Taken before the push_back below, so the size is the index the new pilot is about to
            // get. The pilot's squadron index is found the same way.
            squadron.roster[0] = static_cast<std::int32_t>(db->pilots.size());
            squadron.rosterCount = 1;
            PilotRecord pilot{};
            pilot.alive = 1;
            pilot.squadron = static_cast<std::int32_t>(db->squadrons.size());
            pilot.country = squadron.country;
            db->pilots.push_back(pilot);
            db->squadrons.push_back(squadron);
        }
        db->playerPilot = 0;  // flies with squadron 0
    }

    // Preferences outlive the fixture, so switches changed by a test would otherwise rule the next
    // one.
    void TearDown() override { setSwitches("1", "1"); }

    std::unique_ptr<Database> db;
};

// Draws of the map and the town on the database's generator, in that order.
TEST_F(BaseTest, TownsBySideAndMap)
{
    int channel = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        for (int squadron : {1, 2}) {
            const bool entente = squadron == 2;
            // Seeded again for each squadron, so both sides see the same draws and differ only in
            // their town lists.
            db->random = zel::Random(seed);
            zel::Random mirror(seed);
            SquadronSimulator::assignBase(squadron, entente, true);
            // A zero out of 0 to 4 puts the squadron on the Channel map, a chance of one in five.
            const bool onChannel = mirror.getInt(0, 4) == 0;
            const std::vector<Town>& towns =
                entente ? (onChannel ? ententeChannel : ententeWestern) : (onChannel ? germanChannel : germanWestern);
            const Town& town = towns[static_cast<std::size_t>(mirror.getInt(0, static_cast<int>(towns.size()) - 1))];
            const SquadronRecord& record = db->squadrons[static_cast<std::size_t>(squadron)];
            EXPECT_EQ(record.channelMap, onChannel ? 1 : 0);
            EXPECT_STREQ(record.baseTown, town.name);
            EXPECT_EQ(record.baseX, town.x);
            EXPECT_EQ(record.baseY, town.y);
            EXPECT_EQ(record.baseZ, town.z);
            EXPECT_EQ(db->random.next(), mirror.next()) << seed;
            channel += onChannel;
        }
    }
    // Of 600 assignments about 120 should fall on the Channel map; the limits leave half as much
    // again on either side.
    EXPECT_GT(channel, 60);
    EXPECT_LT(channel, 180);
}

TEST_F(BaseTest, WithoutMapChoiceTheWesternFrontAndOneDraw)
{
    // The field and the map flag start with wrong values, so that bytes left behind a short name,
    // or a flag never written, are noticed.
    std::memset(db->squadrons[1].baseTown, 'x', sizeof db->squadrons[1].baseTown);
    db->squadrons[1].channelMap = 1;
    db->random = zel::Random(4);
    zel::Random mirror(4);
    SquadronSimulator::assignBase(1, false, false);
    EXPECT_EQ(db->squadrons[1].channelMap, 0);
    // The mirror draws only the town, one of four. With the last argument false, no map draw comes
    // before it.
    EXPECT_STREQ(db->squadrons[1].baseTown, germanWestern[static_cast<std::size_t>(mirror.getInt(0, 3))].name);
    // The rest of the field is zero-filled behind the name.
    EXPECT_EQ(db->squadrons[1].baseTown[63], '\0');
    EXPECT_EQ(db->random.next(), mirror.next());
}

// The switches decide the map of the player's squadron only; the map draw is
// made all the same.
TEST_F(BaseTest, MapSwitchesRuleThePlayersSquadron)
{
    struct Case {
        const char* western;
        const char* channel;
        int forced;  // -1 as drawn
    };
    // With both switches off the western map is taken, and with both on the draw stands. A text
    // that is no number counts as off, so "abc" with "1" forces the Channel.
    const Case cases[] = {{"1", "0", 0}, {"0", "1", 1}, {"0", "0", 0}, {"1", "1", -1}, {"abc", "1", 1}};
    for (const Case& c : cases) {
        setSwitches(c.western, c.channel);
        int channelOthers = 0;
        for (unsigned seed = 1; seed <= 60; ++seed) {
            db->random = zel::Random(seed);
            zel::Random mirror(seed);
            SquadronSimulator::assignBase(0, true, true);
            const int drawn = mirror.getInt(0, 4) == 0 ? 1 : 0;
            const int map = c.forced < 0 ? drawn : c.forced;
            EXPECT_EQ(db->squadrons[0].channelMap, map) << c.western << c.channel << seed;
            // The bound follows the map in force, not the drawn one: a western draw forced to the
            // Channel picks among three towns, 0 to 2.
            mirror.getInt(0, map == 1 ? 2 : 4);
            EXPECT_EQ(db->random.next(), mirror.next());

            db->random = zel::Random(seed);
            // Squadron 2 holds pilot 2, not the player's pilot 0. Even with the Channel switched
            // off it must reach that map for some seeds.
            SquadronSimulator::assignBase(2, true, true);
            channelOthers += db->squadrons[2].channelMap;
        }
        EXPECT_GT(channelOthers, 0) << "other squadrons keep their draw";
    }

    // A player's pilot outside the pilots makes no squadron the player's.
    setSwitches("0", "1");
    // There are three pilots, so index 7 names nobody and squadron 0 loses its special treatment.
    db->playerPilot = 7;
    int channel = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        db->random = zel::Random(seed);
        SquadronSimulator::assignBase(0, true, true);
        channel += db->squadrons[0].channelMap;
    }
    // A forced Channel would count all 40, so a single western draw is enough to pass.
    EXPECT_LT(channel, 40);
}

TEST_F(BaseTest, SquadronOutsideTheCareerIsLeftAlone)
{
    db->random = zel::Random(12);
    const std::vector<SquadronRecord> before = db->squadrons;
    // Covers a negative index, the first one past the three squadrons, and one far outside.
    for (int squadron : {-1, 3, 1000}) {
        SquadronSimulator::assignBase(squadron, true, true);
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(std::memcmp(&before[i], &db->squadrons[i], sizeof(SquadronRecord)), 0);
    }
    zel::Random untouched(12);
    EXPECT_EQ(db->random.next(), untouched.next());
    // Nothing is compared after this; the call only has to return when there is no database.
    db.reset();
    SquadronSimulator::assignBase(0, true, true);  // no career at all
}

// A generated career of 400 squadrons to step through the war.
class WarStepTest : public WorkingFolderFixture {
protected:
    void SetUp() override
    {
        WorkingFolderFixture::SetUp();
        writeNameLists();
        setSwitches("1", "1");
        Aircraft::initNameTable();
        db.reset(new Database());
        // Fixed seeds give each test the same starting career. SquadronSimulator::random is not
        // seeded here, so each test does that itself.
        db->random = zel::Random(2024);
        Aircraft::random = zel::Random(2025);
        ::testing::internal::CaptureStderr();
        War::newCareer(*db, 1);
        ::testing::internal::GetCapturedStderr();
    }

    void TearDown() override
    {
        generator.reset();
        db.reset();
        WorkingFolderFixture::TearDown();
    }

    std::unique_ptr<Database> db;
    // Stays null unless a test fills it. Without a generator a step draws no mission count and
    // flies nothing.
    std::unique_ptr<MissionGenerator> generator;
};

// The longest step is itself drawn, so this uses up one value. Callers pass the year before the
// step.
int upperBound(zel::Random& r, int year)
{
    switch (year) {
    case 1915: return r.getInt(16, 28);
    case 1916: return r.getInt(16, 24);
    case 1917: return r.getInt(16, 22);
    default: return r.getInt(14, 18);
    }
}

// The highest value here never exceeds the lowest of upperBound, for example 14 against 16 in
// 1917, so the range for the days cannot be reversed.
int lowerBound(zel::Random& r, int year)
{
    switch (year) {
    case 1915: return r.getInt(1, 16);
    case 1916: return r.getInt(1, 16);
    case 1917: return r.getInt(1, 14);
    default: return r.getInt(1, 12);
    }
}

// Without a mission generator a step draws the upper bound, the lower bound,
// the days, then one base-move draw per squadron; each move draws twice on the
// database's generator.
TEST_F(WarStepTest, StepDrawsBoundsDaysAndBaseMovesInOrder)
{
    struct Case {
        int year;
        int month;
        int day;
        int most;
    };
    // The dates lie near limits of the calendar: 28 February of a leap year, and 30 December 1918,
    // from which two days already lead into 1919.
    const Case cases[] = {{1915, 12, 1, 28}, {1916, 2, 28, 24}, {1917, 7, 1, 22}, {1918, 12, 30, 18}};
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 8; ++seed) {
            db->year = c.year;
            db->month = c.month;
            db->day = c.day;
            SquadronSimulator::random = zel::Random(seed);
            db->random = zel::Random(seed + 100);
            zel::Random war(seed);
            zel::Random base(seed + 100);
            SquadronSimulator::simulateSquadrons();

            const int upper = upperBound(war, c.year);
            const int lower = lowerBound(war, c.year);
            const int days = war.getInt(lower, upper);
            ASSERT_GE(days, 1);
            ASSERT_LE(days, c.most);
            Calendar expected(c.year, c.month, c.day);
            expected.addDays(days);
            EXPECT_EQ(db->year, expected.getYear());
            EXPECT_EQ(db->month, expected.getMonth());
            EXPECT_EQ(db->day, expected.getDay());
            for (const SquadronRecord& squadron : db->squadrons)
                if (war.getInt(0, 29) == 0) {
                    const bool channel = base.getInt(0, 4) == 0;
                    base.getInt(0, squadron.country <= 199 ? (channel ? 2 : 4) : (channel ? 2 : 3));
                }
            EXPECT_EQ(SquadronSimulator::random.next(), war.next()) << c.year << " seed " << seed;
            EXPECT_EQ(db->random.next(), base.next()) << c.year << " seed " << seed;
        }
    }
}

TEST_F(WarStepTest, AfterTheWarTheDateStandsButTheRestRuns)
{
    db->year = 1919;
    db->month = 1;
    db->day = 5;
    SquadronSimulator::random = zel::Random(3);
    zel::Random war(3);
    SquadronSimulator::simulateSquadrons();
    EXPECT_EQ(db->year, 1919);
    EXPECT_EQ(db->month, 1);
    EXPECT_EQ(db->day, 5);
    // No bounds or days are drawn in 1919, which leaves one move draw per squadron. The towns come
    // from the database's generator and do not show here.
    for (std::size_t i = 0; i < db->squadrons.size(); ++i)
        war.getInt(0, 29);
    EXPECT_EQ(SquadronSimulator::random.next(), war.next());
}

// The mission count is halved in 1915 by the year after the step: a step from
// the last day of 1915 runs the full count.
TEST_F(WarStepTest, SimulatedMissionsAreCountedByTheNewYear)
{
    generator.reset(new MissionGenerator());
    int crossed = 0;
    int stayed = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        db->year = 1915;
        db->month = 12;
        // Even seeds start on 31 December, where a single day crosses into 1916. Odd seeds start
        // on the 1st and, with at most 28 days, end by the 29th, so both branches below are
        // reached.
        db->day = seed % 2 == 0 ? 31 : 1;
        SquadronSimulator::random = zel::Random(seed);
        // Pilots start with missions on record and the career carries over between seeds, so only
        // the difference counts.
        long flownBefore = 0;
        for (const PilotRecord& pilot : db->pilots)
            flownBefore += pilot.missions;
        SquadronSimulator::simulateSquadrons();

        zel::Random war(seed);
        const int upper = upperBound(war, 1915);
        const int lower = lowerBound(war, 1915);
        war.getInt(lower, upper);
        int missions = war.getInt(400, 750);
        if (db->year == 1915) {
            missions /= 2;
            ++stayed;
        } else {
            ++crossed;
        }
        // Each mission takes three draws, each bounded by the one before, so the values can only
        // fall: 10 <= d <= b <= a.
        for (int i = 0; i < missions; ++i) {
            const int a = war.getInt(10, 30000);
            const int b = war.getInt(10, a);
            const int d = war.getInt(10, b);
            ASSERT_GE(d, 10);
        }
        for (std::size_t i = 0; i < db->squadrons.size(); ++i)
            war.getInt(0, 29);
        EXPECT_EQ(SquadronSimulator::random.next(), war.next()) << seed;

        // Every simulated plane flew one mission; a flight has 2 to 6 planes.
        long flown = 0;
        for (const PilotRecord& pilot : db->pilots)
            flown += pilot.missions;
        // With 200 missions, for example, between 400 and 1200 pilot missions must be added.
        EXPECT_GE(flown - flownBefore, 2L * missions) << seed;
        EXPECT_LE(flown - flownBefore, 6L * missions) << seed;
        EXPECT_EQ(generator->flights.empty(), false);
    }
    EXPECT_GT(crossed, 0);
    EXPECT_GT(stayed, 0);
}

// The step has to return before its first draw when there is no database.
TEST_F(WarStepTest, NoCareerNoStep)
{
    db.reset();
    SquadronSimulator::random = zel::Random(3);
    SquadronSimulator::simulateSquadrons();
    zel::Random untouched(3);
    EXPECT_EQ(SquadronSimulator::random.next(), untouched.next());
}

} // namespace
