/*
 * Checks the page that lists who flew in a mission and what became of them, one column for each
 * side. A test writes a mission log, lets the career code read it into a report, enters the page
 * and reads the widgets back row by row. Showing a report empties it, so a further visit needs
 * another load or finds no mission. Three rows belong to each named entry: name with kills,
 * outcome, and who brought it down; row 0 stays blank.
 */
#include "screens/MenuGameCombatReport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/screens/FinishMissionFixture.h"
#include "career/CombatReport.h"
#include "support/LogCapture.h"

namespace {

using testsupport::messagesOf;

class MenuGameCombatReportTest : public finishmission::FinishMissionFixture {
protected:
    void SetUp() override
    {
        // The base comes first, because the report below needs the generator it makes.
        FinishMissionFixture::SetUp();
        std::vector<std::string> widgets = {"date", "menuBack", "leftSide", "rightSide"};
        // Makes "left0", "left1" and so on up to rowCount - 1, and the same for the right, so the
        // columns end where the page's own count ends.
        for (const char* column : {"left", "right"})
            for (int i = 0; i < MenuGameCombatReport::rowCount; ++i)
                widgets.push_back(column + std::to_string(i));
        menu = makeMenu("MenuGameCombatReport", widgets);
        report.emplace(&generator->flights);
    }

    // Loads the lines as the finish-mission screen would; the entries stay
    // whether or not the log tells a finished flight.
    void load(const std::vector<std::string>& lines)
    {
        writeLog("report[0].txt", lines);
        // A test may load twice, and without this the entries of the earlier log would still be in
        // the report.
        report->clear();
        testsupport::capturedLog("CombatReport", 3,
                                 [&] { report->loadLog(zel::String((rof + "/data/report[0].txt").c_str())); });
        // A failed ASSERT leaves this helper only, not the test that called it, which runs on with
        // an empty report.
        ASSERT_FALSE(report->getEntries().empty());
    }

    // Both ends are included: 0 to 7 gives eight texts.
    std::vector<std::string> column(const char* prefix, int from, int to) const
    {
        std::vector<std::string> texts;
        for (int i = from; i <= to; ++i)
            texts.push_back(text(menu, prefix + std::to_string(i)));
        return texts;
    }

