/*
 * Checks the parts of the squadron simulation that give a fixed answer for fixed input: squadron
 * names from numeric ids, AI levels from a pilot's record, squadron ratings and the ids read from
 * historical records. Names and levels are pure functions of their arguments and are tested with
 * tables of edge values. Ratings and ids are looked up by index in the career database, so those
 * tests use a fixture that fills a new one. The id read from a historical record is the same kind
 * of number that makeSquadronName and hasProperName take.
 */
#include "career/SquadronSimulator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "career/Database.h"
#include "career/PilotRating.h"

namespace {

TEST(SquadronSimulatorTest, NamesAtTheEdgesOfEveryRange)
{
    struct Case {
        int id;
        const char* name;
    };
    // The thousands choose the country and the rest chooses the range, whose start is subtracted:
    // 501101 is the first Schlasta, 102201 the first RNAS squadron. FA numbers come from two
    // ranges, 501201 to 501300 less 200 hundreds-wise giving 1 to 100, and 501400 to 501500 giving
    // 200 to 300. An id outside the ranges becomes its own number in brackets, negative ones
    // included.
    const Case cases[] = {
        {101000, "(101000)"},
        {101001, "Esc 1"},
        {101227, "Esc 227"},
        {101228, "(101228)"},
        {101900, "(101900)"},
        {101901, "1eme Esc de Chasse"},
        {101902, "2eme Esc de Chasse"},
        {101903, "3eme Esc Observation"},
        {101904, "4eme Esc de Chasse"},
        {101999, "99eme Esc de Chasse"},
        {102000, "(102000)"},
        {102001, "No 1 Squadron RFC"},
        {102100, "No 100 Squadron RFC"},
        {102101, "No 1 Squadron AFC"},
        {102200, "No 100 Squadron AFC"},
        {102201, "No 1 Squadron RNAS"},
        {102299, "No 99 Squadron RNAS"},
        {102300, "(102300)"},
        {103000, "(103000)"},
        {103999, "999th Aero"},
        {104000, "(104000)"},
        {501000, "(501000)"},
        {501001, "Jasta 1"},
        {501010, "Jasta 10"},
        {501100, "Jasta 100"},
        {501101, "Schlasta 1"},
        {501200, "Schlasta 100"},
        {501201, "FA 1"},
        {501300, "FA 100"},
        {501301, "Marine-Feldjagdstaffel 1"},
        {501399, "Marine-Feldjagdstaffel 99"},
        {501400, "FA 200"},
        {501401, "FA 201"},
        {501500, "FA 300"},
        {501501, "(501501)"},
        {501550, "(501550)"},
        {501600, "(501600)"},
        {501601, "SFL 1"},
        {501700, "SFL 100"},
        {501701, "(501701)"},
        {0, "(0)"},
        {-1, "(-1)"},
        {-2147483647 - 1, "(-2147483648)"},
        {2147483647, "(2147483647)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SquadronSimulator::makeSquadronName(c.id).getText(), c.name) << c.id;
        // A bracket as first character marks the fallback text, so the two functions have to agree
        // on where every range ends.
        EXPECT_EQ(SquadronSimulator::hasProperName(c.id), c.name[0] != '(') << c.id;
    }
}

TEST(SquadronSimulatorTest, AmericanOrdinals)
{
    struct Case {
        int n;
        const char* name;
    };
    // 11, 12 and 13 take "th" in any hundred, so the last two digits must be looked at before the
    // last one: 111 gives "th", but 101 gives "st" and 21 "st".
    const Case cases[] = {
        {1, "1st Aero"},     {2, "2nd Aero"},     {3, "3rd Aero"},     {4, "4th Aero"},     {10, "10th Aero"},
        {11, "11th Aero"},   {12, "12th Aero"},   {13, "13th Aero"},   {14, "14th Aero"},   {21, "21st Aero"},
        {22, "22nd Aero"},   {23, "23rd Aero"},   {94, "94th Aero"},   {101, "101st Aero"}, {103, "103rd Aero"},
        {111, "111th Aero"}, {112, "112th Aero"}, {113, "113th Aero"}, {211, "211th Aero"}, {912, "912th Aero"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SquadronSimulator::makeSquadronName(103000 + c.n).getText(), c.name) << c.n;
}

TEST(SquadronSimulatorTest, AiLevels)
{
    struct Case {
        int skill;
        int kills;
        int missions;
        int level;
    };
    // Without victories, the missions needed for level 2 fall as skill rises: 8 at skill 0, 6 at
    // skill 1, 3 at skill 3 and 1 at skill 7, each with the row just below it. Victories add to
    // this: at skill 0 and 8 missions, two of them lift the level from 2 to 3. Skills of -5 and
    // 255 behave like 0 and 10.
    const Case cases[] = {
        {0, 0, 0, 1},   {0, 0, 7, 1},   {0, 0, 8, 2},    {0, 2, 8, 3},   {0, 2, 7, 2},   {0, 1, 0, 2},
        {10, 0, 12, 3}, {10, 0, 20, 4}, {5, 6, 16, 3},   {9, 5, 0, 4},   {0, 0, 30, 2},  {0, 0, 74, 3},
        {0, 0, 75, 4},  {3, 0, 2, 1},   {3, 0, 3, 2},    {7, 0, 0, 1},   {7, 0, 1, 2},   {7, 2, 0, 2},
        {7, 2, 1, 3},   {2, 3, 22, 3},  {2, 0, 22, 2},   {6, 9, 14, 4},  {1, 0, 5, 1},   {1, 0, 6, 2},
        {-5, 0, 8, 2},  {-5, 0, 7, 1},  {255, 0, 20, 4}, {11, 0, 12, 3}, {8, 4, 10, 3},  {4, 0, 18, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PilotRating::aiLevel(c.skill, c.kills, c.missions), c.level)
            << c.skill << " " << c.kills << " " << c.missions;
}

TEST(SquadronSimulatorTest, AiLevelClampsSkillAndReachesFourOnMissionsAlone)
{
    for (int kills = 0; kills < 8; ++kills)
        for (int missions = 0; missions < 100; missions += 3) {
            EXPECT_EQ(PilotRating::aiLevel(-3, kills, missions), PilotRating::aiLevel(0, kills, missions));
            EXPECT_EQ(PilotRating::aiLevel(40, kills, missions), PilotRating::aiLevel(10, kills, missions));
        }
    for (int skill = 0; skill <= 10; ++skill) {
        int missions = 0;
        // The bound of 1000 only ends the loop if level 4 is never reached; the check below then
        // fails with 1000. At skill 0 the table above has level 3 at 74 missions and level 4 at
        // 75.
        while (PilotRating::aiLevel(skill, 0, missions) < 4 && missions < 1000)
            ++missions;
        EXPECT_LT(missions, 100) << skill;
        for (int m = 0; m <= missions; ++m) {
            const int level = PilotRating::aiLevel(skill, 0, m);
            EXPECT_GE(level, 1);
            EXPECT_LE(level, 4);
        }
    }
}

class SquadronSimulatorCareerTest : public ::testing::Test {
protected:
    void SetUp() override { db.reset(new Database()); }

    // The victories are stored in the order given, so a test can put the best pilot anywhere in
    // the roster.
    int addSquadron(const std::vector<int>& kills)
    {
        SquadronRecord squadron{};
        for (int& slot : squadron.roster)
            slot = -1;
        squadron.country = 501;
        squadron.historicalSquadron = -1;
        const int index = static_cast<int>(db->squadrons.size());
        for (std::size_t i = 0; i < kills.size(); ++i) {
            PilotRecord pilot{};
            std::strcpy(pilot.name, "Pilot");
            pilot.squadron = index;
            pilot.alive = 1;
            pilot.country = 501;
            pilot.kills = static_cast<std::uint16_t>(kills[i]);
            pilot.historicalPilot = -1;
            // The roster holds indexes into db->pilots, not pilots, so the size is read before the
            // push.
            squadron.roster[i] = static_cast<int>(db->pilots.size());
            db->pilots.push_back(pilot);
        }
        squadron.rosterCount = static_cast<std::uint8_t>(kills.size());
        db->squadrons.push_back(squadron);
        return index;
    }

    std::unique_ptr<Database> db;
};

TEST_F(SquadronSimulatorCareerTest, RatingWeighsTheFiveBestByTheirPlace)
{
    struct Case {
        std::vector<int> kills;
        float rating;
    };
    // The five best are sorted and weighted 5, 4, 3, 2, 1, then divided by 14, although the
    // weights add up to 15. For {4, 2, 0} that is (20 + 8) / 14 = 2. In the third row the last
    // pilot is the best, and the one with 0 drops out.
    const std::vector<Case> cases = {
        {{4, 2, 0}, 2.0f},
        {{0, 1, 10, 3, 6, 0, 9}, (50 + 36 + 18 + 6 + 1) / 14.0f},
        {{10, 6, 3, 1, 0, 20}, (100 + 40 + 18 + 6 + 1) / 14.0f},
        {{}, 0.0f},
    };
    for (const Case& c : cases) {
        // The squadrons pile up in one database, so from the second case on the roster entries no
        // longer start at pilot 0.
        const int squadron = addSquadron(c.kills);
        EXPECT_FLOAT_EQ(SquadronSimulator::squadronRating(squadron), c.rating) << squadron;
    }
    // An index below 0 or equal to the size rates 0, the same as an empty squadron.
    EXPECT_EQ(SquadronSimulator::squadronRating(-1), 0.0f);
    EXPECT_EQ(SquadronSimulator::squadronRating(static_cast<int>(db->squadrons.size())), 0.0f);
}

// The index here counts historical records; no career squadron exists in this test. Leading digits
// are read and the rest is ignored, a text without them gives 0, and only an index out of range
// gives -1.
TEST_F(SquadronSimulatorCareerTest, SquadronIdFromTheHistoricalRecord)
{
    const char* texts[] = {"501010", "102056abc", "Jasta", ""};
    for (const char* text : texts) {
        HistoricalSquadronRecord record{};
        // The record starts zeroed and one byte less than the field is copied, so the text keeps
        // its closing zero.
        std::strncpy(record.idText, text, sizeof record.idText - 1);
        db->historicalSquadrons.push_back(record);
    }
    EXPECT_EQ(SquadronSimulator::getSquadronId(0), 501010);
    EXPECT_EQ(SquadronSimulator::getSquadronId(1), 102056);
    EXPECT_EQ(SquadronSimulator::getSquadronId(2), 0);
    EXPECT_EQ(SquadronSimulator::getSquadronId(3), 0);
    EXPECT_EQ(SquadronSimulator::getSquadronId(4), -1);
    EXPECT_EQ(SquadronSimulator::getSquadronId(-1), -1);
    EXPECT_FALSE(SquadronSimulator::hasProperName(SquadronSimulator::getSquadronId(2)));

    // A text filling the whole field without its zero byte is read to the field's end only.
    HistoricalSquadronRecord full{};
    std::memset(full.idText, '1', sizeof full.idText);
    std::memset(full.scratchDate, '9', sizeof full.scratchDate);
    // This record takes index 4, which was out of range above and now has to give something other
    // than -1.
    db->historicalSquadrons.push_back(full);
    EXPECT_NE(SquadronSimulator::getSquadronId(4), -1);
}

} // namespace
