/*
 * Checks how the combat report turns a simulator log into pilot entries, kill credits, a text
 * report and a link to the career's flight. Most tests build a log from text lines, with the spawn
 * lines of the planes before the events that refer to them, load it through the fixture and then
 * read the entries or the captured error output. Entries refer to one another by their index in
 * the list, which follows the order of the spawn lines, and not by object id. Within a test the
 * same report loads one log after another, so the tables also rely on each load dropping the
 * entries of the one before. The report holds a pointer to the fixture's flight list, which is why
 * tests refill that list before loading.
 */
#include "career/CombatReport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "CombatReportFixture.h"
#include "career/CombatReportEntry.h"
#include "career/MissionGenerator.h"

namespace {

// Two German planes (10 and 30) and a British one (20), each with its pilot
// object one above the plane's id.
const std::vector<std::string> threePlanes = {
    "T:1 AType:12 ID:10 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot A PID:-1",
    "T:1 AType:12 ID:11 TYPE:Common Bot COUNTRY:501 NAME: PID:10",
    "T:1 AType:12 ID:20 TYPE:F.E.2b COUNTRY:101 NAME:Pilot B PID:-1",
    "T:1 AType:12 ID:21 TYPE:Common Bot COUNTRY:101 NAME: PID:20",
    "T:1 AType:12 ID:30 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot C PID:-1",
    "T:1 AType:12 ID:31 TYPE:Common Bot COUNTRY:501 NAME: PID:30",
};

// The text is cut at the first slash and trimmed of blanks on both sides, so "  Rene Fonck / 12"
// gives "Rene Fonck". A slash that comes first after trimming does not cut, as the name would be
// empty.
TEST(CombatReportNames, NameBeforeSlash)
{
    struct Case { const char* text; const char* name; };
    const Case cases[] = {
        {"  Rene Fonck / 12", "Rene Fonck"},
        {"Rene Fonck", "Rene Fonck"},
        {" /Rene Fonck", "/Rene Fonck"},  // nothing before the slash: the whole trimmed text
        {"", ""},
        {"   ", ""},
        {"Rene Fonck\t", "Rene Fonck\t"},  // only blanks are trimmed
        {"a/b/c", "a"},
        {"Max Immelmann/15  ", "Max Immelmann"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CombatReport::nameBeforeSlash(c.text).getText(), c.name) << "[" << c.text << "]";
}

TEST(CombatReportNames, ListingsStartEmpty)
{
    const MissionGenerator generator;
    EXPECT_EQ(generator.logFolderBefore.getCount(), 0u);
}

// The default has to be -1 because 0 is a real value for these fields: entry 0 can be a shooter,
// and a flight may carry pilot number 0.
TEST(CombatReportNames, NewEntryPointsNowhere)
{
    const CombatReportEntry entry;
    for (std::int32_t index : {entry.bodyId, entry.shotDownBy, entry.shotDownByOwn, entry.careerPilot})
        EXPECT_EQ(index, -1);
    // These three are filled from the matching flight. An entry without one keeps -1, which tells
    // "not known" from a pilot with no kills or missions.
    EXPECT_EQ(entry.skill, -1);
    EXPECT_EQ(entry.careerKills, -1);
    EXPECT_EQ(entry.careerMissions, -1);
    EXPECT_EQ(entry.dead, 0);
    EXPECT_EQ(entry.damage, 0.0f);
}

// The lists are changed in the copy and looked up in the original, so storage shared between the
// two would show at once.
TEST(CombatReportNames, CopiedEntryOwnsItsLists)
{
    CombatReportEntry entry;
    entry.name = "Pilot";
    entry.kills = {3};
    entry.damagedBy = {1, 1};
    CombatReportEntry copy = entry;
    copy.kills.push_back(4);
    copy.damagedBy.clear();
    copy.name = "Other";
    EXPECT_EQ(entry.kills, std::vector<std::int32_t>{3});
    EXPECT_EQ(entry.damagedBy, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(entry.name, "Pilot");
    // Assigning to an existing entry runs the assignment operator, not the copy constructor used
    // above, so it is checked on its own.
    CombatReportEntry assigned;
    assigned = entry;
    assigned.damagedEntries.push_back(2);
    EXPECT_TRUE(entry.damagedEntries.empty());
}

TEST_F(CombatReportTest, CreditsKillsDamageAndDeaths)
{
    // What one entry must hold after the events. shotDownBy and shotDownByOwn are entry indexes,
    // so plane 20 appears as 1 and plane 30 as 2.
    struct Outcome {
        int shotDown;
        int shotDownBy;
        int shotDownByOwn;
        int kill; // the one entry shot down, -1 for none
        // Set when the pilot object itself is destroyed (AType:3 on 11, 21 or 31). Injury alone
        // can set dead while this stays 0, as the 0.978 row shows.
        int pilotKilled;
        int dead;
        // The percentage is cut, not rounded: 0.978 gives 97, and 0.29 gives 28 because the
        // nearest binary value lies just below 0.29.
        int injuryPercent;
    };
    struct Case {
        const char* name;
        std::vector<std::string> events;
        // The expected state of planes 10, 20 and 30, in that order.
        Outcome a, b, c;
    };
    const Outcome untouched{0, -1, -1, -1, 0, 0, 0};
    // A downing by an enemy fills the victim's shotDownBy and the attacker's kills; one by the own
    // country fills shotDownByOwn and earns no kill. With AID:-1 the last hitter is taken instead:
    // after hits by 30 and then 20 on plane 10, entry 1 gets the kill. Reversing those hits blames
    // entry 2 and credits nobody. An attacker named in the log takes precedence over such a guess,
    // and a second enemy downing of the same plane adds nothing.
    const Case cases[] = {
        {"destroyed by itself", {"AType:3 AID:10 TID:10"}, {1, -1, -1, -1, 0, 0, 0}, untouched, untouched},
        {"destroyed without a hit", {"AType:3 AID:-1 TID:10"}, {1, -1, -1, -1, 0, 0, 0}, untouched, untouched},
        {"enemy kill", {"AType:3 AID:20 TID:10"}, {1, 1, -1, -1, 0, 0, 0}, {0, -1, -1, 0, 0, 0, 0}, untouched},
        {"only the first enemy is credited",
         {"AType:3 AID:20 TID:30", "AType:3 AID:10 TID:30", "AType:3 AID:20 TID:30"},
         untouched, {0, -1, -1, 2, 0, 0, 0}, {1, 1, -1, -1, 0, 0, 0}},
        {"own country kill, then an enemy's",
         {"AType:3 AID:30 TID:10", "AType:3 AID:20 TID:10"},
         {1, 1, 2, -1, 0, 0, 0}, {0, -1, -1, 0, 0, 0, 0}, untouched},
        {"unknown attacker: the last enemy hitter is credited",
         {"AType:1 AID:30 TID:10", "AType:2 DMG:0.1 AID:20 TID:10", "AType:3 AID:-1 TID:10"},
         {1, 1, -1, -1, 0, 0, 0}, {0, -1, -1, 0, 0, 0, 0}, untouched},
        {"unknown attacker: the last hitter is of the own country",
         {"AType:1 AID:20 TID:10", "AType:1 AID:30 TID:10", "AType:3 AID:-1 TID:10"},
         {1, -1, 2, -1, 0, 0, 0}, untouched, untouched},
        {"a downing by the own country stands against a guess from a later own hit",
         {"AType:3 AID:30 TID:10", "AType:1 AID:10 TID:10"},
         {1, -1, 2, -1, 0, 0, 0}, untouched, untouched},
        {"hits on the pilot count for the plane",
         {"AType:1 AID:21 TID:11", "AType:3 AID:-1 TID:10"},
         {1, 1, -1, -1, 0, 0, 0}, {0, -1, -1, 0, 0, 0, 0}, untouched},
        {"head shot, then the plane itself",
         {"AType:3 AID:20 TID:11", "AType:3 AID:20 TID:10"},
         {1, 1, -1, -1, 1, 1, 100}, {0, -1, -1, 0, 0, 0, 0}, untouched},
        {"pilot killed by his own side", {"AType:3 AID:30 TID:11"}, {1, -1, 2, -1, 1, 1, 100}, untouched, untouched},
        {"0.977 survives, 0.978 dies",
         {"AType:2 DMG:0.977 AID:20 TID:11", "AType:2 DMG:0.978 AID:20 TID:31"},
         {0, -1, -1, -1, 0, 0, 97}, untouched, {0, -1, -1, -1, 0, 1, 97}},
        {"0.29 is 28 percent", {"AType:2 DMG:0.29 AID:20 TID:11"}, {0, -1, -1, -1, 0, 0, 28}, untouched, untouched},
        {"injuries add up and stop at 100",
         {"AType:2 DMG:0.5 AID:20 TID:11", "AType:2 DMG:1.0 AID:20 TID:11"},
         {0, -1, -1, -1, 0, 1, 100}, untouched, untouched},
        {"damage to the plane is no injury",
         {"AType:2 DMG:0.99 AID:20 TID:10", "AType:2 DMG:1e39 AID:20 TID:10"},
         untouched, untouched, untouched},
        {"a huge injury stays 100", {"AType:2 DMG:1e39 AID:20 TID:11"}, {0, -1, -1, -1, 0, 1, 100}, untouched,
         untouched},
        {"events on unknown objects change nothing",
         {"AType:3 AID:20 TID:99", "AType:2 DMG:0.9 AID:20 TID:-1", "AType:3 AID:20", "AType:3 TID:0",
          "atype:012 AID:20 TID:10", "AType:3.0 AID:20 TID:10"},
         untouched, untouched, untouched},
    };
    for (const Case& c : cases) {
        // The planes go in front of the events because an event on an object that has not spawned
        // changes nothing.
        std::vector<std::string> lines = threePlanes;
        lines.insert(lines.end(), c.events.begin(), c.events.end());
        analyseLog(lines);
        // The list is fetched again after each load, since loading rebuilds the entries. Three
        // entries here also show that none are left over from the previous case.
        const std::vector<CombatReportEntry>& entries = report.getEntries();
        ASSERT_EQ(entries.size(), 3u) << c.name;
        const Outcome* expected[] = {&c.a, &c.b, &c.c};
        for (int i = 0; i < 3; ++i) {
            const CombatReportEntry& e = entries[static_cast<std::size_t>(i)];
            const Outcome& o = *expected[i];
            const std::string where = std::string(c.name) + ", entry " + std::to_string(i);
            EXPECT_EQ(e.shotDown, o.shotDown) << where;
            EXPECT_EQ(e.shotDownBy, o.shotDownBy) << where;
            EXPECT_EQ(e.shotDownByOwn, o.shotDownByOwn) << where;
            // The whole list is compared, so a victim credited twice fails too. The braces make a
            // vector with the one element o.kill, not a vector of that length.
            EXPECT_EQ(e.kills, o.kill < 0 ? std::vector<int>{} : std::vector<int>{o.kill}) << where;
            EXPECT_EQ(e.pilotKilled, o.pilotKilled) << where;
            EXPECT_EQ(e.dead, o.dead) << where;
            EXPECT_EQ(e.injuryPercent, o.injuryPercent) << where;
        }
    }
}

TEST_F(CombatReportTest, KeepsHitsDamageAndFlightState)
{
    std::vector<std::string> lines = threePlanes;
    // Plane 10 takes off and then lands; plane 20 lands and then takes off, the second time under
    // its crew's id 21. Object 77 never spawns and appears once as attacker and once as target.
    lines.insert(lines.end(), {
        "AType:12 ID:10 TYPE:Other COUNTRY:101 NAME:Again PID:-1",  // seen before: ignored
        "AType:5 PID:10", "AType:6 PID:10", "AType:6 PID:20", "AType:5 PID:21",
        "AType:1 AID:20 TID:10", "AType:2 DMG:0.25 AID:21 TID:10", "AType:2 DMG:0.125 AID:20 TID:11",
        "AType:2 DMG:0.5 AID:77 TID:10", "AType:1 AID:10 TID:77",
    });
    analyseLog(lines);
    const std::vector<CombatReportEntry>& e = report.getEntries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].name, "Pilot A");
    EXPECT_EQ(e[0].type, "Albatros D.II");
    EXPECT_EQ(e[0].country, 501);
    EXPECT_EQ(e[0].objectId, 10);
    EXPECT_EQ(e[0].bodyId, 11);
    EXPECT_EQ(e[0].flightState, 1);  // the last of take-off and landing stands
    // AType:5 is a take-off and gives state 2, AType:6 is a landing and gives state 1. State 0
    // means that neither was logged.
    EXPECT_EQ(e[1].flightState, 2);
    EXPECT_EQ(e[2].flightState, 0);
    // 0.25 from crew object 21 plus 0.5 from the unknown object 77: damage counts even when its
    // source has no entry. The 0.125 dealt to object 11 goes to the pilot's injury instead.
    EXPECT_FLOAT_EQ(e[0].damage, 0.75f);
    EXPECT_FLOAT_EQ(e[0].injury, 0.125f);
    // One element per hit, repeats kept: the plain hit, the damage by 21 and the damage to the
    // pilot all lead back to entry 1. The hit by 77 is missing because there is no entry to name.
    EXPECT_EQ(e[0].damagedBy, (std::vector<std::int32_t>{1, 1, 1}));
    EXPECT_EQ(e[1].damagedEntries, (std::vector<std::int32_t>{0, 0, 0}));
    // Plane 10 did hit something, but its target 77 has no entry, so nothing is listed.
    EXPECT_TRUE(e[0].damagedEntries.empty());
    EXPECT_EQ(report.findEntry(11), 0);
    // -1 stands for "no object" and must not match an entry whose bodyId is still -1.
    EXPECT_EQ(report.findEntry(-1), -1);
    EXPECT_TRUE(report.isPilotId(21));
    EXPECT_FALSE(report.isPilotId(20));
    EXPECT_FALSE(report.isPilotId(99));

    // Analysing again starts afresh.
    ASSERT_FALSE(report.analyse());
    // A second pass that kept the old state would double the lists, giving six hits in damagedBy
    // instead of three. The false result above follows from the empty flight list, which maps no
    // pilot.
    EXPECT_EQ(report.getEntries().size(), 3u);
    EXPECT_EQ(report.getParsedLines().size(), lines.size());
    EXPECT_EQ(report.getEntries()[0].damagedBy.size(), 3u);
}

// Ids are read as the leading number of their text, whether it takes the
// eight-digit way or not.
TEST_F(CombatReportTest, IdsReadAsTheNumberTheySpell)
{
    // The id in the spawn line, the id as the destroying event spells it, and whether both mean
    // the same object.
    struct Case { const char* spawned; const char* target; bool hit; };
    // Reading stops at the first character that is no digit, so "50x" is 50 and "5O", with a
    // letter, is 5. The "5?" row guards the digit check: '?' lies 15 above '0', so taking it for a
    // digit would give 5 * 10 + 15 = 65 and hit the wrong plane. The nine-character ids cover the
    // step beyond eight digits.
    const Case cases[] = {
        {"50", "50", true},
        {"50", "00000050", true},
        {"50", "000000050", true},
        {"12345678", "12345678", true},
        {"123456789", "123456789", true},
        {"50", "+50", true},
        {"50", "50x", true},
        {"50", "5O", false},
        {"65", "5?", false},
        {"50", "5", false},
        {"50", "500", false},
        {"2147483647", "99999999999", true},  // saturated at the int limit
    };
    for (const Case& c : cases) {
        // The attacker is -1 and no hit precedes it, so shotDown alone tells whether the target id
        // was recognised.
        analyseLog({std::string("AType:12 ID:") + c.spawned + " TYPE:A COUNTRY:101 NAME:Solo PID:-1",
                    std::string("AType:3 AID:-1 TID:") + c.target});
        ASSERT_EQ(report.getEntries().size(), 1u) << c.target;
        EXPECT_EQ(report.getEntries()[0].shotDown, c.hit ? 1 : 0) << c.spawned << " " << c.target;
    }
}

// Entries are found by lookups, not walked: after every line the answer must
// still be the first entry, in list order, that holds the id as its plane or
// its current body, and the id is a crew's when that entry holds it as body. Ids here collide on purpose: crews take planes' ids and
// each other's, turrets take over bodies, planes spawn twice.
TEST_F(CombatReportTest, FindEntryIsTheFirstEntryHoldingTheIdAfterEveryLine)
{
    // The seed is fixed and the standard defines this generator's output, so a failure repeats
    // with the same lines.
    std::mt19937 random(7);
    std::vector<std::string> lines;
    for (int i = 0; i < 160; ++i) {
        // Ids run from -2 to 47, so some spawn lines carry a negative id, which no lookup may
        // find.
        const int id = static_cast<int>(random() % 50) - 2;
        // About one line in three spawns a plane; the others are crew objects whose PID, 0 to 49,
        // may name a plane, another crew object or nothing yet.
        if (random() % 3 == 0)
            lines.push_back("T:1 AType:12 ID:" + std::to_string(id) + " TYPE:A COUNTRY:101 NAME:P PID:-1");
        else
            lines.push_back("T:1 AType:12 ID:" + std::to_string(id) + " TYPE:Bot COUNTRY:101 NAME: PID:" +
                            std::to_string(random() % 50));
    }
    // Growing prefixes of 1, 4, 7 and so on up to all 160 lines are each loaded from scratch, so a
    // wrong lookup shows close to the line that caused it.
    for (std::size_t count = 1; count <= lines.size(); count += 3) {
        analyseLog(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(count)));
        const std::vector<CombatReportEntry>& entries = report.getEntries();
        // The range reaches past both ends of the generated ids, so ids that no line contains are
        // asked for as well.
        for (int id = -3; id < 52; ++id) {
            // The plain walk through the list is the reference for the lookup. It skips negative
            // ids, because a bodyId of -1 means no crew object and would otherwise match a search
            // for -1.
            int first = -1;
            for (std::size_t i = 0; i < entries.size() && first < 0 && id >= 0; ++i)
                if (entries[i].objectId == id || entries[i].bodyId == id)
                    first = static_cast<int>(i);
            ASSERT_EQ(report.findEntry(id), first) << "id " << id << " after " << count << " lines";
            // An id that the first entry holds both as plane and as body counts as the plane's, so
            // isPilotId must be false for it.
            const bool crew = first >= 0 && entries[static_cast<std::size_t>(first)].objectId != id &&
                              entries[static_cast<std::size_t>(first)].bodyId == id;
            ASSERT_EQ(report.isPilotId(id), crew) << "id " << id << " after " << count << " lines";
        }
    }
}

