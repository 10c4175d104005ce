/*
 * Tests the mission generator step by step and then as a whole. The early tests call single steps
 * on lines set by hand: the template scan, the place and season, the choice of pilots and planes,
 * the plane blocks and the rewriting of lines. The last group runs generateMission from a template
 * file to a mission file in a scratch simulator folder. Much rests on the order of random draws:
 * tests reseed the generator, run a second zel::Random with the same seed beside it and compare
 * the next number, so one draw more or less in a step fails them.
 */
#include "career/MissionGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "CareerRecords.h"
#include "career/Aircraft.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/HistoricalData.h"
#include "career/PilotRating.h"
#include "career/SquadronSimulator.h"
#include "foundation/Log.h"
#include "platform/HostileFiles.h"
#include "platform/Preferences.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace {

const std::string smallTemplate = std::string(ZEL_SOURCE_DIR) + "/tests/app/career/data/SmallTemplate.Mission";
// Compared byte for byte with the mission written from smallTemplate, so a change in draw order,
// number format or line ends shows here even when the tests of single steps still pass.
const std::string smallExpected =
    std::string(ZEL_SOURCE_DIR) + "/tests/app/career/data/SmallTemplate.expected.Mission";
const std::string authoredTemplate = std::string(ZEL_SOURCE_DIR) + "/data/Data/Missions/GenericTemplate.Mission";
const std::string realMission = std::string(ZEL_EXTERNAL_TESTDATA) + "/rof-mission/sample.Mission";

// Serves two purposes: addJasta writes one event line per type, and PlayerPlaneSwitches turns the
// whole list off and also uses it to recognise a German plane.
const char* const germanTypes[] = {"fokkere3",   "halberstadtd2", "albatrosd2", "albatrosd2late",
                                   "albatrosd3", "albatrosd5",    "pfalzd3a",   "fokkerdr1",
                                   "fokkerd7",   "pfalzd12",      "fokkerd7f",  "fokkerd8"};

using testsupport::readFile;
using testsupport::writeFile;

std::vector<std::string> linesOf(EntireFile& file)
{
    std::vector<std::string> result;
    for (int i = 0; i < file.getLineCount(); ++i)
        result.push_back(file.getLine(i).getText());
    return result;
}

void setLines(EntireFile& file, const std::vector<std::string>& lines)
{
    // Clearing first makes this a replacement, so a test can set the lines again for each of its
    // cases without leftovers from the one before.
    file.clear();
    for (const std::string& line : lines)
        file.insertLine(file.getLineCount(), zel::String(line));
}

class MissionGeneratorTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // A fatal assertion in SetUp keeps the test body from running, so no test goes on to
        // create files under paths that start at the root.
        ASSERT_FALSE(folder.empty());
        Aircraft::initNameTable();
        // Every plane switch on, whatever the preferences of the user running
        // the tests hold; nothing is saved.
        const bool suspended = zel::Preferences::isSaveSuspended();
        // Saving is suspended only while the switches are set, and the earlier state is put back,
        // so a test that suspends saving itself is not disturbed.
        zel::Preferences::setSaveSuspended(true);
        for (const zel::String& type : Aircraft::typeIds)
            zel::Preferences::set(type, "1");
        zel::Preferences::setSaveSuspended(suspended);
        Configuration::reset();
        db.reset(new Database());
        generator.reset(new MissionGenerator());
        db->year = 1917;
        db->month = 6;
        db->day = 14;
        db->careerSeed = 4242;
    }

    void TearDown() override
    {
        // The generator goes before the database, the reverse of the order in SetUp. Tests replace
        // db while the generator lives on, so the generator has to cope with a new career between
        // two calls.
        generator.reset();
        db.reset();
        Configuration::reset();
    }

    int addHistoricalSquadron(const std::string& id, const std::vector<std::string>& lines)
    {
        // Value initialisation zeroes the record, and 0 is a valid line index. Filling the slots
        // with -1 keeps the unused ones from pointing at the first event line.
        HistoricalSquadronRecord record{};
        setField(record.name, id);
        setField(record.idText, id);
        for (int& slot : record.eventLines)
            slot = -1;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EventLineRecord line{};
            setField(line.text, lines[i]);
            // The slot stores the index the line is about to get, so it is read before push_back.
            // With 12 lines already stored, the next squadron's first line is number 12. The
            // caller must not pass more lines than the record has slots.
            record.eventLines[i] = static_cast<int>(db->eventLines.size());
            db->eventLines.push_back(line);
        }
        db->historicalSquadrons.push_back(record);
        return static_cast<int>(db->historicalSquadrons.size()) - 1;
    }

    // A German historical squadron whose files name every German type.
    int addJasta(const std::string& id)
    {
        std::vector<std::string> lines;
        for (const char* type : germanTypes)
            lines.push_back(std::string("date=19150101 aircraft=") + type + " skin=" + id + "_" + type);
        return addHistoricalSquadron(id, lines);
    }

    int addPilot(int squadron, const std::string& name, bool alive = true, int skill = 3, int kills = 0,
                 int missions = 0)
    {
        // The reference stays valid because only db->pilots grows below, not db->squadrons. The
        // pilot takes his country from the squadron, so the two agree unless a test changes one of
        // them.
        SquadronRecord& record = db->squadrons[static_cast<std::size_t>(squadron)];
        PilotRecord pilot{};
        setField(pilot.name, name);
        pilot.squadron = squadron;
        pilot.alive = alive ? 1 : 0;
        pilot.country = record.country;
        pilot.skill = static_cast<std::uint8_t>(skill);
        pilot.kills = static_cast<std::uint16_t>(kills);
        pilot.missions = static_cast<std::uint16_t>(missions);
        pilot.historicalPilot = -1;
        // Pilot and roster point at each other by index: the roster slot holds the pilot's place
        // in db->pilots, and pilot.squadron holds the squadron's place. rosterCount is both the
        // number of filled slots and the next free one.
        const int index = static_cast<int>(db->pilots.size());
        record.roster[record.rosterCount++] = index;
        db->pilots.push_back(pilot);
        return index;
    }

    int addSquadron(int country, int pilots, int historical = -1)
    {
        // historical is an index from addHistoricalSquadron, or -1 for a generated squadron, which
        // has no event lines and therefore no types or skins of its own.
        SquadronRecord squadron{};
        setField(squadron.idText, std::to_string(country));
        squadron.country = static_cast<std::uint16_t>(country);
        squadron.historicalSquadron = static_cast<std::int16_t>(historical);
        squadron.active = 1;
        squadron.baseX = 100000.0f;
        squadron.baseY = 50.0f;
        squadron.baseZ = 60000.0f;
        for (int& slot : squadron.roster)
            slot = -1;
        db->squadrons.push_back(squadron);
        const int index = static_cast<int>(db->squadrons.size()) - 1;
        // The squadron must be in the list before its pilots are added, since addPilot looks it up
        // by index. Skill, kills and missions vary with the place in the roster: pilot 5 gets
        // skill 5, 5 kills and 15 missions, while pilot 7 gets skill 7, no kills and 21 missions.
        for (int p = 0; p < pilots; ++p)
            addPilot(index, "Pilot " + std::to_string(index) + "-" + std::to_string(p), true, p % 11, p % 7,
                     p * 3);
        return index;
    }

    // A French player in a generated squadron, two more French squadrons, a
    // British one and three Jastas.
    void makeCareer()
    {
        // Positions matter to the tests below. Squadrons 0, 1 and 4 are French, 2 is British, and
        // 3, 5 and 6 are Jastas. With eight pilots each, squadron 0 holds pilots 0 to 7, squadron
        // 2 pilots 16 to 23 and squadron 3 pilots 24 to 31. The player is pilot 0.
        const int player = addSquadron(101, 8);
        db->playerPilot = db->squadrons[static_cast<std::size_t>(player)].roster[0];
        addSquadron(101, 8);
        addSquadron(102, 8);
        addSquadron(501, 8, addJasta("501011"));
        addSquadron(101, 8, addHistoricalSquadron("101003", {"date=19150101 aircraft=spad7 skin=Esc3"}));
        addSquadron(501, 8, addJasta("501002"));
        addSquadron(501, 8, addJasta("501005"));
    }

    void reseed(unsigned seed)
    {
        // The generator holds its random source by raw pointer, so the old one is deleted here and
        // the new one is left for the generator to hold. After this call the draws depend on the
        // seed alone.
        delete generator->random;
        generator->random = new zel::Random(seed);
    }

    // A simulator folder for the road, found through the settings.
    std::string makeSimulator(bool withMissionsFolder = true)
    {
        const std::string rof = folder + "/rof";
        // The paths stand in single quotes for the shell, so the folder name must not contain one.
        // Leaving out data/Missions gives a simulator that is found but has nowhere to put a
        // mission.
        std::system(("mkdir -p '" + rof + "/bin_game/release' '" + rof + "/data'").c_str());
        if (withMissionsFolder)
            std::system(("mkdir -p '" + rof + "/data/Missions'").c_str());
        writeFile(rof + "/bin_game/release/ROF.exe", "");
        writeFile(folder + "/vornsettings.ini", "rof.directory = " + rof + "\n");
        // Loading comes last, once the executable and the settings file that names the folder are
        // in place. A Configuration::reset afterwards makes the folder unknown again.
        Configuration::load((folder + "/vornsettings.ini").c_str());
        return rof;
    }

    // Declaration order is build order: folder copies the path of scratch, and appData needs
    // folder. Moving one of the three above its source would read a member that is not built yet.
    testsupport::ScratchFolder scratch;
    std::string folder = scratch.path;
    // The road keeps its mission beside the save: in this folder, not the user's.
    testsupport::ScopedEnv appData{"APPDATA", folder + "/appdata"};
    std::unique_ptr<Database> db;
    std::unique_ptr<MissionGenerator> generator;
};

