#include "career/MissionGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "MissionGeneratorFixture.h"
#include "foundation/Log.h"

namespace {

// The template scan.

TEST_F(MissionGeneratorTest, ScanFindsHighestIndexPositionsAndTheLastAttackArea)
{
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
    std::size_t found = 0;
    for (std::size_t at = log.find("Attack area found"); at != std::string::npos;
         at = log.find("Attack area found", at + 1))
        ++found;
    EXPECT_EQ(found, 1u) << log;
    EXPECT_EQ(generator->templateObjects[static_cast<std::size_t>(generator->attackAreaIndex)].y, 1500.0f);
}

TEST_F(MissionGeneratorTest, RealMissionHasItsObjectsButNoAttackArea)
{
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
        const float range = channel == 1 ? 10000.0f : 20000.0f;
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
    const std::vector<Case> cases = {
        {1, 1, {"wi"}, 0},        {2, 29, {"wi"}, 0},       {3, 1, {"wi", "su"}, 1},  {3, 15, {"wi", "su"}, 1},
        {3, 16, {"su"}, 0},       {8, 31, {"su"}, 0},       {9, 15, {"su"}, 0},       {9, 16, {"au"}, 0},
        {11, 30, {"au"}, 0},      {12, 15, {"au"}, 0},      {12, 16, {"wi", "au"}, 1}, {12, 31, {"wi", "au"}, 1},
        {0, 5, {"su"}, 0},        {13, 5, {"su"}, 0},
    };
    for (const Case& c : cases) {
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
        const int minute = probe.getInt(0, 59);
        const int hour = probe.getInt(8, 17);
        const int cloud = probe.getInt(0, 1);
        EXPECT_EQ(out[11], cloud == 0 ? "  CloudConfig = \"clear\\sky.ini\";"
                                      : "  CloudConfig = \"AverageFog\\sky.ini\";");
        EXPECT_EQ(out[4], "  Time = " + std::to_string(hour) + ":" + std::to_string(minute) + ":0;");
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
        const int hour = std::atoi(time.c_str() + std::strlen("  Time = "));
        EXPECT_GE(hour, 8);
        EXPECT_LE(hour, 17);
        hours.insert(hour);
    }
    EXPECT_EQ(hours.size(), 10u);
}

TEST_F(MissionGeneratorTest, MissionLogicIsMovedAroundTheAttackArea)
{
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
    generator->baseX = 300.0f;
    generator->baseY = 10.0f;
    generator->baseZ = 100.0f;
    generator->offsetX = -25.5f;
    generator->offsetY = 0.0f;
    generator->offsetZ = 0.25f;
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

    generator->newPlaneIndices.clear();
    setLines(generator->lines, {"MCU_CMD_AttackArea", "{", "  Objects = [3];", "}"});
    generator->writeMission();
    EXPECT_EQ(generator->lines.getLine(2).getText(), "    Objects = [];");
}

} // namespace