    // The finish-mission screen's report, mapped to the generated flight.
    std::optional<CombatReport> report;
    zel::HandledMenu* menu = nullptr;
};

using Texts = std::vector<std::string>;

// One plane per outcome; each plane's pilot object has the plane's id + 1.
std::vector<std::string> outcomeLog()
{
    // The name is shown up to the slash, so "Shooter / 3" reads "Shooter". The bridge has no name
    // at all, which lets the test tell counted entries from shown ones.
    std::vector<std::string> lines = {
        "T:0 AType:12 ID:10 TYPE:SPAD VII COUNTRY:101 NAME: Shooter / 3 PID:-1",
        "T:0 AType:12 ID:11 TYPE:Common Bot COUNTRY:101 NAME: PID:10",
        "T:0 AType:12 ID:20 TYPE:SPAD VII COUNTRY:101 NAME:Wingman PID:-1",
        "T:0 AType:12 ID:21 TYPE:Common Bot COUNTRY:101 NAME: PID:20",
        "T:0 AType:12 ID:30 TYPE:Bridge COUNTRY:501 NAME: PID:-1",
    };
    const char* const names[] = {"Headshot", "Burned",    "Scratch",  "Wound26",  "Wound50",
                                 "Wound51",  "LandWreck", "LandHole", "LandSafe", "Wreck",
                                 "Holed",    "Unhurt",    "Lucky",    "Crashed",  "Rammed",
                                 "Grazed"};
    // The plane gets 100 + 10 * i and its pilot one more: LandHole, at i = 7, is 170 and 171. An
    // event on an id ending in 0 therefore hits the plane, one ending in 1 the man.
    for (int i = 0; i < 16; ++i) {
        const std::string id = std::to_string(100 + 10 * i);
        lines.push_back("T:0 AType:12 ID:" + id + " TYPE:Albatros D.II COUNTRY:501 NAME:" + names[i] + " PID:-1");
        lines.push_back("T:0 AType:12 ID:" + std::to_string(101 + 10 * i) + " TYPE:Common Bot COUNTRY:501 NAME: PID:" +
                        id);
    }
    // The damages sit on both sides of each step. For the pilot 0.25 is slight and 0.265 an
    // injury, 0.505 still an injury and 0.515 severe. For the plane 0.005 is nothing, 0.01 is
    // damage, 0.49 is still damage and 0.5 is destruction.
    const std::vector<std::string> events = {
        "AType:3 AID:10 TID:101",              // Headshot: the pilot killed by the Shooter
        "AType:2 DMG:0.98 AID:10 TID:111",     // Burned: deadly wounds, then brought down
        "AType:3 AID:10 TID:110",
        "AType:2 DMG:0.25 AID:-1 TID:121",     // Scratch
        "AType:2 DMG:0.265 AID:-1 TID:131",    // Wound26
        "AType:2 DMG:0.505 AID:-1 TID:141",    // Wound50
        "AType:2 DMG:0.515 AID:-1 TID:151",    // Wound51
        "AType:2 DMG:0.5 AID:-1 TID:160",      // LandWreck
        "AType:6 PID:160",
        "AType:2 DMG:0.49 AID:-1 TID:170",     // LandHole
        "AType:6 PID:170",
        "AType:2 DMG:0.005 AID:-1 TID:180",    // LandSafe
        "AType:6 PID:180",
        "AType:2 DMG:0.5 AID:-1 TID:190",      // Wreck
        "AType:2 DMG:0.49 AID:-1 TID:200",     // Holed
        "AType:2 DMG:0.005 AID:-1 TID:210",    // Unhurt
        "AType:2 DMG:0.005 AID:-1 TID:220",    // Lucky: brought down, barely touched
        "AType:3 AID:10 TID:220",
        "AType:3 AID:-1 TID:230",              // Crashed: nobody's kill
        "AType:3 AID:170 TID:240",             // Rammed by a countryman
        "AType:2 DMG:0.01 AID:-1 TID:250",     // Grazed: the least damage that counts
    };
    // All events carry the same time, so their order in the list alone puts Burned's wounds before
    // his fall.
    for (const std::string& event : events)
        lines.push_back("T:5 " + event);
    return lines;
}

TEST_F(MenuGameCombatReportTest, EachAircraftGetsItsNameOutcomeAndShooter)
{
    load(outcomeLog());
    MenuGameCombatReport screen(&*report, generator.get());
    const std::string output = testsupport::capturedLog("MenuGameCombatReport", 4, [&] { menu->onEnter(); });

    EXPECT_EQ(text(menu, "date"), "1-December-1915");
    // The first entry is British, so the British fly on the left.
    EXPECT_EQ(text(menu, "leftSide"), "Entente");
    EXPECT_EQ(text(menu, "rightSide"), "Central Powers");
    // Shooter has three kills from targets 101, 110 and 220; a pilot killed and a plane brought
    // down count alike. Two names fill rows 1 to 6, and row 7 is the first blank one.
    EXPECT_EQ(column("left", 0, 7),
              (Texts{"", "Shooter - Kills: 3", "No damage", "", "Wingman - Kills: 0", "No damage", "", ""}));
    // Sixteen names of three rows end at row 48, so row 49 shows that nothing follows. LandHole
    // keeps 0 kills although he brought down Rammed: a countryman is named but not counted.
    const Texts right = column("right", 0, 49);
    const Texts expected = {
        "",
        "Headshot - Kills: 0", "Died in the air", "Killed By: Shooter",
        "Burned - Kills: 0", "Crashed and died", "Killed By: Shooter",
        "Scratch - Kills: 0", "Slightly injured", "",
        "Wound26 - Kills: 0", "Injured", "",
        "Wound50 - Kills: 0", "Injured", "",
        "Wound51 - Kills: 0", "Severe injuries", "",
        "LandWreck - Kills: 0", "Landed with destroyed plane", "",
        "LandHole - Kills: 0", "Landed with damaged plane", "",
        "LandSafe - Kills: 0", "Escaped and landed", "",
        "Wreck - Kills: 0", "Destroyed plane", "",
        "Holed - Kills: 0", "Damaged plane", "",
        "Unhurt - Kills: 0", "No damage", "",
        "Lucky - Kills: 0", "Survived without injuries", "Shotdown By: Shooter",
        "Crashed - Kills: 0", "No damage", "Crashed",
        "Rammed - Kills: 0", "No damage", "Shotdown By Own: LandHole",
        "Grazed - Kills: 0", "Damaged plane", "",
        "",
    };
    EXPECT_EQ(right, expected);

    const std::vector<std::string> lines = messagesOf(output, "MenuGameCombatReport");
    // Asserted, since the next checks index the lines. The first line ends in an address that
    // differs from run to run, so its beginning alone is compared. The 19 are two British planes,
    // sixteen German ones and the bridge.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Combat Report: 0x", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "Number of Pilots: 19") << "the nameless bridge is counted, not shown";
    EXPECT_TRUE(report->getEntries().empty()) << "a report is shown once";
}

TEST_F(MenuGameCombatReportTest, TheFirstEntryChoosesTheLeftSideEvenWithoutAName)
{
    // The truck has no name and is not listed, but its code 200 decides the sides, while 199 still
    // counts as Entente. The two codes lie right at the border.
    load({"T:0 AType:12 ID:5 TYPE:Truck COUNTRY:200 NAME: PID:-1",
          "T:0 AType:12 ID:10 TYPE:SPAD VII COUNTRY:199 NAME:Pierre PID:-1",
          "T:0 AType:12 ID:20 TYPE:Albatros D.II COUNTRY:501 NAME:Ltn Graf / 2 PID:-1",
          "T:1 AType:3 AID:20 TID:10"});
    MenuGameCombatReport screen(&*report, generator.get());
    menu->onEnter();
    EXPECT_EQ(text(menu, "leftSide"), "Central Powers") << "a code above 199 is no Entente plane";
    EXPECT_EQ(text(menu, "rightSide"), "Entente");
    EXPECT_EQ(column("left", 0, 6), (Texts{"", "Ltn Graf - Kills: 1", "No damage", "", "", "", ""}));
    EXPECT_EQ(column("right", 0, 3), (Texts{"", "Pierre - Kills: 0", "Survived without injuries",
                                            "Shotdown By: Ltn Graf"}));

    // Only nameless Germans on the reference side: the left keeps its notice.
    load({"T:0 AType:12 ID:5 TYPE:Truck COUNTRY:501 NAME: PID:-1",
          "T:0 AType:12 ID:10 TYPE:SPAD VII COUNTRY:101 NAME:Pierre PID:-1"});
    menu->onEnter();
    EXPECT_EQ(column("left", 0, 3), (Texts{"", "(No mission played.)", "", ""}))
        << "the earlier page is cleared";
    EXPECT_EQ(column("right", 1, 2), (Texts{"Pierre - Kills: 0", "No damage"}));
}

// The log's names are the code page's: what the fonts lack shows as an
// escape, and a control byte drives no part of the page.
TEST_F(MenuGameCombatReportTest, NamesTheFontsLackShowAsEscapes)
{
    // In the Windows code page byte 80 is the euro sign, U+20AC, and byte 92 the right single
    // quote, U+2019. The expected texts hold a real backslash followed by the code, not the
    // character. The H after the second byte is no hex digit and so ends the escape in the source.
    load({"T:0 AType:12 ID:10 TYPE:SPAD VII COUNTRY:101 NAME:Ren\x80 \x1B[2J PID:-1",
          "T:0 AType:12 ID:20 TYPE:Albatros D.II COUNTRY:501 NAME:O\x92Hara / 2 PID:-1",
          "T:1 AType:3 AID:20 TID:10"});
    MenuGameCombatReport screen(&*report, generator.get());
    menu->onEnter();
    EXPECT_EQ(column("left", 1, 3), (Texts{"Ren\\u20AC \\x1B[2J - Kills: 0", "Survived without injuries",
                                           "Shotdown By: O\\u2019Hara"}));
    EXPECT_EQ(text(menu, "right1"), "O\\u2019Hara - Kills: 1");
}

TEST_F(MenuGameCombatReportTest, AColumnLongerThanTheMenuStopsAtItsLastWidget)
{
    std::vector<std::string> lines;
    // Pilot i starts at row 1 + 3 * i, so Pilot20 takes rows 61 to 63 and Pilot21 would need row
    // 64, which the menu lacks.
    for (int i = 0; i < 23; ++i)
        lines.push_back("T:0 AType:12 ID:" + std::to_string(10 * (i + 1)) +
                        " TYPE:Albatros D.II COUNTRY:501 NAME:Pilot" + std::to_string(i) + " PID:-1");
    // Last in the log on purpose: the full left column must not keep later entries from the right
    // one.
    lines.push_back("T:0 AType:12 ID:999 TYPE:SPAD VII COUNTRY:101 NAME:Pierre PID:-1");
    load(lines);
    MenuGameCombatReport screen(&*report, generator.get());
    menu->onEnter();
    EXPECT_EQ(column("left", 61, 63), (Texts{"Pilot20 - Kills: 0", "No damage", ""}));
    EXPECT_EQ(text(menu, "right1"), "Pierre - Kills: 0");
}

TEST_F(MenuGameCombatReportTest, EveryVisitDrawsASeedAndASecondVisitShowsNoMission)
{
    load(outcomeLog());
    MenuGameCombatReport screen(&*report, generator.get());
    // -1 lies outside the range checked below, so a visit that drew no seed would be noticed.
    db->careerSeed = -1;
    menu->onEnter();
    const int first = db->careerSeed;
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 2147438647);

