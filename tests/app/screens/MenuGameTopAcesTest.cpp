/*
 * Checks the page of the ten best pilots by filling a career with known pilots, entering the
 * screen and reading its ten lines. The screen ranks the pilots of both sides into topAces and
 * writes a line for those with at least five kills, clearing the others. Every line starts as
 * "stale", which tells a line that was cleared from one that was never touched. Where no career
 * can be read, the lines keep that text and the next state is the title menu.
 */
#include "screens/MenuGameTopAces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens/InviteSettingsAcesFixture.h"
#include "foundation/Log.h"

namespace {

using screenstest::CareerScreenTest;
using screenstest::PilotFacts;

class MenuGameTopAcesTest : public CareerScreenTest {
protected:
    // "pilot1" to "pilot10", each showing "stale" until the screen writes it,
    // except the lines left out.
    zel::HandledMenu* makeAcesMenu(const std::vector<int>& missing = {})
    {
        std::vector<std::string> widgets;
        for (int n = 1; n <= 10; ++n)
            if (std::find(missing.begin(), missing.end(), n) == missing.end())
                widgets.push_back("pilot" + std::to_string(n) + " stale");
        widgets.push_back("menuButton1");
        return makeMenu("MenuGameTopAces", widgets);
    }

    // Reads all ten lines in order; a line without a widget comes back as "<no widget>", so gaps
    // keep their place in the comparison.
    std::vector<std::string> lines(zel::HandledMenu* menu)
    {
        std::vector<std::string> shown;
        for (int n = 1; n <= 10; ++n)
            shown.push_back(text(menu, "pilot" + std::to_string(n)));
        return shown;
    }
};

using Lines = std::vector<std::string>;

// The facts of a pilot are name, kills, missions and whether he is alive.
TEST_F(MenuGameTopAcesTest, TopTenOfBothSidesByKillsThenMissionsThenIndex)
{
    // The player, dead with 7 kills, flies first in the French squadron.
    addSquadron(101, -1,
                {{"Jean Dupont", 7, 20, false},
                 {"Georges Guynemer", 53, 100, true},
                 {"Charles Nungesser", 12, 50, true},
                 {"Paul Petit", 3, 9, true},
                 {"Louis Blanc", 0, 0, true}});
    // Pilots are numbered across squadrons: the French are 0 to 4 and these are 5 to 11.
    addSquadron(501, -1,
                {{"Max M\xFCller", 12, 60, true},
                 {"J\xF6rg Wei\xDF", 12, 50, true},
                 {"Otto Kissenberth", 5, 1, false},
                 {"Hans Klein", 4, 80, true},
                 {"Kurt Wolff", 2, 3, true},
                 {"Emil Thuy", 1, 1, true},
                 {"Karl Bolle", 1, 0, true}});
    db->playerPilot = 0;
    zel::HandledMenu* menu = makeAcesMenu({9});
    MenuGameTopAces screen;

    enter(menu);

    // Three pilots have 12 kills: 5 leads with 60 missions, while 2 and 6 both have 50 and go by
    // index. For tenth place 10 beats 11 on missions, 1 to 0, so 11 and 4 drop out.
    EXPECT_EQ(screen.topAces, (std::vector<int>{1, 5, 2, 6, 0, 7, 8, 3, 9, 10}));
    // Places seven to ten are ranked in topAces but have fewer than five kills, so their lines are
    // empty. Names lose their umlauts and are put in capitals, with the sharp s written as SS.
    EXPECT_EQ(lines(menu), (Lines{"GEORGES GUYNEMER: 53", "MAX MULLER: 12", "CHARLES NUNGESSER: 12", "JORG WEISS: 12",
                                  "JEAN DUPONT (YOU!): 7 RIP", "OTTO KISSENBERTH: 5 RIP", "", "", "<no widget>", ""}));
    EXPECT_EQ(menu->getNextStateName(), "");

    // Kills booked since show on the next entry.
    db->pilots[9].kills = 60;
    leave(menu);
    enter(menu);
    // Pilot 9 was ninth with 2 kills; with 60 he passes the 53 of the former leader, who moves
    // down to second.
    EXPECT_EQ(text(menu, "pilot1"), "KURT WOLFF: 60");
    EXPECT_EQ(text(menu, "pilot2"), "GEORGES GUYNEMER: 53");
}

TEST_F(MenuGameTopAcesTest, WithoutAFiveKillPilotLineOneCarriesTheNoticeAndTheRestAreEmptied)
{
    // Four kills is one short of what earns a line, so even the best pilot gives way to the
    // notice.
    addSquadron(102, -1, {{"Albert Ball", 4, 30, true}, {"James McCudden", 4, 10, true}});
    zel::HandledMenu* menu = makeAcesMenu();
    MenuGameTopAces screen;

    enter(menu);

    // Lines past the two pilots are cleared as well, not left with old text.
    Lines expected(10, "");
    expected[0] = "(NO PILOTS WITH MORE THAN 5 SHOTDOWNS)";
    EXPECT_EQ(lines(menu), expected);
}

TEST_F(MenuGameTopAcesTest, FewerPilotsThanLinesClearsTheLinesNoPilotReaches)
{
    // The dead pilot with 61 kills still ranks first here, for death only adds RIP. Exactly 5
    // kills and no missions are enough for a line.
    addSquadron(102, -1, {{"Albert Ball", 44, 30, true}, {"Mick Mannock", 61, 10, false}, {"Jim Dunn", 5, 0, true}});
    db->playerPilot = 2;
    zel::HandledMenu* menu = makeAcesMenu();
    MenuGameTopAces screen;

    enter(menu);

    Lines expected(10, "");
    expected[0] = "MICK MANNOCK: 61 RIP";
    expected[1] = "ALBERT BALL: 44";
    expected[2] = "JIM DUNN (YOU!): 5";
    EXPECT_EQ(lines(menu), expected);
}

TEST_F(MenuGameTopAcesTest, WithoutACareerNothingIsIndexedOrWrittenAndTheTitleIsNamed)
{
    struct Case {
        const char* what;
        void (*spoil)(Database& db);
    };
    // Each pass has two pilots and one squadron, so player index 3 and squadron 7 both point past
    // the end of their lists.
    const Case cases[] = {
        {"no pilots yet", [](Database& db) { db.pilots.clear(); db.squadrons.clear(); }},
        {"player index past the pilots", [](Database& db) { db.playerPilot = 3; }},
        {"negative player index", [](Database& db) { db.playerPilot = -1; }},
        {"player's squadron past the list", [](Database& db) { db.pilots[0].squadron = 7; }},
    };
    zel::HandledMenu* menu = makeAcesMenu();
    MenuGameTopAces screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The career is rebuilt for each case, so the damage of one does not carry over to the
        // next.
        db->pilots.clear();
        db->squadrons.clear();
        addSquadron(101, -1, {{"Georges Guynemer", 53, 100, true}, {"Jean Dupont", 7, 20, true}});
        db->playerPilot = 0;
        c.spoil(*db);
        // The menu serves all cases; without this reset the "MenuMain" of the last pass would
        // satisfy the check of the next.
        menu->setNextState("");

        testing::internal::CaptureStderr();
        enter(menu);
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_NE(log.find("No career"), std::string::npos) << log;
        EXPECT_EQ(lines(menu), Lines(10, "stale"));
        EXPECT_TRUE(screen.topAces.empty());
        EXPECT_EQ(menu->getNextStateName(), "MenuMain");
        leave(menu);
    }
}

TEST_F(MenuGameTopAcesTest, NoDatabaseAtAllNamesTheTitle)
{
    // This goes beyond empty lists: the database itself is gone, so it has to be checked before
    // any index into it.
    db.reset();
    zel::HandledMenu* menu = makeAcesMenu();
    MenuGameTopAces screen;

    enter(menu);

    EXPECT_EQ(text(menu, "pilot1"), "stale");
    EXPECT_EQ(menu->getNextStateName(), "MenuMain");
}

TEST_F(MenuGameTopAcesTest, ButtonsDoNothing)
{
    addSquadron(101, -1, {{"Georges Guynemer", 53, 100, true}});
    zel::HandledMenu* menu = makeAcesMenu();
    MenuGameTopAces screen;
    enter(menu);

    click(menu, "menuButton1");
    click(menu, "pilot1");

    // The test sets no player index, and the first pilot added counts as the player.
    EXPECT_EQ(text(menu, "pilot1"), "GEORGES GUYNEMER (YOU!): 53");
    EXPECT_EQ(menu->getNextStateName(), "");
}

} // namespace
