/*
 * Checks the page of the player's own squadron: a roster of up to twelve pilots, the squadron's
 * name and its base. The tests add pilots to squadrons in db, point playerPilot at one of them and
 * enter the screen, which picks the squadron through that pilot. The roster is sorted anew on each
 * entry, with the living above the dead, and lines without a pilot are cleared. Widgets hold
 * "script_" texts until written, which shows when the screen has kept its hands off.
 */
#include "screens/MenuGameViewSquadron.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CareerScreensFixture.h"

namespace {

using careerscreens::CareerScreensFixture;

// Names the widgets of a full page; leaving out "airport" gives a menu that lacks one of the texts
// the screen writes.
std::vector<std::string> rosterWidgets(bool withAirport = true)
{
    std::vector<std::string> names = {"squadron", "menuBack"};
    if (withAirport)
        names.push_back("airport");
    for (int line = 1; line <= 12; ++line)
        names.push_back("pilot" + std::to_string(line));
    return names;
}

class MenuGameViewSquadronTest : public CareerScreensFixture {
protected:
    void SetUp() override
    {
        CareerScreensFixture::SetUp();
        // The base town is shown as stored: umlauts and case stay.
        own = addSquadron(101, "L\xFC" "ttich", addHistoricalSquadron("101003"));
        // A pilot with 48 kills in another squadron would head the roster of twelve if the screen
        // did not keep to the player's squadron.
        other = addSquadron(501, "Roulers", addHistoricalSquadron("501011"));
        addPilot(other, "Werner Voss", 48);
    }

    // Indices into db->squadrons, -1 until SetUp has added the squadrons.
    int own = -1;
    int other = -1;
};

TEST_F(MenuGameViewSquadronTest, TwelveBestInOrderOfMeritPlayerMarkedDeadLast)
{
    // name, kills, alive, missions, skill
    addPilot(own, "Dead Ace", 30, false);
    addPilot(own, "Georges Guynemer", 20);
    // addPilot returns the index in db->pilots, which is what playerPilot holds.
    db->playerPilot = addPilot(own, "J\xFCrgen M\xFC\xDFig", 5);
    addPilot(own, "Same Kills More Missions", 5, true, 40);
    addPilot(own, "Same Kills Fewer Missions", 5, true, 10);
    addPilot(own, "Equal A", 2, true, 3, 4);
    addPilot(own, "Equal B", 2, true, 3, 4);
    addPilot(own, "Better Skill", 2, true, 3, 9);
    for (int i = 0; i < 6; ++i)
        addPilot(own, "Rookie " + std::to_string(i), 0);

    zel::HandledMenu* menu = makeMenu("MenuGameViewSquadron", rosterWidgets());
    MenuGameViewSquadron screen;
    enter(menu);
    // Kills come first, then missions (40 before 10), then skill (9 before 4), and full equals
    // stay in the order they were added. Thirteen of the fourteen pilots are alive, so Rookie 5
    // and the dead ace with 30 kills find no line.
    const std::vector<std::string> expected = {
        "GEORGES GUYNEMER: 20",
        "SAME KILLS MORE MISSIONS: 5",
        "SAME KILLS FEWER MISSIONS: 5",
        "JURGEN MUSSIG (YOU!): 5",
        "BETTER SKILL: 2",
        "EQUAL A: 2",
        "EQUAL B: 2",
        "ROOKIE 0: 0",
        "ROOKIE 1: 0",
        "ROOKIE 2: 0",
        "ROOKIE 3: 0",
        "ROOKIE 4: 0",
    };
    for (int line = 1; line <= 12; ++line)
        EXPECT_EQ(text(menu, "pilot" + std::to_string(line)), expected[static_cast<std::size_t>(line - 1)]) << line;
    EXPECT_EQ(text(menu, "airport"), "Current base: Near L\xFC" "ttich");
    EXPECT_EQ(text(menu, "squadron"), "Esc 3");
    EXPECT_EQ(next(menu), "");

    // The roster is read afresh: a dead player sinks below the living, unmarked as dead.
    menu->onLeave();
    // Eight pilots were added before the rookies, so roster places 8 to 13 are the six rookies.
    for (int i = 0; i < 6; ++i)
        db->pilots[static_cast<std::size_t>(db->squadrons[static_cast<std::size_t>(own)].roster[8 + i])].alive = 0;
    db->pilots[static_cast<std::size_t>(db->playerPilot)].alive = 0;
    enter(menu);
    EXPECT_EQ(text(menu, "pilot6"), "EQUAL B: 2");
    EXPECT_EQ(text(menu, "pilot7"), "DEAD ACE: 30");
    EXPECT_EQ(text(menu, "pilot8"), "JURGEN MUSSIG (YOU!): 5");
}

// Lines past a short roster and the name of a squadron without one are
// cleared, so the script's texts or another squadron never show.
TEST_F(MenuGameViewSquadronTest, ShortRosterAndNamelessSquadronAreCleared)
{
    // Added without a historical squadron, so there is no name to show, while the base town is
    // still known.
    const int nameless = addSquadron(102, "Bailleul");
    db->playerPilot = addPilot(nameless, "Albert Ball", 44);
    addPilot(nameless, "Mick Mannock", 61);
    zel::HandledMenu* menu = makeMenu("MenuGameViewSquadron", rosterWidgets());
    MenuGameViewSquadron screen;
    enter(menu);
    EXPECT_EQ(text(menu, "pilot1"), "MICK MANNOCK: 61");
    EXPECT_EQ(text(menu, "pilot2"), "ALBERT BALL (YOU!): 44");
    for (int line = 3; line <= 12; ++line)
        EXPECT_EQ(text(menu, "pilot" + std::to_string(line)), "") << line;
    // Empty rather than "script_squadron": the text is cleared, not skipped.
    EXPECT_EQ(text(menu, "squadron"), "");
    EXPECT_EQ(text(menu, "airport"), "Current base: Near Bailleul");
}

TEST_F(MenuGameViewSquadronTest, MissingWidgetsSkipOnlyTheirOwnText)
{
    db->playerPilot = addPilot(own, "Charles Nungesser", 43);
    std::vector<std::string> widgets = rosterWidgets(false);
    zel::HandledMenu* menu = makeMenu("MenuGameViewSquadron", widgets);
    MenuGameViewSquadron screen;
    enter(menu);
    // The texts for the other widgets must still arrive although "airport" is missing.
    EXPECT_EQ(text(menu, "pilot1"), "CHARLES NUNGESSER (YOU!): 43");
    EXPECT_EQ(text(menu, "squadron"), "Esc 3");

    hit(menu, "menuBack");
    hit(menu, "pilot1");
    EXPECT_EQ(next(menu), "");
}

TEST_F(MenuGameViewSquadronTest, WithoutACareerNothingIsShown)
{
    addPilot(own, "Charles Nungesser", 43);
    // No pilot has this index, so the screen must give up before it looks for a squadron.
    db->playerPilot = 7;
    zel::HandledMenu* menu = makeMenu("MenuGameViewSquadron", rosterWidgets());
    MenuGameViewSquadron screen;
    const std::string out = testsupport::capturedLog("MenuGameViewSquadron", 2, [&] { enter(menu); });
    EXPECT_NE(out.find("No career in memory"), std::string::npos) << out;
    EXPECT_EQ(next(menu), "MenuMain");
    EXPECT_EQ(text(menu, "pilot1"), "script_pilot1");
    EXPECT_EQ(text(menu, "airport"), "script_airport");
}

} // namespace