// The template scan.

TEST_F(MissionGeneratorTest, ScanFindsHighestIndexPositionsAndTheLastAttackArea)
{
    // The lines mix the spellings the scan must accept: blanks around a block name, a key without
    // blanks around the equals sign, a tab before a name, another letter case, and a closing brace
    // with nothing open. The highest index, 41, sits in Options, which is no template object, so
    // indices count wherever they stand while only the four MCU blocks become objects.
    setLines(generator->lines, {
                                   "Options",
                                   "{",
                                   "  Index = 41;",
                                   "}",
                                   "  MCU_Timer  ",
                                   "  {",
                                   "    Index = 7;",
                                   "    Name = \"Timer \";",
                                   "    XPos = 120.5;",
                                   "    YPos=3;",
                                   "    ZPos = -4.25;",
                                   "  }",
                                   "MCU_CMD_AttackArea",
                                   "{",
                                   "  Name = \"First area\";",
                                   "  XPos = 1;",
                                   "  YPos = 2;",
                                   "  ZPos = 3;",
                                   "}",
                                   "\tMCU_Waypoint",
                                   "{",
                                   "  ZPos = 9;",
                                   "}",
                                   "Mcu_Cmd_AttackArea",
                                   "{",
                                   "  Name = \"Second area\";",
                                   "  YPos = 1500;",
                                   "  ZPos = 5;",
                                   "}",
                                   "}",
                               });
    // Indices left over from an earlier mission. The scan has to clear them, as writePlanes only
    // appends to the list.
    generator->newPlaneIndices = {3, 4};
    generator->findAttackArea();

    EXPECT_EQ(generator->highestIndex, 41);
    EXPECT_TRUE(generator->newPlaneIndices.empty());
    ASSERT_EQ(generator->templateObjects.size(), 4u);
    const TemplateObjectRecord& timer = generator->templateObjects[0];
    EXPECT_EQ(timer.name.getText(), "Timer ") << "blanks inside the quotes stay";
    EXPECT_EQ(timer.blockType.getText(), "MCU_Timer");
    EXPECT_EQ(timer.x, 120.5f);
    EXPECT_EQ(timer.y, 3.0f);
    EXPECT_EQ(timer.z, -4.25f);
    // No Name line of its own: its own block's type, nothing of the object before it.
    EXPECT_EQ(generator->templateObjects[2].name.getText(), "");
    EXPECT_EQ(generator->templateObjects[2].blockType.getText(), "MCU_Waypoint");
    EXPECT_EQ(generator->templateObjects[2].x, 0.0f);
    EXPECT_EQ(generator->templateObjects[2].z, 9.0f);
    // Two attack areas are present and the later one wins, although it is spelled
    // "Mcu_Cmd_AttackArea". Its missing XPos reads as 0, not as the 1 of the first area.
    EXPECT_EQ(generator->attackAreaIndex, 3);
    EXPECT_EQ(generator->templateObjects[3].name.getText(), "Second area");
    EXPECT_EQ(generator->templateObjects[3].x, 0.0f);
    EXPECT_EQ(generator->templateObjects[3].y, 1500.0f);
}

// The editor writes icons and objectives without a Name line. One after the
// attack area must not pass for a second attack area: the planes start at the
// attack area's height, not the icon's.
TEST_F(MissionGeneratorTest, NamelessBlockAfterTheAttackAreaKeepsItsOwnType)
{
    setLines(generator->lines, {
                                   "MCU_CMD_AttackArea",
                                   "{",
                                   "  Index = 3;",
                                   "  Name = \"Command Attack Area\";",
                                   "  OnEvents",
                                   "  {",
                                   "    OnEvent",
                                   "    {",
                                   "      Type = 59;",
                                   "    }",
                                   "  }",
                                   "  XPos = 100.000;",
                                   "  YPos = 1500.000;",
                                   "  ZPos = 200.000;",
                                   "}",
                                   "MCU_Icon",
                                   "{",
                                   "  Index = 4;",
                                   "  XPos = 100.000;",
                                   "  YPos = 80.000;",
                                   "  ZPos = 200.000;",
                                   "}",
                               });
    // The message that an attack area was found is written only at the raised log level, so the
    // level goes up for this one call and back to 3 afterwards. The lambda runs at once, which
    // lets log be const.
    const std::string log = [&] {
        zel::Log::setTagMaxLevel("MissionGenerator", 4);
        testing::internal::CaptureStderr();
        generator->findAttackArea();
        const std::string out = testing::internal::GetCapturedStderr();
        zel::Log::setTagMaxLevel("MissionGenerator", 3);
        return out;
    }();
    ASSERT_EQ(generator->templateObjects.size(), 2u);
    EXPECT_EQ(generator->attackAreaIndex, 0);
    EXPECT_EQ(generator->templateObjects[1].blockType.getText(), "MCU_Icon");
    EXPECT_EQ(generator->templateObjects[1].name.getText(), "");
    // Counts every occurrence by searching again one character after the last hit. Two hits would
    // mean the nameless icon had kept the type of the block before it.
    std::size_t found = 0;
    for (std::size_t at = log.find("Attack area found"); at != std::string::npos;
         at = log.find("Attack area found", at + 1))
        ++found;
    EXPECT_EQ(found, 1u) << log;
    EXPECT_EQ(generator->templateObjects[static_cast<std::size_t>(generator->attackAreaIndex)].y, 1500.0f);
}

TEST_F(MissionGeneratorTest, RealMissionHasItsObjectsButNoAttackArea)
{
    // loadTemplate only reads the lines; the objects appear with findAttackArea. A mission without
    // an attack area is no failure of the scan: the index is then -1, and it is generateMission
    // that refuses to go on.
    ASSERT_TRUE(generator->loadTemplate(realMission.c_str()));
    generator->findAttackArea();
    EXPECT_EQ(generator->attackAreaIndex, -1);
    EXPECT_GE(generator->templateObjects.size(), 3u);
    EXPECT_GE(generator->highestIndex, 2);
    for (const TemplateObjectRecord& object : generator->templateObjects)
        EXPECT_FALSE(object.blockType.isEmpty()) << object.name.getText();
}

// Place and season.

TEST_F(MissionGeneratorTest, OffsetsStayInsideTheirMapRange)
{
    for (int channel = 0; channel <= 1; ++channel) {
        // The Channel map, channel 1, gets half the range of the other map. The range is passed in
        // by the caller, so the test checks that the offsets respect it, not where it comes from.
        const float range = channel == 1 ? 10000.0f : 20000.0f;
        // Each extreme starts at the opposite end, so the first offset replaces it. Over 300 seeds
        // with two offsets each, the extremes must pass half the range on both sides, which a draw
        // from one sign only would fail.
        float lowest = range;
        float highest = -range;
        for (unsigned seed = 1; seed <= 300; ++seed) {
            reseed(seed);
            generator->setLocation(channel, 1.0f, 2.0f, 3.0f, range, 0.0f, range);
            for (float offset : {generator->offsetX, generator->offsetZ}) {
                EXPECT_GE(offset, -range);
                EXPECT_LT(offset, range);
                lowest = std::min(lowest, offset);
                highest = std::max(highest, offset);
            }
            EXPECT_EQ(generator->offsetY, 0.0f);
            // The probe starts from the same seed and skips three numbers; if both then give the
            // same next number, setLocation drew exactly three. The Y range is 0 wide and still
            // costs a draw, which later steps depend on.
            zel::Random probe(seed);
            for (int draw = 0; draw < 3; ++draw)
                probe.next();
            EXPECT_EQ(generator->random->next(), probe.next()) << "three draws, the empty Y range too";
        }
        EXPECT_LT(lowest, -range / 2);
        EXPECT_GT(highest, range / 2);
        EXPECT_EQ(generator->channelMap, channel);
        EXPECT_EQ(generator->baseZ, 3.0f);
    }
}

TEST_F(MissionGeneratorTest, SeasonByDate)
{
    struct Case {
        int month;
        int day;
        std::set<std::string> seasons;
        int draws;
    };
    // Each row sits on an edge of the calendar. In the first half of March and from 16 December
    // on, one draw picks between two seasons; on other dates nothing is drawn. So 15 March may
    // give "wi" or "su" for one draw, and 16 March gives "su" for none. Months outside 1 to 12
    // fall back to "su".
    const std::vector<Case> cases = {
        {1, 1, {"wi"}, 0},        {2, 29, {"wi"}, 0},       {3, 1, {"wi", "su"}, 1},  {3, 15, {"wi", "su"}, 1},
        {3, 16, {"su"}, 0},       {8, 31, {"su"}, 0},       {9, 15, {"su"}, 0},       {9, 16, {"au"}, 0},
        {11, 30, {"au"}, 0},      {12, 15, {"au"}, 0},      {12, 16, {"wi", "au"}, 1}, {12, 31, {"wi", "au"}, 1},
        {0, 5, {"su"}, 0},        {13, 5, {"su"}, 0},
    };
    for (const Case& c : cases) {
        // A set collects what 60 seeds give. Comparing it as a whole asks for two things at once:
        // both seasons of a drawn date turn up, and no other season does.
        std::set<std::string> seen;
        for (unsigned seed = 1; seed <= 60; ++seed) {
            reseed(seed);
            seen.insert(generator->seasonPrefix(1917, c.month, c.day).getText());
            zel::Random probe(seed);
            for (int draw = 0; draw < c.draws; ++draw)
                probe.next();
            ASSERT_EQ(generator->random->next(), probe.next()) << c.month << "/" << c.day;
        }
        EXPECT_EQ(seen, c.seasons) << c.month << "/" << c.day;
    }
}

// The flight.

