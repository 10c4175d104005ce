/*
 * Checks the mission text that writePlanes inserts into the generator's lines for the entries in
 * flights. The fixture fixes the position, the attack area, the highest index used and the random
 * seed, so a test can work out the numbers it expects. Each entry becomes 51 lines: a Plane block,
 * then an MCU_TR_Entity block with the next index, and the two refer to each other. The tests set
 * flights, call writePlanes with the line number to insert at, and read the result back through
 * block(i). They cover the full text, positions and targets, names and skins, AI levels and the
 * empty cases.
 */
#include "career/MissionGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "MissionGeneratorFixture.h"
#include "career/PilotRating.h"

namespace {

// Builds one flight entry. The defaults describe a pilot with no record, and -1 as historicalPilot
// means he is tied to no historical pilot.
FlightEntry entry(int pilot, const std::string& name, int country, int squadron, const std::string& type,
                  int skill = 0, int kills = 0, int missions = 0, int historicalPilot = -1)
{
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

class PlaneBlocksTest : public MissionGeneratorTest {
protected:
    void SetUp() override
    {
        MissionGeneratorTest::SetUp();
        makeCareer();
        // The area's height of 1500 enters the heights expected below, while its 5 and 7 do not
        // appear in the expected X and Z.
        generator->templateObjects = {TemplateObjectRecord{zel::String("area"), zel::String("MCU_CMD_AttackArea"),
                                                           5.0f, 1500.0f, 7.0f}};
        generator->attackAreaIndex = 0;
        // New indices count on from here, so the first plane gets 41 and its entity 42.
        generator->highestIndex = 40;
        generator->baseX = 207000.5f;
        generator->baseY = 61.75f;
        generator->baseZ = 66000.25f;
        generator->offsetX = -1234.5f;
        generator->offsetY = 0.0f;
        generator->offsetZ = 987.125f;
        setLines(generator->lines, {"before", "after"});
        // Seeding comes last, so no draw made earlier in the setup can shift the ones a test
        // repeats with its own generator.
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
    // The quotes and the line break must vanish from the name, as it is written between quotes on
    // a single line. Seven kills add "/7".
    generator->flights = {entry(0, "Jean \"Le Vieux\"\r\nDupont", 101, 0, "Spad13", 4, 7, 30),
                          entry(30, "Hans", 501, 3, "albatrosd3", 2, 0, 0)};
    generator->writePlanes(1);
    ASSERT_EQ(generator->lines.getLineCount(), 2 + 51 * 2);
    EXPECT_EQ(generator->lines.getLine(0).getText(), "before");
    EXPECT_EQ(generator->lines.getLine(103).getText(), "after");

    // A second generator with the fixture's seed repeats the draws in the same order and with the
    // same ranges. The two results not kept must still be drawn, or the later values would be out
    // of step.
    zel::Random probe(31);
    const float r1 = probe.getFloat(1000.0f, 2000.0f);
    const float r2 = probe.getFloat(-250.0f, 350.0f);
    probe.getFloat(-250.0f, 350.0f);
    const float r4 = probe.getFloat(-10.0f, 10.0f);
    probe.getFloat(-10.0f, 10.0f);
    // Equal next values show that both generators have advanced equally. Two entries were written,
    // so the five draws are made per call and not per plane.
    EXPECT_EQ(generator->random->next(), probe.next()) << "five draws";

    const float x = 207000.5f + -1234.5f;
    // Float sums round at each step, so the order of the additions matters: another order could
    // change the last digits of the text.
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

    const std::vector<std::string> german = block(1);
    EXPECT_EQ(german[3], "  Name = \"Hans\";");
    EXPECT_EQ(german[4], "  Index = 43;");
    EXPECT_EQ(german[16], "  Skin = \"albatrosd3\\501011_albatrosd3\";");
    EXPECT_EQ(german[27], "  PayloadId = 0;");
    EXPECT_EQ(german[33], "  Index = 44;");
    EXPECT_EQ(generator->highestIndex, 44);
    // The list receives the indices of the entities, not of the planes. Both are here because each
    // entry is the first of its side.
    EXPECT_EQ(generator->newPlaneIndices, (std::vector<std::int32_t>{42, 44}));
}

TEST_F(PlaneBlocksTest, FormationsTargetsAndPositions)
{
    // France, France, Britain, Britain, Germany, Germany, then France again.
    generator->flights = {entry(0, "A", 101, 0, "spad7"),       entry(1, "B", 101, 0, "spad7"),
                          entry(16, "C", 102, 2, "sopcamel"),    entry(17, "D", 102, 2, "sopcamel"),
                          entry(24, "E", 501, 3, "fokkerdr1"),   entry(25, "F", 501, 3, "fokkerdr1"),
                          entry(2, "G", 101, 0, "spad7")};
    generator->newPlaneIndices = {7};
    generator->writePlanes(1);
    ASSERT_EQ(generator->lines.getLineCount(), 2 + 51 * 7);

    const float anchorX = 207000.5f + -1234.5f;
    // The place in the formation starts again at 0 when the country or squadron changes, also for
    // G, whose squadron flew earlier in the list. Each place adds 100 to X.
    const int groupPlace[] = {0, 1, 0, 1, 0, 1, 0};
    // An entry at place 0 has no target. The others target the first entity of their side, not of
    // their own squadron: D, in the second British place, names 42, which belongs to A.
    const char* targets[] = {"[]", "[42]", "[]", "[42]", "[]", "[50]", "[]"};
    std::set<std::string> ententeHeights;
    std::set<std::string> ententeDepths;
    for (int i = 0; i < 7; ++i) {
        const std::vector<std::string> b = block(i);
        // Two indices are used per entry: for i = 3 the plane has 47 and its entity 48. After
        // seven entries the highest is 41 + 2 * 6 + 1 = 54.
        EXPECT_EQ(b[4], "  Index = " + std::to_string(41 + 2 * i) + ";");
        EXPECT_EQ(b[5], "  LinkTrId = " + std::to_string(42 + 2 * i) + ";");
        EXPECT_EQ(b[33], "  Index = " + std::to_string(42 + 2 * i) + ";");
        EXPECT_EQ(b[45], "  MisObjID = " + std::to_string(41 + 2 * i) + ";");
        EXPECT_EQ(b[36], std::string("  Targets = ") + targets[i] + ";") << i;
        EXPECT_EQ(b[6], "  XPos = " + zel::String(static_cast<float>(100 * groupPlace[i]) + anchorX).getText() + ";");
        // The entity repeats the plane's six position and orientation lines, 32 lines further
        // down.
        for (int k = 6; k <= 11; ++k)
            EXPECT_EQ(b[32 + k], b[k]);
        EXPECT_EQ(b[34], b[3]);
        EXPECT_EQ(b[35], b[15]);
        if (i != 4 && i != 5) {
            ententeHeights.insert(b[7]);
            ententeDepths.insert(b[8]);
        }
    }
    // Five entries from two countries share one height and one depth, since these are drawn once
    // for the side.
    EXPECT_EQ(ententeHeights.size(), 1u);
    EXPECT_EQ(ententeDepths.size(), 1u);
    EXPECT_NE(block(4)[8], block(0)[8]) << "the sides face each other across the area";
    EXPECT_EQ(block(2)[27], "  PayloadId = 2;");
    // The 7 already in the list stays, and one entity is added per side: 42 from A and 50 from E.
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
    // The entries below name the ace as historical pilot 0, so his record has to be the first in
    // the list.
    db->historicalPilots.push_back(ace);

    const int odd = addHistoricalSquadron("501099", {"date=19150101 aircraft=fokkerdr1 skin=Jasta\"99\tRed"});
    addSquadron(501, 2, odd);
    const int oddSquadron = static_cast<int>(db->squadrons.size()) - 1;

    // The kills suffix starts at five. The indices 77 and 99 lie outside their lists: a missing
    // ace falls back to the squadron's skin, and a missing squadron leaves the skin empty.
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
    // Works out the expected levels separately: every AI pilot gets the same number of extra
    // missions, one more each round, until at least one reaches the threshold. All levels of a
    // round are computed before the check, so the weaker pilots keep what they gained. It ends
    // only if some pilot can reach the threshold, so the list must not be empty.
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
        // The player's strong record must not count as reaching the threshold: in the second case
        // both AI pilots are still raised. He does count as an entry, so three AI pilots make
        // four.
        generator->flights = {entry(0, "Player", 101, 0, "spad7", 10, 90, 900)};
        for (std::size_t i = 0; i < c.ai.size(); ++i)
            generator->flights.push_back(
                entry(24 + static_cast<int>(i), "AI", 501, 3, "fokkerdr1", c.ai[i].skill, c.ai[i].kills,
                      c.ai[i].missions));
        setLines(generator->lines, {"before", "after"});
        generator->writePlanes(1);
        EXPECT_EQ(block(0)[17], "  AILevel = 0;");
        for (std::size_t i = 0; i < c.ai.size(); ++i)
            EXPECT_EQ(block(static_cast<int>(i) + 1)[17], "  AILevel = " + std::to_string(c.levels[i]) + ";")
                << c.ai.size() << " " << i;
        // The extra missions serve only to work out the level and must not end up in the pilot's
        // record.
        EXPECT_EQ(generator->flights[1].missions, c.ai[0].missions) << "the raise is not booked";
    }
}

TEST_F(PlaneBlocksTest, LoneOrEmptyFlightsAndMissingAttackAreaDoNotHang)
{
    // With the player alone there is no AI pilot who could ever reach a threshold, so raising the
    // levels has to stop by itself. The index -1 says that the template has no attack area.
    generator->attackAreaIndex = -1;
    generator->flights = {entry(0, "Player", 101, 0, "spad7")};
    generator->writePlanes(2);
    EXPECT_EQ(generator->lines.getLineCount(), 2 + 51);
    // Inserting at 2, past both lines, puts the block's empty first line at 2 and "Plane" at 3.
    EXPECT_EQ(generator->lines.getLine(3).getText(), "Plane") << "appended at the end";
    generator->flights.clear();
    generator->writePlanes(0);
    EXPECT_EQ(generator->lines.getLineCount(), 2 + 51);
}

} // namespace