    db->day = 2;
    const std::string output = testsupport::capturedLog("MenuGameCombatReport", 4, [&] { menu->onEnter(); });
    EXPECT_NE(db->careerSeed, first);
    EXPECT_GE(db->careerSeed, 0);
    EXPECT_EQ(text(menu, "date"), "2-December-1915");
    EXPECT_EQ(column("left", 0, 3), (Texts{"", "(No mission played.)", "", ""}));
    // The round brackets make seven empty strings, one for each of the rows 0 to 6.
    EXPECT_EQ(column("right", 0, 6), (Texts(7, "")));
    EXPECT_EQ(text(menu, "leftSide"), "") << "no sides without a mission";
    EXPECT_EQ(text(menu, "rightSide"), "");
    EXPECT_EQ(messagesOf(output, "MenuGameCombatReport").size(), 1u) << "no \"Number of Pilots: \" line";
}

TEST_F(MenuGameCombatReportTest, WithoutAReportThePageShowsNoMission)
{
    MenuGameCombatReport screen(nullptr, generator.get());
    const std::string output = testsupport::capturedLog("MenuGameCombatReport", 4, [&] { menu->onEnter(); });
    // A missing report is logged as a plain 0, where an existing one gives an address beginning
    // with 0x.
    EXPECT_EQ(messagesOf(output, "MenuGameCombatReport"), (Texts{"Combat Report: 0"}));
    EXPECT_EQ(text(menu, "left1"), "(No mission played.)");
    EXPECT_EQ(text(menu, "date"), "1-December-1915");
}

TEST_F(MenuGameCombatReportTest, LeavingAdvancesTheWar)
{
    MenuGameCombatReport screen(&*report, generator.get());
    menu->onEnter();
    // Year, month and day packed into one number compare like dates: 1 December 1915 is 19151201,
    // and 1 January 1916 is 19160101, larger although day and month are smaller.
    const int before = db->year * 10000 + db->month * 100 + db->day;
    menu->onLeave();
    EXPECT_GT(db->year * 10000 + db->month * 100 + db->day, before);
}

} // namespace