bool isGerman(const FlightEntry& entry)
{
    // Country codes split the sides: 501 is German, while 101 and 102 belong to the Entente. The
    // cases below move a squadron to the other side simply by writing another code.
    return entry.country >= 500;
}

TEST_F(MissionGeneratorTest, PlayerFlightIsBuiltAroundThePlayer)
{
    makeCareer();
    // Kills the pilot in the player's fourth roster slot, so that the check for living pilots has
    // something to catch in the squadron that is always drawn for the player's side.
    db->pilots[static_cast<std::size_t>(db->squadrons[0].roster[3])].alive = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        reseed(seed);
        generator->chooseFlight(true);
        const std::vector<FlightEntry>& flights = generator->flights;
        ASSERT_GE(flights.size(), 2u) << seed;
        EXPECT_EQ(flights[0].pilot, db->playerPilot);
        // Turns true at the first entry from another country and stays so. An entry from the
        // player's country after that fails, which forces his countrymen into one block at the
        // front: French, French, German passes, and French, German, French fails on the third
        // entry.
        bool otherCountry = false;
        std::set<int> taken;
        int germanSquadron = -1;
        for (std::size_t i = 0; i < flights.size(); ++i) {
            const FlightEntry& entry = flights[i];
            const PilotRecord& pilot = db->pilots[static_cast<std::size_t>(entry.pilot)];
            EXPECT_EQ(pilot.alive, 1) << "a dead pilot never flies";
            EXPECT_TRUE(taken.insert(entry.pilot).second) << "a pilot flies once";
            EXPECT_EQ(entry.name.getText(), std::string(pilot.name));
            EXPECT_EQ(entry.squadron, pilot.squadron);
            if (entry.country != flights[0].country)
                otherCountry = true;
            else
                EXPECT_FALSE(otherCountry) << "the player's countrymen come first";
            // The first German entry fixes the squadron, and the later ones must match it. The
            // squadron may differ from seed to seed, but one flight never mixes two Jastas.
            if (isGerman(entry)) {
                if (germanSquadron < 0)
                    germanSquadron = entry.squadron;
                EXPECT_EQ(entry.squadron, germanSquadron);
                const SquadronRecord& squadron = db->squadrons[static_cast<std::size_t>(entry.squadron)];
                ASSERT_GE(squadron.historicalSquadron, 0) << "the enemy is a historical squadron";
                // makeCareer gives each Jasta a line for every type in germanTypes, so this check
                // fails on a plane from outside that list. PlayersOwnUnitKeepsToItsTypes covers
                // units with a narrower choice.
                EXPECT_TRUE(HistoricalData::squadronHasAircraft(
                    *db,
                    db->historicalSquadrons[static_cast<std::size_t>(squadron.historicalSquadron)].idText,
                    entry.aircraftType));
            } else {
                EXPECT_EQ(entry.squadron, 0) << "the player's side is his own squadron";
            }
        }
        EXPECT_TRUE(otherCountry);
        EXPECT_TRUE(generator->season == "su");
    }
}

TEST_F(MissionGeneratorTest, WarFlightLeavesThePlayerOutAndFollowsTheSeed)
{
    makeCareer();
    std::vector<std::string> firstRun;
    // The seed is set once per run, not per mission, so mission 100 matches only if the 99 before
    // it used the same number of draws. The string holds pilot and type in order, so a mere change
    // of order also shows.
    for (int run = 0; run < 2; ++run) {
        reseed(99);
        for (int mission = 0; mission < 100; ++mission) {
            generator->chooseFlight(false);
            ASSERT_GE(generator->flights.size(), 2u);
            std::string flight;
            for (const FlightEntry& entry : generator->flights) {
                EXPECT_NE(entry.pilot, db->playerPilot);
                EXPECT_EQ(entry.country, db->pilots[static_cast<std::size_t>(entry.pilot)].country);
                flight += std::to_string(entry.pilot) + entry.aircraftType.getText() + ",";
            }
            const std::vector<FlightEntry>& flights = generator->flights;
            // Any entry from the leading country must directly follow another from that country.
            // For countries 501, 101, 501 the third entry fails, because the second is 101, so the
            // leading side cannot be split.
            for (std::size_t i = 1; i < flights.size(); ++i) {
                if (flights[i].country == flights[0].country) {
                    EXPECT_EQ(flights[i - 1].country, flights[0].country) << "the first entry's country leads";
                }
            }
            if (run == 0)
                firstRun.push_back(flight);
            else
                EXPECT_EQ(flight, firstRun[static_cast<std::size_t>(mission)]);
        }
    }
}

// A unit before its first day or after its last flies no mission, neither in
// the war's flights nor against the player (date 14 June 1917).
TEST_F(MissionGeneratorTest, UnitsFlyOnlyWhileTheyServe)
{
    makeCareer();
    // Against 14 June 1917 the first unit starts too late, on 1 January 1918, and the other two
    // ended on 31 August and 31 December 1916. The Germans and the French each have other units
    // that serve that day, so a flight is still possible without these.
    const int notYet = addSquadron(501, 8, addHistoricalSquadron("501062", {"date=19180101 aircraft=albatrosd3"}));
    const int ended = addSquadron(501, 8, addHistoricalSquadron("501262", {"date=19150701 until=19160831 "
                                                                           "aircraft=albatrosd3"}));
    const int endedFrench = addSquadron(101, 8, addHistoricalSquadron("101012", {"date=19150101 until=19161231 "
                                                                                "aircraft=spad7"}));
    // Both ways of choosing are tried, since the war's flights and the player's find their
    // squadrons under different conditions. Here the player's own squadron is a generated one with
    // no dates.
    for (bool forPlayer : {false, true}) {
        for (unsigned seed = 1; seed <= 120; ++seed) {
            reseed(seed);
            generator->chooseFlight(forPlayer);
            ASSERT_GE(generator->flights.size(), 2u) << seed;
            for (const FlightEntry& entry : generator->flights) {
                EXPECT_NE(entry.squadron, notYet) << seed;
                EXPECT_NE(entry.squadron, ended) << seed;
                EXPECT_NE(entry.squadron, endedFrench) << seed;
            }
        }
    }
}

// When no type drawn is one the player's own historical unit flies that day,
// it flies a type its lines name, not whatever was drawn last; a unit whose
// lines have all ended still flies the player's missions.
TEST_F(MissionGeneratorTest, PlayersOwnUnitKeepsToItsTypes)
{
    makeCareer();
    // June 1917 draws only the Albatros D. III for the Germans.
    const int own = addSquadron(501, 8, addHistoricalSquadron("501010", {"date=19170101 until=19171231 "
                                                                         "aircraft=pfalzd3a skin=Yellow"}));
    const int ended = addSquadron(501, 8, addHistoricalSquadron("501262", {"date=19150701 until=19160831 "
                                                                           "aircraft=fokkere3"}));
    struct Case {
        int squadron;
        const char* type;
    };
    // The first unit has a line in force that names only the Pfalz, so the drawn Albatros gives
    // way to it. The second has no line in force on that day, so there is nothing to hold it to
    // and the drawn Albatros stays.
    const Case cases[] = {{own, "pfalzd3a"}, {ended, "albatrosd3"}};
    for (const Case& c : cases) {
        db->playerPilot = db->squadrons[static_cast<std::size_t>(c.squadron)].roster[0];
        for (unsigned seed = 1; seed <= 10; ++seed) {
            reseed(seed);
            generator->chooseFlight(true);
            ASSERT_GE(generator->flights.size(), 2u) << c.type;
            EXPECT_EQ(generator->flights[0].pilot, db->playerPilot);
            // Only planes of the player's unit are compared; the other side flies types of its
            // own.
            for (const FlightEntry& entry : generator->flights) {
                if (entry.squadron == c.squadron) {
                    EXPECT_EQ(entry.aircraftType.getText(), c.type) << seed;
                }
            }
        }
    }
}

TEST_F(MissionGeneratorTest, OnlyThePlayersFlightsAreNumbered)
{
    makeCareer();
    reseed(7);
    // The starting value is read, not assumed to be 0, and the test then checks steps of one.
    // Three war flights between two player flights must leave the number alone.
    const std::uint32_t before = generator->playerFlightNumber;
    generator->chooseFlight(true);
    EXPECT_EQ(generator->playerFlightNumber, before + 1);
    for (int mission = 0; mission < 3; ++mission)
        generator->chooseFlight(false);
    EXPECT_EQ(generator->playerFlightNumber, before + 1) << "the war's flights are not the player's";
    generator->chooseFlight(true);
    EXPECT_EQ(generator->playerFlightNumber, before + 2);
}