TEST_F(CombatReportTest, WarnsAboutACrewObjectOfAnUnknownPlane)
{
    std::vector<std::string> lines = threePlanes;
    // Object 91 names plane 90 as its parent, and no line spawns 90.
    lines.push_back("AType:12 ID:91 TYPE:BotGunnerFe2_sing COUNTRY:101 NAME: PID:90");
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\n";
    // The log is written and loaded by hand because analyseLog strips log lines from the text it
    // returns, and the warning is looked for in the unfiltered output.
    write("warn[0].txt", bytes);
    ::testing::internal::CaptureStderr();
    report.loadLog(path("warn[0].txt"));
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(diagnostics.find("[CombatReport] Plane with ID 90 was not found\n"), std::string::npos) << diagnostics;
}

// A name from the save or the mission log stays within its line of the
// report, every byte a log line may not show escaped: a line end in a pilot's
// name from a save made a line of its own that read as a log line.
TEST_F(CombatReportTest, ANameCannotStartALineOfTheReport)
{
    struct Case {
        const char* flightName;
        std::string logName;
        std::vector<std::string> lines;
    };
    // Each pair still maps, since both names are cut at the slash before they are compared; that
    // way the MAPPING line shows the career's name and the Name line the log's.
    const Case cases[] = {
        {"Pilot A/\n!! 9 [SyncHandler] forged", "Pilot A",
         {"Name: Pilot A\n", "MAPPING FOR Pilot A/\\x0A!! 9 [SyncHandler] forged TO 4 SUCCESSFUL\n"}},
        {"Pilot A", "Pilot A/\x1B[2J\x0B\xC2\x9B",
         {"Name: Pilot A/\\x1B[2J\\x0B\\xC2\\x9B\n", "MAPPING FOR Pilot A TO 4 SUCCESSFUL\n"}},
        // The career's name is the program's own text: its letters show. The
        // log's is the simulator's, whose code page the program cannot know.
        {"Friedrich-Karl von Sch\xF6nberg", "Friedrich-Karl von Sch\xF6nberg",
         {"Name: Friedrich-Karl von Sch\\xF6nberg\n",
          "MAPPING FOR Friedrich-Karl von Sch\xC3\xB6nberg TO 4 SUCCESSFUL\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flightName);
        // The report reads this vector through its pointer, so clearing and refilling it is enough
        // to change the flight for the next load.
        flights.clear();
        addFlight(c.flightName, 501, 4);
        const std::string text = analyseLog(
            {"AType:12 ID:10 TYPE:Albatros D.II COUNTRY:501 NAME:" + c.logName + " PID:-1",
             "AType:12 ID:11 TYPE:Common Bot COUNTRY:501 NAME: PID:10", "AType:10 PLID:10 PID:11",
             "AType:16 BOTID:11"});
        // If the line end got through, the rest, "!! 9 [SyncHandler] forged", would look like a
        // log line and be filtered out of the text. The full MAPPING line would then not be found,
        // so this check catches it.
        for (const std::string& line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
        // First and last position agree when the word occurs at most once.
        EXPECT_EQ(text.find("forged"), text.rfind("forged")) << text;
    }
}

TEST_F(CombatReportTest, WritesTheReportToStandardError)
{
    addFlight("Pilot A", 501, 4);
    bool result = false;
    // Pilot A destroys both plane 20 and its pilot 21, which counts as one kill. Pilot C destroys
    // himself and is reported as crashed. Pilot D is downed by an unknown attacker after a hit
    // from plane 30, so the blame falls on his own side.
    const std::string text = analyseLog(
        {"AType:12 ID:10 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot A/7 PID:-1",
         "AType:12 ID:11 TYPE:Common Bot COUNTRY:501 NAME: PID:10", "AType:10 PLID:10 PID:11",
         "AType:12 ID:20 TYPE:F.E.2b COUNTRY:101 NAME:Pilot B PID:-1",
         "AType:12 ID:21 TYPE:Common Bot COUNTRY:101 NAME: PID:20", "AType:5 PID:10",
         "AType:2 DMG:0.5 AID:20 TID:10", "AType:2 DMG:0.29 AID:20 TID:11", "AType:3 AID:10 TID:20",
         "AType:3 AID:10 TID:21", "AType:6 PID:10", "AType:16 BOTID:11",
         "AType:12 ID:30 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot C PID:-1", "AType:3 AID:30 TID:30",
         "AType:12 ID:40 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot D PID:-1", "AType:5 PID:40",
         "AType:1 AID:30 TID:40", "AType:3 AID:-1 TID:40"},
        &result);
    EXPECT_TRUE(result);
    // The whole text is compared, so the order of lines counts: the player's end of mission is
    // written while the events are read, then come the pilots in spawn order, the mapping and the
    // totals.
    EXPECT_EQ(text,
              "HUMAN PLAYER FINISHED MISSION\n"
              "PILOT 0\nName: Pilot A/7\n(HUMAN PLAYER)\n(HAS FINISHED MISSION)\nCountryID: 501\nPlaneID: 10\n"
              "BodyID: 11\nKills: 1\nSurvived\nHas landed\nDamage taken: 0.5\nInjury: 0.29\n\n"
              "PILOT 1\nName: Pilot B\nCountryID: 101\nPlaneID: 20\nBodyID: 21\nKills: 0\n"
              "Shotdown By: Pilot A/7\nKILLED BY HEADSHOT\nPILOT DIED\n\n"
              "PILOT 2\nName: Pilot C\nCountryID: 501\nPlaneID: 30\nBodyID: -1\nKills: 0\nCrashed\n\n"
              "PILOT 3\nName: Pilot D\nCountryID: 501\nPlaneID: 40\nBodyID: -1\nKills: 0\n"
              "Shotdown/Collision By Own: Pilot C\nHas taken off\n\n"
              "MAPPING FOR Pilot A TO 4 SUCCESSFUL\nMISSION FINISHED: 1\nMATCHING PILOTS: 1\n");
    // addFlight derives its values from the pilot number, here 4: skill 40 + 4, kills 10 + 4 and
    // missions 20 + 4. Distinct sums reveal fields that were swapped.
    const CombatReportEntry& mapped = report.getEntries()[0];
    EXPECT_EQ(mapped.careerPilot, 4);
    EXPECT_EQ(mapped.skill, 44);
    EXPECT_EQ(mapped.careerKills, 14);
    EXPECT_EQ(mapped.careerMissions, 24);
    EXPECT_EQ(report.getEntries()[1].careerPilot, -1);
    EXPECT_EQ(report.getEntries()[1].skill, -1);
}

TEST_F(CombatReportTest, MapsLogNamesToFlightNames)
{
    struct Case { const char* logName; int logCountry; const char* flightName; int flightCountry; bool mapped; };
    // Both names are cut at the slash and trimmed, then must be equal to the letter, and the
    // countries must agree. "Pilot A/12" and "Pilot A/13" therefore match, while the same name
    // under country 101 does not.
    const Case cases[] = {
        {"Pilot A", 501, "Pilot A", 501, true},
        {"Pilot A / Unit 2", 501, "Pilot A", 501, true},  // both cut at the slash
        {"Pilot A / Unit 2", 101, "Pilot A", 501, false},
        {"  Pilot A ", 501, "Pilot A/12", 501, true},
        {"Pilot A/12", 501, "Pilot A/12", 501, true},
        {"Pilot A/12", 501, "Pilot A/13", 501, true},
        {"pilot a", 501, "Pilot A", 501, false},  // case matters
        {"Pilot B", 501, "Pilot A", 501, false},
        {"Pilot\tA", 501, "Pilot A", 501, false},
    };
    for (const Case& c : cases) {
        flights.clear();
        addFlight(c.flightName, c.flightCountry, 3);
        // The quotes keep the blanks around the name inside the field; they are not part of the
        // name, or no row could match.
        analyseLog({std::string("AType:12 ID:10 TYPE:X COUNTRY:") + std::to_string(c.logCountry) + " NAME:'" +
                    c.logName + "' PID:-1"});
        ASSERT_EQ(report.getEntries().size(), 1u);
        EXPECT_EQ(report.getEntries()[0].careerPilot, c.mapped ? 3 : -1) << c.logName << " / " << c.flightName;
    }
}

TEST_F(CombatReportTest, ResultNeedsAFinishedOrDeadPlayerAndAMappedPilot)
{
    // Planes 10 and 20 carry the same name and country, so a single flight matches both entries
    // and the total reads 2.
    const std::vector<std::string> player = {
        "AType:12 ID:10 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot A PID:-1",
        "AType:12 ID:11 TYPE:Common Bot COUNTRY:501 NAME: PID:10",
        "AType:12 ID:20 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot A PID:-1",
    };
    struct Case {
        const char* name;
        std::vector<std::string> events;
        bool withFlight;
        bool result;
        const char* closing;
    };
    // The result is true only when both totals are above zero. "still flying" has two matches but
    // no finished mission, and "no flight list" has a finished mission but no match.
    const Case cases[] = {
        {"finished", {"AType:10 PLID:10 PID:11", "AType:16 BOTID:11"}, true, true,
         "MISSION FINISHED: 1\nMATCHING PILOTS: 2\n"},
        {"died", {"AType:10 PLID:10 PID:11", "AType:3 AID:-1 TID:11"}, true, true,
         "MISSION FINISHED: 1\nMATCHING PILOTS: 2\n"},
        {"still flying", {"AType:10 PLID:10 PID:11", "AType:5 PID:10"}, true, false,
         "MISSION FINISHED: 0\nMATCHING PILOTS: 2\n"},
        {"no player", {"AType:16 BOTID:11"}, true, false, "MISSION FINISHED: 0\nMATCHING PILOTS: 2\n"},
        {"no flight list", {"AType:10 PLID:10 PID:11", "AType:16 BOTID:11"}, false, false,
         "MISSION FINISHED: 1\nMATCHING PILOTS: 0\n"},
        {"player named by his crew only", {"AType:10 PID:11", "AType:16 BOTID:11"}, true, true,
         "MISSION FINISHED: 1\nMATCHING PILOTS: 2\n"},
    };
    for (const Case& c : cases) {
        flights.clear();
        // Pilot number 0 is a valid match, so a mapped pilot must be told from an unmapped one by
        // -1 and not by zero.
        if (c.withFlight)
            addFlight("Pilot A", 501, 0);
        std::vector<std::string> lines = player;
        lines.insert(lines.end(), c.events.begin(), c.events.end());
        bool result = !c.result;
        const std::string text = analyseLog(lines, &result);
        EXPECT_EQ(result, c.result) << c.name;
        // Without this guard a shorter text would make the unsigned subtraction below wrap round,
        // and substr would throw instead of reporting a failure.
        ASSERT_GE(text.size(), std::string(c.closing).size());
        EXPECT_EQ(text.substr(text.size() - std::string(c.closing).size()), c.closing) << c.name;
    }
    // An empty flight list maps nothing either.
    flights.clear();
    bool result = true;
    analyseLog(player, &result);
    EXPECT_FALSE(result);
}

TEST_F(CombatReportTest, TurretsAndGunnersDoNotHideThePlayer)
{
    // A two-seater's turret may appear after its pilot and replace him as the
    // plane's crew object; the player's line and the end of his mission must
    // still find the plane.
    addFlight("Pilot A", 101, 2);
    bool result = false;
    // Turret 12 replaces pilot 11 as the crew object, and gunner 13 hangs on the turret rather
    // than on the plane. The player's line reaches the plane although it names 11, and so must the
    // end of the mission, which comes for 13 and then for 11.
    analyseLog({"AType:12 ID:10 TYPE:F.E.2b COUNTRY:101 NAME:Pilot A PID:-1",
                "AType:12 ID:11 TYPE:Common Bot COUNTRY:101 NAME: PID:10",
                "AType:12 ID:12 TYPE:TurretFe2b_1 COUNTRY:101 NAME: PID:10",
                "AType:10 PLID:10 PID:11 BUL:1000 (1.0,2.0,3.0) NAME:JG1_Player TYPE:F.E.2b COUNTRY:101",
                "AType:12 ID:13 TYPE:BotGunnerFe2_sing COUNTRY:101 NAME: PID:12", "AType:6 PID:10",
                "AType:16 BOTID:13", "AType:16 BOTID:11"},
               &result);
    EXPECT_TRUE(result);
    ASSERT_EQ(report.getEntries().size(), 1u);
    EXPECT_EQ(report.getEntries()[0].humanPlayer, 1);
    EXPECT_EQ(report.getEntries()[0].finishedMission, 1);
    // The turret stays the body: gunner 13, whose parent is the turret, does not take its place.
    EXPECT_EQ(report.getEntries()[0].bodyId, 12);
}

TEST_F(CombatReportTest, RealLogIsAFinishedMission)
{
    addFlight("Kmdr Patrik Schorner", 501, 7);
    addFlight("Fw Karl Nostitz", 501, 8);
    addFlight("Sergt Leo Scala", 101, 9);
    addFlight("Sergt Marceau Adam", 501, 10);  // wrong side: not mapped
    // The same log must give the same entries with either line end. Each round has its own folder,
    // so the parts of one do not mix with the other's.
    for (bool crlf : {false, true}) {
        ::testing::internal::CaptureStderr();
        // Only the path of part 0 is passed on; the other 18 parts lie beside it in the folder.
        const bool result = report.loadLog(copyRealLog(crlf ? "crlf" : "lf", crlf));
        const std::string text = withoutLogLines(::testing::internal::GetCapturedStderr());
        EXPECT_TRUE(result);
        EXPECT_NE(text.find("MISSION FINISHED: 1\nMATCHING PILOTS: 3\n"), std::string::npos) << text;

        struct Expected { const char* name; int objectId; int bodyId; std::vector<int> kills; int shotDownBy;
                          int dead; int flightState; int careerPilot; };
        // Kills and shotDownBy mirror each other by index: entry 0 has kill 3 and entry 3 was shot
        // down by 0, while entry 1 has kill 0 and was itself downed by 2. The two lmg08aaa entries
        // have no crew object and keep bodyId -1.
        const Expected expected[] = {
            {"Kmdr Patrik Schorner", 62463, 63487, {3}, 1, 0, 1, 7},
            {"Sergt Marceau Adam", 51199, 52223, {0}, 2, 1, 0, -1},
            {"Fw Karl Nostitz", 17407, 18431, {1}, -1, 0, 0, 8},
            {"Sergt Leo Scala", 41983, 43007, {}, 0, 1, 0, 9},
            {"lmg08aaa", 57343, -1, {}, -1, 0, 0, -1},
            {"lmg08aaa", 110591, -1, {}, -1, 0, 0, -1},
            {"Fw Ruprecht Hess", 25599, 26623, {}, -1, 0, 0, -1},
            {"Fw Poldi Hechler", 33791, 34815, {}, -1, 0, 0, -1},
        };
        const std::vector<CombatReportEntry>& entries = report.getEntries();
        // Stops the test on a different count, since the loop below indexes the expected rows by
        // the entries' size.
        ASSERT_EQ(entries.size(), sizeof(expected) / sizeof(expected[0]));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Expected& x = expected[i];
            const CombatReportEntry& e = entries[i];
            EXPECT_EQ(e.name, x.name) << i;
            EXPECT_EQ(e.objectId, x.objectId) << i;
            EXPECT_EQ(e.bodyId, x.bodyId) << i;
            EXPECT_EQ(e.kills, x.kills) << i;
            EXPECT_EQ(e.shotDownBy, x.shotDownBy) << i;
            EXPECT_EQ(e.dead, x.dead) << i;
            EXPECT_EQ(e.flightState, x.flightState) << i;
            EXPECT_EQ(e.careerPilot, x.careerPilot) << i;
        }
        EXPECT_EQ(entries[0].humanPlayer, 1);
        EXPECT_EQ(entries[0].finishedMission, 1);
        EXPECT_EQ(entries[0].shotDown, 1);  // destroyed with no shooter, yet landed
        // Destroying the pilot object also sets the injury to its full value of 1.
        EXPECT_EQ(entries[3].pilotKilled, 1);
        EXPECT_FLOAT_EQ(entries[3].injury, 1.0f);
    }
}

} // namespace