TEST_F(MissionGeneratorTest, PlaneCountsPerYear)
{
    makeCareer();
    using Pair = std::pair<int, int>;
    struct Case {
        int year;
        std::set<Pair> counts;
    };
    // Each pair is German planes, then Entente planes. The sides never differ by more than one. Up
    // to 1916 a side has one to three planes, 1917 adds four, and from 1918 on the single duel is
    // gone. The pair 1 and 2 is missing everywhere: a lone plane meets only a lone plane.
    const std::vector<Case> cases = {
        {1915, {{1, 1}, {2, 2}, {2, 3}, {3, 2}, {3, 3}}},
        {1916, {{1, 1}, {2, 2}, {2, 3}, {3, 2}, {3, 3}}},
        {1917, {{1, 1}, {2, 2}, {2, 3}, {3, 2}, {3, 3}, {3, 4}, {4, 3}, {4, 4}}},
        {1918, {{2, 2}, {2, 3}, {3, 2}, {3, 3}, {3, 4}, {4, 3}, {4, 4}}},
        {1919, {{2, 2}, {2, 3}, {3, 2}, {3, 3}, {3, 4}, {4, 3}, {4, 4}}},
    };
    for (const Case& c : cases) {
        db->year = c.year;
        std::set<Pair> seen;
        int duels = 0;
        const int missions = 600;
        reseed(static_cast<unsigned>(c.year));
        for (int mission = 0; mission < missions; ++mission) {
            // Calls the collecting step directly, before chooseFlight puts the entries in their
            // final order. That is why German planes are expected at the front here, while a
            // finished flight for a French player starts with him.
            generator->collectPlanes(false);
            int german = 0;
            for (const FlightEntry& entry : generator->flights)
                german += isGerman(entry) ? 1 : 0;
            const int entente = static_cast<int>(generator->flights.size()) - german;
            ASSERT_TRUE(c.counts.count({german, entente})) << c.year << ": " << german << " against " << entente;
            ASSERT_GE(german, 1);
            ASSERT_TRUE(isGerman(generator->flights.front())) << "German planes are collected first";
            seen.insert({german, entente});
            duels += german == 1 ? 1 : 0;
        }
        // Equality of the sets needs every listed pair to appear at least once in 600 missions,
        // not just that no other pair does.
        EXPECT_EQ(seen, c.counts) << c.year;
        if (c.year == 1917) {
            // Centred on one duel in twelve missions: 600 / 12 is 50, and a factor of three either
            // way leaves 17 to 149. The seed is fixed per year, so the count is the same on each
            // run.
            EXPECT_GT(duels, missions / 12 / 3);
            EXPECT_LT(duels, missions / 12 * 3);
        }
    }
}

TEST_F(MissionGeneratorTest, DeadDrawsRefillTheRosterThroughHistory)
{
    const int player = addSquadron(101, 6);
    db->playerPilot = db->squadrons[static_cast<std::size_t>(player)].roster[0];
    // The Jasta starts empty and gets one living pilot followed by 31 dead ones, so nearly every
    // draw from its roster hits a dead man.
    const int jasta = addSquadron(501, 0, addJasta("501011"));
    addPilot(jasta, "Lone survivor");
    for (int p = 0; p < 31; ++p)
        addPilot(jasta, "Fallen " + std::to_string(p), false);
    db->year = 1918;
    const std::size_t pilotsBefore = db->pilots.size();

    reseed(5);
    generator->chooseFlight(true);
    int german = 0;
    for (const FlightEntry& entry : generator->flights) {
        german += isGerman(entry) ? 1 : 0;
        EXPECT_EQ(db->pilots[static_cast<std::size_t>(entry.pilot)].alive, 1);
    }
    // One living pilot cannot fill the two places a side needs in 1918, so a second German proves
    // that a new pilot joined. The growth of db->pilots below confirms that he was added to the
    // career and not invented for the flight alone.
    EXPECT_GE(german, 2) << "a 1918 flight needs two planes a side: the dead were replaced";
    EXPECT_GT(db->pilots.size(), pilotsBefore);
}

TEST_F(MissionGeneratorTest, CareersThatCannotMakeAFlightGiveAnEmptyOne)
{
    // change edits a fresh career so that one requirement breaks. It is a plain function pointer,
    // which works because the lambdas capture nothing. Changing a squadron's country leaves its
    // pilots' countries as they were.
    struct Case {
        const char* what;
        void (*change)(Database&);
        bool forPlayer;
    };
    const Case cases[] = {
        {"no German squadron",
         [](Database& d) {
             for (SquadronRecord& s : d.squadrons)
                 if (s.country >= 500)
                     s.country = 102;
         },
         true},
        {"no German squadron, war flight",
         [](Database& d) {
             for (SquadronRecord& s : d.squadrons)
                 if (s.country >= 500)
                     s.country = 102;
         },
         false},
        {"no Entente squadron, war flight",
         [](Database& d) {
             for (SquadronRecord& s : d.squadrons)
                 if (s.country < 500)
                     s.country = 501;
         },
         false},
        {"every German roster empty",
         [](Database& d) {
             for (SquadronRecord& s : d.squadrons)
                 if (s.country >= 500)
                     s.rosterCount = 0;
         },
         true},
        {"every German pilot dead",
         [](Database& d) {
             for (PilotRecord& p : d.pilots)
                 if (p.country >= 500)
                     p.alive = 0;
         },
         false},
        {"player index past the pilots", [](Database& d) { d.playerPilot = static_cast<int>(d.pilots.size()); },
         true},
        {"negative player index", [](Database& d) { d.playerPilot = -1; }, true},
        {"player's squadron index broken",
         [](Database& d) { d.pilots[static_cast<std::size_t>(d.playerPilot)].squadron = 99; },
         true},
        {"player missing from his roster",
         [](Database& d) {
             const int squadron = d.pilots[static_cast<std::size_t>(d.playerPilot)].squadron;
             // Overwrites the player's slot with the next pilot instead of -1, so the roster keeps
             // its length and holds only living pilots; the one thing wrong is that the player is
             // not in it.
             SquadronRecord& s = d.squadrons[static_cast<std::size_t>(squadron)];
             for (int& slot : s.roster)
                 if (slot == d.playerPilot)
                     slot = s.roster[1];
         },
         true},
        {"no squadrons at all", [](Database& d) { d.squadrons.clear(); }, false},
    };
    // Each case gets a new career, but the generator is shared, so nothing it kept from an earlier
    // case may leak into the next flight.
    for (const Case& c : cases) {
        db.reset();
        db.reset(new Database());
        db->year = 1917;
        db->month = 6;
        db->day = 14;
        makeCareer();
        c.change(*db);
        reseed(3);
        // Puts three stale entries into the list. A step that gave up early without clearing them
        // would leave the previous flight standing, and the check below would see it.
        generator->flights.resize(3);
        generator->chooseFlight(c.forPlayer);
        EXPECT_TRUE(generator->flights.empty()) << c.what;
    }
}

TEST_F(MissionGeneratorTest, BrokenRosterSlotsAndShortRostersAreSkipped)
{
    makeCareer();
    db->year = 1918;
    // Free and stale slots inside the counted roster, and a count beyond the array.
    for (SquadronRecord& squadron : db->squadrons) {
        if (squadron.country < 500)
            continue;
        // Slot 0 keeps a living pilot, slot 1 is free and slot 2 points far beyond the pilot list.
        // With rosterCount at 3 all three are in reach of a draw, and only the first may be used.
        // Unlike dead pilots, such slots bring in no replacement.
        squadron.roster[1] = -1;
        squadron.roster[2] = 5000;
        squadron.rosterCount = 3;
    }
    // A count larger than the roster array. The generator has to stop at the end of the array
    // instead of believing the count.
    db->squadrons[0].rosterCount = 200;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        reseed(seed);
        generator->chooseFlight(true);
        ASSERT_GE(generator->flights.size(), 2u);
        int german = 0;
        for (const FlightEntry& entry : generator->flights) {
            ASSERT_GE(entry.pilot, 0);
            ASSERT_LT(static_cast<std::size_t>(entry.pilot), db->pilots.size());
            german += isGerman(entry) ? 1 : 0;
        }
        EXPECT_EQ(german, 1) << "one living pilot in each Jasta: the side stays short";
    }
}

TEST_F(MissionGeneratorTest, PlayerPlaneSwitches)
{
    struct Case {
        int playerCountry;
        std::vector<const char*> off;
        std::set<std::string> allowed;  // empty: the type as drawn
    };
    // Entries 1 to 11 of typeIds are switched off and entry 0 stays on. The first case expects
    // "dh2" as the only type left for a French player, so the test depends on that order of the
    // table.
    std::vector<const char*> allButDh2;
    std::vector<const char*> allGerman(std::begin(germanTypes), std::end(germanTypes));
    for (std::size_t i = 1; i < 12; ++i)
        allButDh2.push_back(Aircraft::typeIds[i].c_str());
    // Three outcomes are covered: one type left on, which the player must get; no type of his side
    // left on, where the drawn type stays; and a single type off, where another one takes its
    // place.
    const std::vector<Case> cases = {
        {101, allButDh2, {"dh2"}},
        {501, allGerman, {}},
        {101, {"spad13"}, {}},
    };
    const bool suspended = zel::Preferences::isSaveSuspended();
    zel::Preferences::setSaveSuspended(true);
    for (const Case& c : cases) {
        db.reset();
        db.reset(new Database());
        db->year = 1918;
        db->month = 8;
        db->day = 1;
        makeCareer();
        // Squadron 3 is the first Jasta, so its first pilot makes a German player. The French
        // cases keep the player that makeCareer chose.
        if (c.playerCountry >= 500)
            db->playerPilot = db->squadrons[3].roster[0];
        for (const char* type : c.off)
            zel::Preferences::set(type, "0");
        for (unsigned seed = 1; seed <= 40; ++seed) {
            reseed(seed);
            generator->chooseFlight(true);
            ASSERT_FALSE(generator->flights.empty());
            const std::string type = generator->flights[0].aircraftType.getText();
            if (!c.allowed.empty())
                EXPECT_TRUE(c.allowed.count(type)) << type;
            else if (c.playerCountry >= 500)
                EXPECT_TRUE(std::find(std::begin(germanTypes), std::end(germanTypes), type) != std::end(germanTypes))
                    << type;
            else
                EXPECT_NE(type, "spad13") << "the type before it in the table is on";
            // Applies to the first case only, as that one switches off more than one type for a
            // French player. His countrymen keep the drawn type even though its switch is off.
            for (std::size_t i = 1; i < generator->flights.size(); ++i) {
                if (generator->flights[i].country == generator->flights[0].country && c.off.size() > 1 &&
                    c.playerCountry < 500) {
                    EXPECT_NE(generator->flights[i].aircraftType.getText(), "dh2") << "only the player's plane";
                }
            }
        }
        // Switches the types back on before the next case, which expects to start with every plane
        // available.
        for (const char* type : c.off)
            zel::Preferences::set(type, "1");
    }
    zel::Preferences::setSaveSuspended(suspended);
}

// The plane blocks.

FlightEntry entry(int pilot, const std::string& name, int country, int squadron, const std::string& type,
                  int skill = 0, int kills = 0, int missions = 0, int historicalPilot = -1)
{
    // Builds an entry straight from its arguments, so the plane blocks can be tested without any
    // draw. Pilot number, name and country need not match the career: the tests use this to
    // combine values that chooseFlight would not produce.
    FlightEntry e;
    e.pilot = pilot;
    e.name = zel::String(name);
    e.country = country;
    e.squadron = squadron;
    e.aircraftType = zel::String(type);
    e.skill = skill;
    e.kills = kills;
    e.missions = missions;
    e.historicalPilot = historicalPilot;
    return e;
}

// Sets by hand what the scan and the choice of place would have left behind, so that writePlanes
// runs alone. With highestIndex at 40, the first plane gets 41 and its entity 42. The planes go
// between "before" and "after", which shows whether the surrounding lines stay where they were.
class PlaneBlocksTest : public MissionGeneratorTest {
protected:
    void SetUp() override
    {
        MissionGeneratorTest::SetUp();
        makeCareer();
        generator->templateObjects = {TemplateObjectRecord{zel::String("area"), zel::String("MCU_CMD_AttackArea"),
                                                           5.0f, 1500.0f, 7.0f}};
        generator->attackAreaIndex = 0;
        generator->highestIndex = 40;
        generator->baseX = 207000.5f;
        generator->baseY = 61.75f;
        generator->baseZ = 66000.25f;
        generator->offsetX = -1234.5f;
        generator->offsetY = 0.0f;
        generator->offsetZ = 987.125f;
        setLines(generator->lines, {"before", "after"});
        reseed(31);
    }

    // Lines of entry i after writePlanes(1) on {"before", "after"}.
    std::vector<std::string> block(int i)
    {
        const std::vector<std::string> all = linesOf(generator->lines);
        return std::vector<std::string>(all.begin() + 1 + 51 * i, all.begin() + 1 + 51 * (i + 1));
    }
};

TEST_F(PlaneBlocksTest, OneEntryLineByLine)
{
    // The first name holds quotes and a line break, which would end the quoted value or the line
    // in the mission, and both are dropped. His 7 kills add "/7". Desc carries the pilot number,
    // and the type keeps its capital letter in the Script and Model paths.
    generator->flights = {entry(0, "Jean \"Le Vieux\"\r\nDupont", 101, 0, "Spad13", 4, 7, 30),
                          entry(30, "Hans", 501, 3, "albatrosd3", 2, 0, 0)};
    generator->writePlanes(1);
    ASSERT_EQ(generator->lines.getLineCount(), 2 + 51 * 2);
    EXPECT_EQ(generator->lines.getLine(0).getText(), "before");
    EXPECT_EQ(generator->lines.getLine(103).getText(), "after");

    // Repeats the generator's draws in order. The first gives the depth, the second the height and
    // the fourth the heading of this entry; the third and fifth do not affect it but must still be
    // taken, or the next number would differ.
    zel::Random probe(31);
    const float r1 = probe.getFloat(1000.0f, 2000.0f);
    const float r2 = probe.getFloat(-250.0f, 350.0f);
    probe.getFloat(-250.0f, 350.0f);
    const float r4 = probe.getFloat(-10.0f, 10.0f);
    probe.getFloat(-10.0f, 10.0f);
    EXPECT_EQ(generator->random->next(), probe.next()) << "five draws";

    // The additions are grouped as written because float sums round at each step and the result is
    // compared as text. X is 207000.5 - 1234.5 = 205766. Before the draw the height is 61.75 +
    // 1500 + 100 = 1661.75, so the planes start near 100 above the attack area.
    const float x = 207000.5f + -1234.5f;
    const float y = ((61.75f + 0.0f) + 1500.0f + 100.0f) + r2;
    const float z = (66000.25f + 987.125f) - r1;
    const std::string pos[] = {zel::String(x).getText(), zel::String(y).getText(), zel::String(z).getText(),
                               zel::String(r4 + 90.0f).getText()};
    EXPECT_EQ(pos[0], "205766");
    const std::vector<std::string> expected = {
        "",
        "Plane",
        "{",
        "  Name = \"Jean Le VieuxDupont/7\";",
        "  Index = 41;",
        "  LinkTrId = 42;",
        "  XPos = " + pos[0] + ";",
        "  YPos = " + pos[1] + ";",
        "  ZPos = " + pos[2] + ";",
        "  XOri = 0;",
        "  YOri = " + pos[3] + ";",
        "  ZOri = 0;",
        "  Script = \"LuaScripts\\WorldObjects\\Spad13.txt\";",
        "  Model = \"graphics\\planes\\Spad13\\Spad13.mgm\";",
        "  Country = 101;",
        "  Desc = \"ID0\";",
        "  Skin = \"\";",
        "  AILevel = 0;",
        "  CoopStart = 0;",
        "  NumberInFormation = 0;",
        "  Vulnerable = 1;",
        "  Engageable = 1;",
        "  LimitAmmo = 1;",
        "  StartInAir = 1;",
        "  Time = 0;",
        "  DamageReport = 50;",
        "  DamageThreshold = 1;",
        "  PayloadId = 0;",
        "  Fuel = 0.325;",
        "}",
        "",
        "MCU_TR_Entity",
        "{",
        "  Index = 42;",
        "  Name = \"Jean Le VieuxDupont/7\";",
        "  Desc = \"ID0\";",
        "  Targets = [];",
        "  Objects = [];",
        "  XPos = " + pos[0] + ";",
        "  YPos = " + pos[1] + ";",
        "  ZPos = " + pos[2] + ";",
        "  XOri = 0;",
        "  YOri = " + pos[3] + ";",
        "  ZOri = 0;",
        "  Enabled = 1;",
        "  MisObjID = 41;",
        "  OnMessages",
        "  {",
        "  }",
        "}",
        "",
    };
    EXPECT_EQ(block(0), expected);

    // The German block shows what continues from the first: each plane uses two indices, so this
    // one has 43 and 44, and highestIndex ends at 44. Squadron 3 supplies the skin, prefixed with
    // the type's folder. newPlaneIndices takes the entity index of each side's first plane, not
    // the plane's own index.
    const std::vector<std::string> german = block(1);
    EXPECT_EQ(german[3], "  Name = \"Hans\";");
    EXPECT_EQ(german[4], "  Index = 43;");
    EXPECT_EQ(german[16], "  Skin = \"albatrosd3\\501011_albatrosd3\";");
    EXPECT_EQ(german[27], "  PayloadId = 0;");
    EXPECT_EQ(german[33], "  Index = 44;");
    EXPECT_EQ(generator->highestIndex, 44);
    EXPECT_EQ(generator->newPlaneIndices, (std::vector<std::int32_t>{42, 44}));
}

TEST_F(PlaneBlocksTest, FormationsTargetsAndPositions)
{
    // France, France, Britain, Britain, Germany, Germany, then France again.
    generator->flights = {entry(0, "A", 101, 0, "spad7"),       entry(1, "B", 101, 0, "spad7"),
                          entry(16, "C", 102, 2, "sopcamel"),    entry(17, "D", 102, 2, "sopcamel"),
                          entry(24, "E", 501, 3, "fokkerdr1"),   entry(25, "F", 501, 3, "fokkerdr1"),
                          entry(2, "G", 101, 0, "spad7")};
    // An index that is already there must survive, as writePlanes appends; emptying the list is
    // the scan's task.
    generator->newPlaneIndices = {7};
    generator->writePlanes(1);
    ASSERT_EQ(generator->lines.getLineCount(), 2 + 51 * 7);

    const float anchorX = 207000.5f + -1234.5f;
    // The place counts from 0 again at each change of country, and each place adds 100 to X: the
    // second plane of a pair stands at 205866 beside the leader's 205766.
    const int groupPlace[] = {0, 1, 0, 1, 0, 1, 0};
    // Only the second plane of a pair has a target. For both Entente pairs it is 42, the entity of
    // the very first plane, and not 46 for the British pair. The German one targets 50, the entity
    // of entry 4, as 42 + 2 * 4 = 50.
    const char* targets[] = {"[]", "[42]", "[]", "[42]", "[]", "[50]", "[]"};
    std::set<std::string> ententeHeights;
    std::set<std::string> ententeDepths;
    for (int i = 0; i < 7; ++i) {
        const std::vector<std::string> b = block(i);
        EXPECT_EQ(b[4], "  Index = " + std::to_string(41 + 2 * i) + ";");
        EXPECT_EQ(b[5], "  LinkTrId = " + std::to_string(42 + 2 * i) + ";");
        EXPECT_EQ(b[33], "  Index = " + std::to_string(42 + 2 * i) + ";");
        EXPECT_EQ(b[45], "  MisObjID = " + std::to_string(41 + 2 * i) + ";");
        EXPECT_EQ(b[36], std::string("  Targets = ") + targets[i] + ";") << i;
        EXPECT_EQ(b[6], "  XPos = " + zel::String(static_cast<float>(100 * groupPlace[i]) + anchorX).getText() + ";");
        // The entity repeats the plane's six position and heading lines, 6 to 11, at 38 to 43. A
        // plane and its entity must stay together, so the text has to be the same.
        for (int k = 6; k <= 11; ++k)
            EXPECT_EQ(b[32 + k], b[k]);
        EXPECT_EQ(b[34], b[3]);
        EXPECT_EQ(b[35], b[15]);
        // Entries 4 and 5 are the Germans. The other five share one height and one depth, even the
        // last Frenchman, who comes after the Germans: these values are drawn per side, not per
        // group.
        if (i != 4 && i != 5) {
            ententeHeights.insert(b[7]);
            ententeDepths.insert(b[8]);
        }
    }
    EXPECT_EQ(ententeHeights.size(), 1u);
    EXPECT_EQ(ententeDepths.size(), 1u);
    EXPECT_NE(block(4)[8], block(0)[8]) << "the sides face each other across the area";
    EXPECT_EQ(block(2)[27], "  PayloadId = 2;");
    // Seven planes bring only two new indices, one per side. The British leader and the last
    // Frenchman head groups of their own but do not count as leaders of a side.
    EXPECT_EQ(generator->newPlaneIndices, (std::vector<std::int32_t>{7, 42, 50}));
    EXPECT_EQ(generator->highestIndex, 54);
}

TEST_F(PlaneBlocksTest, KillsSuffixAndSkins)
{
    HistoricalPilotRecord ace{};
    setField(ace.name, "Ace");
    for (int& slot : ace.eventLines)
        slot = -1;
    EventLineRecord line{};
    setField(line.text, "date=19150101 aircraft=fokkerdr1 skin=Red\"Baron");
    ace.eventLines[0] = static_cast<int>(db->eventLines.size());
    db->eventLines.push_back(line);
    db->historicalPilots.push_back(ace);

    const int odd = addHistoricalSquadron("501099", {"date=19150101 aircraft=fokkerdr1 skin=Jasta\"99\tRed"});
    addSquadron(501, 2, odd);
    const int oddSquadron = static_cast<int>(db->squadrons.size()) - 1;

    // The suffix starts at five kills. Pilot number 77 and squadron 99 do not exist: the first
    // falls back to the squadron's skin, the second leaves the skin empty. "FokkerDr1" misses the
    // ace's own line, which is matched with its letter case, but finds the squadron's.
    generator->flights = {entry(0, "Four", 101, 0, "spad7", 0, 4),
                          entry(1, "Five", 101, 1, "spad7", 0, 5),
                          entry(32, "Own skin", 501, 3, "fokkerdr1", 0, 0, 0, 0),
                          entry(33, "Squadron skin", 501, 3, "FokkerDr1", 0, 0, 0, 0),
                          entry(34, "Stale ace", 501, 3, "fokkerdr1", 0, 0, 0, 77),
                          entry(35, "Stale squadron", 501, 99, "fokkerdr1"),
                          entry(36, "Odd skin", 501, oddSquadron, "fokkerdr1")};
    generator->writePlanes(1);
    EXPECT_EQ(block(0)[3], "  Name = \"Four\";");
    EXPECT_EQ(block(1)[3], "  Name = \"Five/5\";");
    EXPECT_EQ(block(1)[34], "  Name = \"Five/5\";");
    EXPECT_EQ(block(0)[16], "  Skin = \"\";");
    EXPECT_EQ(block(1)[16], "  Skin = \"\";") << "a generated squadron has no skin";
    EXPECT_EQ(block(2)[16], "  Skin = \"fokkerdr1\\RedBaron\";") << "the pilot's own skin wins";
    EXPECT_EQ(block(3)[12], "  Script = \"LuaScripts\\WorldObjects\\FokkerDr1.txt\";");
    EXPECT_EQ(block(3)[16], "  Skin = \"fokkerdr1\\501011_fokkerdr1\";")
        << "the ace's lines name the type in lower case only; the squadron's skin is found in any case";
    EXPECT_EQ(block(4)[16], "  Skin = \"fokkerdr1\\501011_fokkerdr1\";");
    EXPECT_EQ(block(5)[16], "  Skin = \"\";");
    EXPECT_EQ(block(6)[16], "  Skin = \"fokkerdr1\\Jasta99Red\";") << "no quote or control character gets through";
}

TEST_F(PlaneBlocksTest, AiLevelsAreRaisedTogetherUntilOneIsStrong)
{
    struct Pilot {
        int skill;
        int kills;
        int missions;
    };
    struct Case {
        std::vector<Pilot> ai;
        std::vector<int> levels;
    };
    // Works out the expected levels with a plain search: add the same number of missions to every
    // AI pilot, starting from 0, and stop at the first number where one of them reaches the
    // threshold. It ends only if missions can lift a pilot that far, and ai must not be empty.
    auto raised = [](const std::vector<Pilot>& ai, int threshold) {
        for (int extra = 0;; ++extra) {
            std::vector<int> levels;
            bool reached = false;
            for (const Pilot& p : ai) {
                levels.push_back(PilotRating::aiLevel(p.skill, p.kills, p.missions + extra));
                reached = reached || levels.back() >= threshold;
            }
            if (reached)
                return levels;
        }
    };
    const std::vector<Case> cases = {
        // Threshold 2 for two or three entries: one AI already at 2 keeps every plain level.
        {{{0, 1, 0}, {0, 0, 0}}, {2, 1}},
        // Nobody at 2: both raised by the 8 missions that lift the first.
        {{{0, 0, 0}, {0, 0, 0}}, {2, 2}},
        {{{10, 0, 0}}, {2}},
        // Threshold 3 for four or more.
        {{{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}, raised({{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}, 3)},
        {{{9, 5, 0}, {0, 0, 0}, {0, 0, 0}}, {4, 1, 1}},
    };
    for (const Case& c : cases) {
        // The player has far more kills and missions than the others, yet he neither counts
        // towards the threshold nor gets a level. In the second case the two AI pilots are still
        // raised. With him, three AI pilots make four entries and move the threshold to 3.
        generator->flights = {entry(0, "Player", 101, 0, "spad7", 10, 90, 900)};
        for (std::size_t i = 0; i < c.ai.size(); ++i)
            generator->flights.push_back(
                entry(24 + static_cast<int>(i), "AI", 501, 3, "fokkerdr1", c.ai[i].skill, c.ai[i].kills,
                      c.ai[i].missions));
        // The lines are set anew because writePlanes inserts at the same place each time; without
        // this, block would still find the right planes but the buffer would grow from case to
        // case.
        setLines(generator->lines, {"before", "after"});
        generator->writePlanes(1);
        EXPECT_EQ(block(0)[17], "  AILevel = 0;");
        for (std::size_t i = 0; i < c.ai.size(); ++i)
            EXPECT_EQ(block(static_cast<int>(i) + 1)[17], "  AILevel = " + std::to_string(c.levels[i]) + ";")
                << c.ai.size() << " " << i;
        // The extra missions serve only to work out the level. Were they written back, a pilot's
        // record would grow each time a mission is made.
        EXPECT_EQ(generator->flights[1].missions, c.ai[0].missions) << "the raise is not booked";
    }
}

TEST_F(PlaneBlocksTest, LoneOrEmptyFlightsAndMissingAttackAreaDoNotHang)
{
    // With the player alone there is no AI pilot who could reach a threshold, so raising missions
    // until one does would not end. The attack area index of -1 also has to be accepted, as there
    // is no object to take a height from.
    generator->attackAreaIndex = -1;
    generator->flights = {entry(0, "Player", 101, 0, "spad7")};
    // Position 2 is the end of the two lines. The block starts with its empty line at 2, so
    // "Plane" is at 3. An empty flight afterwards adds nothing.
    generator->writePlanes(2);
    EXPECT_EQ(generator->lines.getLineCount(), 2 + 51);
    EXPECT_EQ(generator->lines.getLine(3).getText(), "Plane") << "appended at the end";
    generator->flights.clear();
    generator->writePlanes(0);
    EXPECT_EQ(generator->lines.getLineCount(), 2 + 51);
}

// The rewriting.

const std::vector<std::string> optionsTemplate = {
    "# Mission File Version = 1.0;",
    "Options",
    "{",
    "  PlayerConfig = \"LuaScripts\\WorldObjects\\nieuport11.txt\";",
    "  Time = 10:30:0;",
    "  Date = 14.6.1917;",
    "\tHMap = \"graphics\\landscape\\height.ini\";",
    "  Textures = \"graphics\\landscape\\textures.ini\";",
    "  FORESTS = \"graphics\\landscape\\trees\\woods.wds\";",
    "  GuiMap = \"swf\\data\\maps\\05.01.1918.info\";",
    "  SeasonPrefix = \"su\";",
    "  CloudConfig = \"clear\\sky.ini\";",
    "}",
};

TEST_F(MissionGeneratorTest, OptionsBySeasonAndMap)
{
    // Summer on a map other than 1 leaves the five lines exactly as they are, including the tab
    // and the spelling "FORESTS". Winter and autumn switch the landscape folder and write the keys
    // in their normal spelling. Map 1 has one landscape only, so even in winter it gets the summer
    // map file and the prefix "su".
    struct Case {
        int channelMap;
        const char* season;
        std::vector<std::string> lines;  // lines 6 to 10
    };
    const std::vector<Case> cases = {
        {0, "su", {optionsTemplate.begin() + 6, optionsTemplate.begin() + 11}},
        {2, "su", {optionsTemplate.begin() + 6, optionsTemplate.begin() + 11}},
        {0, "wi",
         {"  HMap = \"graphics\\landscape_winter\\height.ini\";",
          "  Textures = \"graphics\\landscape_winter\\textures.ini\";",
          "  Forests = \"graphics\\landscape_winter\\trees\\woods.wds\";", optionsTemplate[9],
          "  SeasonPrefix = \"wi\";"}},
        {0, "au",
         {"  HMap = \"graphics\\landscape_autumn\\height.ini\";",
          "  Textures = \"graphics\\landscape_autumn\\textures.ini\";",
          "  Forests = \"graphics\\landscape_autumn\\trees\\woods.wds\";", optionsTemplate[9],
          "  SeasonPrefix = \"au\";"}},
        {1, "wi",
         {"  HMap = \"graphics\\LANDSCAPE_channel\\height.ini\";",
          "  Textures = \"graphics\\LANDSCAPE_channel\\textures.ini\";",
          "  Forests = \"graphics\\LANDSCAPE_channel\\trees\\woods.wds\";",
          "  GuiMap = \"swf/data/maps/channel_summer.info\";", "  SeasonPrefix = \"su\";"}},
    };
    // The date comes from the career, not from the template's 14.6.1917, and is written without
    // leading zeros: 1.12.1915. The season is set by hand below, so it need not suit the date.
    db->day = 1;
    db->month = 12;
    db->year = 1915;
    for (const Case& c : cases) {
        setLines(generator->lines, optionsTemplate);
        generator->channelMap = c.channelMap;
        generator->season = zel::String(c.season);
        reseed(8);
        generator->writeMission();
        const std::vector<std::string> out = linesOf(generator->lines);
        ASSERT_EQ(out.size(), optionsTemplate.size());
        EXPECT_EQ(out[3], "") << "PlayerConfig is emptied, its line stays";
        EXPECT_EQ(std::vector<std::string>(out.begin() + 6, out.begin() + 11), c.lines) << c.season << c.channelMap;
        EXPECT_EQ(out[5], "  Date = 1.12.1915;");

        zel::Random probe(8);
        // The minute is drawn before the hour, although the hour is written first; swapping the
        // two would change every mission that follows from a seed. The cloud is drawn last, and 0
        // or 1 picks one of the two settings.
        const int minute = probe.getInt(0, 59);
        const int hour = probe.getInt(8, 17);
        const int cloud = probe.getInt(0, 1);
        EXPECT_EQ(out[11], cloud == 0 ? "  CloudConfig = \"clear\\sky.ini\";"
                                      : "  CloudConfig = \"AverageFog\\sky.ini\";");
        EXPECT_EQ(out[4], "  Time = " + std::to_string(hour) + ":" + std::to_string(minute) + ":0;");
        // flights is empty here, so no plane is written and the line count stays the same, but the
        // draws for the two sides are still taken.
        for (int draw = 0; draw < 5; ++draw)
            probe.next();
        EXPECT_EQ(generator->random->next(), probe.next())
            << "behind Options the plane blocks draw five, planes or none";
    }
}

TEST_F(MissionGeneratorTest, TimeAndDrawsOverManySeeds)
{
    std::set<int> hours;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        setLines(generator->lines, optionsTemplate);
        reseed(seed);
        generator->writeMission();
        const std::string time = generator->lines.getLine(4).getText();
        // atoi skips nothing but the number's leading blanks and stops at the colon, so it returns
        // the hour alone. All ten hours from 8 to 17 must turn up over the 400 seeds, so neither
        // end of the range may be lost.
        const int hour = std::atoi(time.c_str() + std::strlen("  Time = "));
        EXPECT_GE(hour, 8);
        EXPECT_LE(hour, 17);
        hours.insert(hour);
    }
    EXPECT_EQ(hours.size(), 10u);
}

TEST_F(MissionGeneratorTest, MissionLogicIsMovedAroundTheAttackArea)
{
    // Covers what decides whether a position moves: it must stand in a block whose name begins
    // with MCU_, in any letter case, and that block must not be MCU_TR_Entity. The Group holds a
    // position of its own and also contains the MCU blocks, so the innermost open block has to be
    // the one that counts.
    setLines(generator->lines, {
                                   "Options",
                                   "{",
                                   "  Time = 10:30:0;",
                                   "}",
                                   "Group",
                                   "{",
                                   "  XPos = 1.5;",
                                   "  mcu_Waypoint",
                                   "  {",
                                   "    XPOS=12.5;",
                                   "    YPos = 20;",
                                   "    ZPos = 3 ;",
                                   "  }",
                                   "  MCU_Timer",
                                   "  {",
                                   "    Time = 2;",
                                   "    XPos = 999999.5;",
                                   "    ZPos = abc;",
                                   "  }",
                                   "  MCU_CMD_AttackArea",
                                   "  {",
                                   "    Objects = [];",
                                   "    XPos = 10.000;",
                                   "    YPos = 1500;",
                                   "    ZPos = -7;",
                                   "  }",
                                   "  MCU_TR_Entity",
                                   "  {",
                                   "    XPos = 5;",
                                   "  }",
                                   "}",
                                   "}",
                               });
    // The attack area lands on base plus offset, 300 - 25.5 = 274.5, and other objects keep their
    // distance from it: the waypoint is 12.5 - 10 = 2.5 away, so it goes to 277. Z works alike: 3
    // + 7 + 100.25 = 110.25. Height is not relative to the area; it only gains the base height, 20
    // + 10 = 30.
    generator->baseX = 300.0f;
    generator->baseY = 10.0f;
    generator->baseZ = 100.0f;
    generator->offsetX = -25.5f;
    generator->offsetY = 0.0f;
    generator->offsetZ = 0.25f;
    // Set by hand in place of the indices writePlanes collects. With no flights these two remain
    // the whole list, and the attack area's Objects line must name them in this order.
    generator->newPlaneIndices = {41, 47};
    reseed(1);
    generator->writeMission();
    const std::vector<std::string> out = linesOf(generator->lines);
    ASSERT_EQ(out.size(), 32u);
    EXPECT_EQ(out[6], "  XPos = 1.5;") << "outside an MCU_ block";
    EXPECT_EQ(out[9], "    XPos = 277;");
    EXPECT_EQ(out[10], "    YPos = 30;");
    EXPECT_EQ(out[11], "    ZPos = 110.25;");
    EXPECT_EQ(out[15], "    Time = 2;") << "only the Options block's time is drawn";
    EXPECT_EQ(out[16], "    XPos = 1.00026e+006;") << "six significant digits";
    EXPECT_EQ(out[17], "    ZPos = 107.25;") << "no number reads as 0";
    EXPECT_EQ(out[21], "    Objects = [41,47];");
    EXPECT_EQ(out[22], "    XPos = 274.5;");
    EXPECT_EQ(out[23], "    YPos = 1510;");
    EXPECT_EQ(out[24], "    ZPos = 100.25;");
    EXPECT_EQ(out[28], "    XPos = 5;") << "entities keep their place";
    EXPECT_EQ(out[31], "}") << "a brace with nothing open changes nothing";

    // With no new planes the list is written empty, and the 3 from the template goes: the line is
    // replaced, not added to. Replaced lines get an indent of four blanks whatever they had
    // before.
    generator->newPlaneIndices.clear();
    setLines(generator->lines, {"MCU_CMD_AttackArea", "{", "  Objects = [3];", "}"});
    generator->writeMission();
    EXPECT_EQ(generator->lines.getLine(2).getText(), "    Objects = [];");
}

// The whole road.

class MissionRoadTest : public MissionGeneratorTest {
protected:
    void SetUp() override
    {
        MissionGeneratorTest::SetUp();
        makeRoadCareer();
    }

    void makeRoadCareer()
    {
        // Kept apart from SetUp so that a test can rebuild the same career in a fresh database. It
        // ends with reseed, which puts the random source back to the same point as well.
        makeCareer();
        db->year = 1917;
        db->month = 1;
        db->day = 10;
        db->careerSeed = 20170110;
        // Squadron 0 is the player's, so his base and map decide where the mission takes place.
        // Map 1 in January exercises the case where the landscape ignores the winter. The quotes
        // in the pilot's name and his 6 kills run the name rules through the whole road.
        db->squadrons[0].channelMap = 1;
        db->squadrons[0].baseX = 120000.0f;
        db->squadrons[0].baseY = 35.5f;
        db->squadrons[0].baseZ = 80000.0f;
        setField(db->pilots[0].name, "Jules \"Le Chat\" Vedrines");
        db->pilots[0].kills = 6;
        reseed(777);
    }

    std::string missionPath() const { return folder + "/rof/data/Missions/VornMission.Mission"; }
};

TEST_F(MissionRoadTest, SmallTemplateGivesTheExpectedMission)
{
    makeSimulator();
    // A report from an earlier flight, put there before the mission is made. The generator notes
    // what the log folder holds beforehand, which is why logFolderBefore counts one entry below.
    writeFile(folder + "/rof/data/missionReport(2017-01-10)[0].txt", "T:0 AType:15 VER:17\n");
    ASSERT_TRUE(generator->generateMission(smallTemplate.c_str()));
    const std::string written = readFile(missionPath());
    const std::string expected = readFile(smallExpected);
    // On a difference the mission is stored next to the scratch folder, not in it, so it can be
    // laid beside the expected file after the test. An expected file that is empty fails on its
    // own line below, so two empty texts cannot pass for a match.
    if (written != expected)
        writeFile(folder + "/../SmallTemplate.actual.Mission", written);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(written, expected);
    EXPECT_EQ(generator->logFolderBefore.getCount(), 1u);
    ASSERT_GE(generator->flights.size(), 2u);
    EXPECT_EQ(generator->flights[0].pilot, db->playerPilot);

    // The same seed and generator state write the same file again.
    reseed(777);
    ASSERT_TRUE(generator->generateMission(smallTemplate.c_str()));
    EXPECT_EQ(readFile(missionPath()), expected);
}

std::string trimmed(const std::string& text)
{
    return zel::String(text).trim(' ').trim('\t').getText();
}

std::string lowered(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for letters beyond ASCII.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string keyOfLine(const std::string& line)
{
    // Without an equals sign find gives npos and substr returns the whole line, so braces and
    // block names come out as keys too; the test below relies on this for "{" and "}".
    return lowered(trimmed(line.substr(0, line.find('='))));
}

TEST_F(MissionRoadTest, AuthoredTemplateKeepsItsLinesAndBalance)
{
    makeSimulator();
    EntireFile original;
    ASSERT_TRUE(original.loadFile(authoredTemplate.c_str()));
    const std::vector<std::string> before = linesOf(original);
    const std::set<std::string> optionKeys = {"playerconfig", "hmap",        "textures", "forests",
                                              "guimap",       "seasonprefix", "cloudconfig", "date"};

    for (unsigned seed = 1; seed <= 24; ++seed) {
        // Seeds 1 to 24 go through each month twice, from 2 for seed 1 to 1 for seed 24, and odd
        // seeds use map 1. The random source is not reseeded here, so each mission continues the
        // draws of the one before.
        db->careerSeed = static_cast<int>(seed);
        db->month = 1 + static_cast<int>(seed) % 12;
        db->squadrons[0].channelMap = seed % 2;
        ASSERT_TRUE(generator->generateMission(authoredTemplate.c_str())) << seed;
        const std::vector<std::string> buffer = linesOf(generator->lines);
        const std::size_t inserted = 51 * generator->flights.size();
        ASSERT_EQ(buffer.size(), before.size() + inserted);

        int depth = 0;
        for (const std::string& line : buffer) {
            if (trimmed(line) == "{") {
                ++depth;
            } else if (trimmed(line) == "}") {
                // Checked at each closing brace and not just at the end, since a brace closed too
                // early and opened again later would still add up to 0.
                ASSERT_GE(--depth, 0);
            }
        }
        EXPECT_EQ(depth, 0);

        std::size_t planesAt = 0;
        // Finds the first plane block by its empty line followed by "Plane", and stops at the
        // first hit. The line before it must be the brace that closes Options, which is where the
        // planes belong.
        for (std::size_t j = 0; j + 1 < buffer.size() && planesAt == 0; ++j)
            if (buffer[j].empty() && buffer[j + 1] == "Plane")
                planesAt = j;
        ASSERT_GT(planesAt, 0u);
        EXPECT_EQ(buffer[planesAt - 1], "}");

        std::vector<std::string> blocks;
        // Walks the original and matches each line with its place in the result: the same number
        // before the planes, and later by the inserted amount after them. Four planes insert 204
        // lines, so an original line planesAt is found at planesAt + 204.
        for (std::size_t i = 0; i < before.size(); ++i) {
            const std::string& line = before[i];
            const std::string& out = buffer[i < planesAt ? i : i + inserted];
            const std::string key = keyOfLine(line);
            // The innermost block is read before a brace changes the stack, so a line belongs to
            // the block that is open around it. An opening brace pushes the line above it, which
            // holds the block's name.
            const std::string block = blocks.empty() ? "" : lowered(blocks.back());
            if (key == "{")
                blocks.push_back(trimmed(before[i - 1]));
            else if (key == "}")
                blocks.pop_back();

            const bool moved = (key == "xpos" || key == "ypos" || key == "zpos") && block.rfind("mcu_", 0) == 0 &&
                               block != "mcu_tr_entity";
            // For moved positions only the indent and the key are checked, as the numbers depend
            // on the draws and are covered by the tests above. Lines whose key is in optionKeys
            // are passed over, and any line left must be exactly as in the template.
            if (moved) {
                EXPECT_EQ(out.rfind("    " + trimmed(line.substr(0, line.find('='))) + " = ", 0), 0u) << out;
            } else if (key == "objects" && block == "mcu_cmd_attackarea") {
                EXPECT_EQ(out, "    Objects = [" + std::to_string(generator->newPlaneIndices[0]) + "," +
                                   std::to_string(generator->newPlaneIndices[1]) + "];");
            } else if (key == "time" && block == "options") {
                EXPECT_NE(out, line) << "the hour is drawn from 8 to 17";
            } else if (optionKeys.count(key) == 0) {
                EXPECT_EQ(out, line) << "line " << i << " seed " << seed;
            }
        }
        EXPECT_TRUE(blocks.empty());
    }
}

TEST_F(MissionRoadTest, NothingIsWrittenWhenSomethingIsMissing)
{
    // Each case takes away one thing the road needs and names a part of the message it must leave
    // in problem. prepare receives the fixture itself, as some cases change the career and others
    // the files or the settings.
    struct Case {
        const char* what;
        void (*prepare)(MissionRoadTest&);
        std::string templateFile;
        const char* problem;
    };
    const std::string noArea = folder + "/noarea.Mission";
    writeFile(noArea, "Options\r\n{\r\n  Time = 1:0:0;\r\n}\r\nMCU_Timer\r\n{\r\n  ZPos = 1;\r\n}\r\n");
    const std::vector<Case> cases = {
        {"missing template", [](MissionRoadTest&) {}, folder + "/none.Mission", "could not be read"},
        {"template without attack area", [](MissionRoadTest&) {}, noArea, "no MCU_CMD_AttackArea"},
        {"real mission without attack area", [](MissionRoadTest&) {}, realMission, "no MCU_CMD_AttackArea"},
        {"no career", [](MissionRoadTest& t) { t.db.reset(); }, smallTemplate, "no career"},
        {"player outside the pilots", [](MissionRoadTest& t) { t.db->playerPilot = 9999; }, smallTemplate,
         "no career"},
        {"no German squadron",
         [](MissionRoadTest& t) {
             for (SquadronRecord& s : t.db->squadrons)
                 if (s.country >= 500)
                     s.country = 102;
         },
         smallTemplate, "No flight"},
        {"no simulator folder", [](MissionRoadTest&) { Configuration::reset(); }, smallTemplate,
         "Rise of Flight folder was not found"},
        {"no missions folder",
         [](MissionRoadTest& t) { std::system(("rm -rf '" + t.folder + "/rof/data/Missions'").c_str()); },
         smallTemplate, "could not be written: No such file or directory"},
    };
    // Everything is rebuilt before prepare runs: the simulator folder and settings, an earlier
    // mission, and the career. This order matters, because one case resets the settings, one
    // deletes the missions folder and one drops the database, and the next case must not feel it.
    for (const Case& c : cases) {
        makeSimulator();
        const std::string previous = "previous mission\r\n";
        writeFile(missionPath(), previous);
        db.reset(new Database());
        makeRoadCareer();
        c.prepare(*this);
        EXPECT_FALSE(generator->generateMission(c.templateFile.c_str())) << c.what;
        EXPECT_NE(generator->problem.getText().find(c.problem), std::string::npos)
            << c.what << ": " << generator->problem.getText();
        // In the last case the missions folder has been deleted along with the old mission, so
        // there is no file to compare. In the others the old mission must still be there,
        // unchanged.
        std::ifstream stillThere(missionPath(), std::ios::binary);
        if (stillThere) {
            EXPECT_EQ(readFile(missionPath()), previous) << c.what;
        }
    }
    db.reset(new Database());
}

// What the template is decides what the page says or the mission holds: a
// byte-order mark is left out of the mission, as the editor writes none; a
// template over the bound is refused with its size and the bound.
TEST_F(MissionRoadTest, TemplateByteOrderMarkAndSize)
{
    makeSimulator();
    const std::string withMark = folder + "/mark.Mission";
    // The three bytes of the mark are put in front of the same template, so the two missions can
    // be compared in full.
    writeFile(withMark, "\xEF\xBB\xBF" + readFile(smallTemplate));
    const std::string oversized = folder + "/oversized.Mission";
    writeFile(oversized, readFile(smallTemplate));
    // 32 << 20 is 33554432, and one more byte gives the 33554433 in the message. The file is a
    // good template that has only been lengthened with zero bytes, so its size is the one reason
    // to refuse it.
    std::filesystem::resize_file(oversized, (std::uintmax_t(32) << 20) + 1);
    struct Case {
        const char* what;
        std::string templateFile;
        const char* problem;  // empty: written
    };
    const Case cases[] = {
        {"no mark", smallTemplate, ""},
        {"a UTF-8 byte-order mark", withMark, ""},
        {"one byte over 32 MB", oversized,
         "The mission template could not be read. It holds 33554433 bytes, more than the 33554432 bytes such a "
         "file may hold."},
    };
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same seed for each case makes the first two missions comparable; without it the
        // second would continue the draws and differ for that reason alone.
        reseed(777);
        writeFile(missionPath(), "previous mission\r\n");
        testing::internal::CaptureStderr();
        const bool written = generator->generateMission(c.templateFile.c_str());
        testing::internal::GetCapturedStderr();
        // An empty problem text marks the cases that must succeed, and the next line also demands
        // that the generator's own text is empty then.
        EXPECT_EQ(written, *c.problem == '\0');
        EXPECT_EQ(generator->problem.getText(), c.problem);
        const std::string mission = readFile(missionPath());
        if (!written) {
            EXPECT_EQ(mission, "previous mission\r\n");
            continue;
        }
        EXPECT_EQ(mission.rfind("\xEF\xBB\xBF", 0), std::string::npos);
        // The first mission written becomes the measure for the later one, so the case without a
        // mark has to come first in the list.
        if (expected.empty())
            expected = mission;
        EXPECT_EQ(mission, expected) << "the mark is all that differs";
    }
}

// A template that is no regular file or is past any editor's size is not
// read: the road stops at once with the reason and the old mission stays.
TEST_F(MissionRoadTest, HostileTemplatesAreRefusedPromptly)
{
    makeSimulator();
    const std::string previous = "previous mission\r\n";
    writeFile(missionPath(), previous);
    // The callback returns true only if three things hold: nothing was generated, the reason says
    // the template could not be read, and the old mission is untouched. The size passed in, 1 <<
    // 30 bytes, is 32 times the bound checked in the test above.
    hostile::expectRefusedPromptly(folder + "/hostile.Mission", std::uint64_t(1) << 30, [this, &previous] {
        return !generator->generateMission((folder + "/hostile.Mission").c_str()) &&
               generator->problem.getText().find("could not be read") != std::string::npos &&
               readFile(missionPath()) == previous;
    });
}

} // namespace
