/*
 * Tests the screen that puts a squadron's invitation to the player and takes the answer. A test
 * fills the in-memory career in db, makes a menu and a screen, enters the menu and may click a
 * button; the checks then read back the letter's text, the menu's next state and the records in
 * db. The setup puts the player in squadron 0 as pilot 0 of three, so the first squadron a test
 * adds gets index 1 and its pilots count from 3. Drawn dates are checked by seeding the screen's
 * generator and repeating the same draws, in the same order, on a second one.
 */
#include "screens/MenuGameInvite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/screens/InviteSettingsAcesFixture.h"
#include "foundation/Random.h"

namespace {

using screenstest::CareerScreenTest;
using screenstest::PilotFacts;

class MenuGameInviteTest : public CareerScreenTest {
protected:
    void SetUp() override
    {
        // The base setup comes first, because the lines below already write into db.
        CareerScreenTest::SetUp();
        // The player flies for Esc 1; historical squadron i belongs to career squadron i.
        addHistorical("101001");
        // Kills follow the name, and the last value says whether the pilot lives. The second
        // argument is the index of the squadron's historical record, here the one just added; -1
        // stands for none.
        addSquadron(101, 0, {{"Jean Dupont", 3, 14, true}, {"Paul Petit", 1, 9, true}, {"Louis Blanc", 0, 2, true}});
        db->playerPilot = 0;
    }

    // An invitation the career hub has already found.
    void invite(int squadron)
    {
        db->invitingSquadron = squadron;
        // -2 means no squadron. Starting from it, a test can tell a refusal, which stores the
        // squadron's index here, from an answer that leaves the field alone.
        db->lastInvitingSquadron = -2;
    }

    zel::HandledMenu* makeInviteMenu(bool withLetter = true)
    {
        std::vector<std::string> widgets = {"menuButton3", "menuButton4", "menuBack"};
        // The letter goes into line2. Its text starts as FromScript, so a test that still reads
        // that word knows the screen wrote nothing.
        if (withLetter)
            widgets.push_back("line2 FromScript");
        return makeMenu("MenuGameInvite", widgets);
    }

    // The invitation date, the inviting squadrons and the menu named.
    std::string state(zel::HandledMenu* menu) const
    {
        // One string holds every field an answer may change, so a single comparison also catches a
        // change that was not expected.
        return std::to_string(db->nextInvitationYear) + "/" + std::to_string(db->nextInvitationMonth) + " inviting " +
               std::to_string(db->invitingSquadron) + " last " + std::to_string(db->lastInvitingSquadron) +
               " next '" + menu->getNextStateName().getText() + "'";
    }
};

TEST_F(MenuGameInviteTest, TheLetterNamesWhoInvitesTheSquadronItsAcesAndItsKills)
{
    struct Case {
        const char* what;
        bool historical;
        std::vector<PilotFacts> pilots;
        const char* letter;
    };
    // The cases fix how the letter is built. The living pilot with the most kills signs it, pilots
    // with 5 kills or more are listed as aces by falling kills, and the total counts everyone. In
    // the first case 5 + 8 + 20 + 6 + 4 gives 43, though Chaput with 4 kills is not named.
    const Case cases[] = {
        {"a proper name, a leader of 20 kills, three aces in roster order",
         true,
         {{"Ren\xE9 Dorme", 5, 10, true},
          {"Albert Deullin", 8, 30, true},
          {"Alfred Heurtaux", 20, 90, true},
          {"Mathieu Tenant", 6, 12, true},
          {"Jean Chaput", 4, 80, true}},
         "Alfred Heurtaux has invited you to join Esc 3. The squadron also includes the following aces: Albert "
         "Deullin, Mathieu Tenant and Ren\xE9 Dorme. The pilots of the new squadron have a total number of 43 "
         "shotdowns. Will you accept the invitation?"},
        {"one ace of exactly 5 kills, one of 4 is none",
         true,
         {{"Jean Chaput", 4, 80, true}, {"Alfred Heurtaux", 20, 90, true}, {"Albert Deullin", 5, 30, true}},
         "Alfred Heurtaux has invited you to join Esc 3. The squadron also includes the ace Albert Deullin. The "
         "pilots of the new squadron have a total number of 29 shotdowns. Will you accept the invitation?"},
        {"two aces",
         true,
         {{"Alfred Heurtaux", 20, 90, true}, {"Albert Deullin", 5, 30, true}, {"Mathieu Tenant", 6, 12, true}},
         "Alfred Heurtaux has invited you to join Esc 3. The squadron also includes the following aces: Mathieu "
         "Tenant and Albert Deullin. The pilots of the new squadron have a total number of 31 shotdowns. Will you "
         "accept the invitation?"},
        {"a dead ace counts, after the living",
         true,
         {{"Georges Madon", 41, 200, false}, {"Alfred Heurtaux", 20, 90, true}, {"Albert Deullin", 5, 30, true},
          {"Mathieu Tenant", 6, 12, true}},
         "Alfred Heurtaux has invited you to join Esc 3. The squadron also includes the following aces: Mathieu "
         "Tenant, Albert Deullin and Georges Madon. The pilots of the new squadron have a total number of 72 "
         "shotdowns. Will you accept the invitation?"},
        {"four aces",
         true,
         {{"A One", 9, 0, true}, {"B Two", 8, 0, true}, {"C Three", 7, 0, true}, {"D Four", 6, 0, true},
          {"E Five", 5, 0, true}},
         "A One has invited you to join Esc 3. The squadron also includes the following aces: B Two, C Three, D "
         "Four and E Five. The pilots of the new squadron have a total number of 35 shotdowns. Will you accept the "
         "invitation?"},
        {"a leader alone without kills and no proper name",
         false,
         {{"Paul Vide", 0, 0, true}},
         "Paul Vide has invited you to join his squadron. The pilots of the new squadron have a total number of 0 "
         "shotdowns. Will you accept the invitation?"},
        {"a proper name without pilots",
         true,
         {},
         "You have been invited to join Esc 3. The pilots of the new squadron have a total number of 0 shotdowns. "
         "Will you accept the invitation?"},
        {"neither pilots nor a proper name",
         false,
         {},
         "You have been invited to join a new squadron. The pilots of the new squadron have a total number of 0 "
         "shotdowns. Will you accept the invitation?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cuts the career back to the player's squadron, its three pilots and its historical
        // record. Without this the squadrons of earlier cases would stay, and the inviting one
        // would not get index 1 each time.
        db->squadrons.resize(1);
        db->pilots.resize(3);
        db->historicalSquadrons.resize(1);
        // The inviting squadron's historical record has the inviting index as
        // well, or none at all.
        if (c.historical)
            addHistorical("101003");
        invite(addSquadron(101, c.historical ? 1 : -1, c.pilots));
        zel::HandledMenu* menu = makeInviteMenu();
        MenuGameInvite screen;

        enter(menu);

        EXPECT_EQ(text(menu, "line2"), c.letter);
        EXPECT_EQ(screen.invitingSquadron, 1);
        // Entering with a career in memory only shows the letter; the next menu is named when an
        // answer is given.
        EXPECT_EQ(menu->getNextStateName(), "");
        // The next case makes a new menu and screen, so the fixture's lists are emptied first.
        menus.clear();
        entered.clear();
    }
}

// A name is the save's field: the whole of it where no zero byte ends it,
// nothing past it, and what the fonts lack shows as an escape.
TEST_F(MenuGameInviteTest, TheLettersNamesAreTheirFieldsAsTheFontsDrawThem)
{
    invite(addSquadron(101, -1, {{"Paul Vide", 0, 0, true}}));
    // The reference points into the vector, so no pilot may be added while it is in use.
    PilotRecord& leader = db->pilots.back();
    // Fills the whole field and leaves no zero byte, so only the field's size can end the name.
    std::memset(leader.name, 'A', sizeof leader.name);
    leader.name[0] = '\x80';
    leader.name[1] = '\x1B';
    zel::HandledMenu* menu = makeInviteMenu();
    MenuGameInvite screen;

    enter(menu);
    // Two bytes become escapes, 0x80 as the code point of the euro sign, and exactly size - 2
    // letters must follow. A read past the field or one that stops early changes that count.
    EXPECT_EQ(text(menu, "line2"), "\\u20AC\\x1B" + std::string(sizeof leader.name - 2, 'A') +
                                       " has invited you to join his squadron. The pilots of the new squadron have a "
                                       "total number of 0 shotdowns. Will you accept the invitation?");
}

TEST_F(MenuGameInviteTest, TheSquadronsOwnHistoricalRecordNamesIt)
{
    // A generated squadron at career index 1, while the historical list also
    // has an entry 1 (a squadron elsewhere in the list): that one's name is not
    // the inviting squadron's.
    db->squadrons.resize(1);
    addSquadron(101, -1, {});
    addHistorical("101099");
    const int historicalOfThird = addHistorical("101003");
    addSquadron(101, historicalOfThird, {{"Alfred Heurtaux", 20, 90, true}});
    invite(1);
    zel::HandledMenu* menu = makeInviteMenu();
    MenuGameInvite screen;

    enter(menu);
    EXPECT_EQ(text(menu, "line2").substr(0, 55), "You have been invited to join a new squadron. The pilot");

    // The same screen is entered again with another squadron, so the letter must be built anew at
    // each entry. Squadron 2 points to historical record 2, which gives Esc 3.
    invite(2);
    leave(menu);
    enter(menu);
    EXPECT_EQ(text(menu, "line2").substr(0, 51), "Alfred Heurtaux has invited you to join Esc 3. The ");
}

TEST_F(MenuGameInviteTest, DeclineRemembersTheSquadronAndDrawsOneToSixMonthsInThePartsOrder)
{
    invite(addSquadron(101, -1, {{"Alfred Heurtaux", 20, 90, true}}));
    db->lastInvitingSquadron = -2;
    // The seed whose draws give three months: November then leads to February.
    unsigned seed = 1;
    int months = 0;
    // Repeats the draws of a refusal: the latest month from 3 to 6, the soonest from 1 to 3, then
    // the wait between the two. With 5 and 2 the wait is 2 to 5 months. The soonest cannot exceed
    // the latest, and 3 lies in every such range.
    for (;; ++seed) {
        zel::Random reference(seed);
        const int latest = reference.getInt(3, 6);
        const int soonest = reference.getInt(1, 3);
        months = reference.getInt(soonest, latest);
        if (months == 3)
            break;
    }
    zel::HandledMenu* menu = makeInviteMenu();
    MenuGameInvite screen;
    enter(menu);
    // Seeded after entering and right before the click, so that nothing drawn earlier can shift
    // the sequence.
    screen.random.seed(seed);

    click(menu, "menuButton4");

    // November plus 3 is month 14, less 12 is February of the next year. The refused squadron 1
    // moves to the last inviting one, and the open invitation goes back to -2.
    EXPECT_EQ(state(menu), "1918/2 inviting -2 last 1 next 'MenuGameMain'");
    EXPECT_EQ(db->pilots[0].squadron, 0);
}

TEST_F(MenuGameInviteTest, DeclineDrawsAgreeWithTheReferenceOrderForManySeeds)
{
    const int inviting = addSquadron(101, -1, {{"Alfred Heurtaux", 20, 90, true}});
    zel::HandledMenu* menu = makeInviteMenu();
    MenuGameInvite screen;
    // From May even the longest wait of 6 months ends in November, so the sum below needs no
    // change of year.
    db->month = 5;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        zel::Random reference(seed);
        const int latest = reference.getInt(3, 6);
        const int soonest = reference.getInt(1, 3);
        const int months = reference.getInt(soonest, latest);
        // A refusal clears the invitation, so every round must set it again.
        invite(inviting);
        enter(menu);
        screen.random.seed(seed);
        click(menu, "menuButton4");
        EXPECT_EQ(db->nextInvitationMonth, 5 + months);
        EXPECT_GE(months, 1);
        EXPECT_LE(months, 6);
        leave(menu);
    }
}

TEST_F(MenuGameInviteTest, AcceptSwapsThePlayerWithTheLastPilotOfTheSortedRoster)
{
    // Sorted: Heurtaux, Deullin, then the dead Madon last although he has kills.
    const int inviting = addSquadron(101, -1,
                                     {{"Georges Madon", 41, 200, false},
                                      {"Alfred Heurtaux", 20, 90, true},
                                      {"Albert Deullin", 5, 30, true}});
    invite(inviting);
    // A copy and not a reference, since accepting writes to this very record.
    const PilotRecord playerBefore = db->pilots[0];
    zel::HandledMenu* menu = makeInviteMenu();
    MenuGameInvite screen;
    enter(menu);
    // The new pilots have the indices 3 to 5 in the order they were added; sorting puts Madon,
    // index 3, at the end.
    EXPECT_EQ(screen.invitingRoster, (std::vector<int>{4, 5, 3}));
    const unsigned seed = 7;
    zel::Random reference(seed);
    // Accepting draws only twice: the soonest month from 1 to 3, then the wait from there up to a
    // fixed 6. An extra draw for the latest month, as in a refusal, would give another date.
    const int soonest = reference.getInt(1, 3);
    const int months = reference.getInt(soonest, 6);
    screen.random.seed(seed);

    click(menu, "menuButton3");

    EXPECT_EQ(db->pilots[0].squadron, inviting);
    // The two pilots trade roster places. Both stood first in their stored rosters, so slot 0
    // changes hands on each side, while the pilot records keep their indices.
    EXPECT_EQ(db->squadrons[static_cast<std::size_t>(inviting)].roster[0], 0);
    EXPECT_EQ(db->pilots[3].squadron, 0);
    EXPECT_EQ(db->squadrons[0].roster[0], 3);
    EXPECT_EQ(db->pilots[0].kills, playerBefore.kills);
    EXPECT_EQ(db->pilots[0].missions, playerBefore.missions);
    EXPECT_STREQ(db->pilots[0].name, playerBefore.name);
    // One month leads to December 1917; with 4 the sum is 15, which becomes March 1918.
    const int month = 11 + months;
    EXPECT_EQ(state(menu), std::to_string(month > 12 ? 1918 : 1917) + "/" +
                               std::to_string(month > 12 ? month - 12 : month) + " inviting -2 last -2 next 'MenuGameMain'");
}

TEST_F(MenuGameInviteTest, WithoutADueInvitationNothingIsWrittenAndAcceptOnlyResetsTheButton)
{
    addSquadron(101, -1, {{"Alfred Heurtaux", 20, 90, true}});
    // No invitation is set here, and the next one lies after the career's date of November 1917.
    db->nextInvitationYear = 1918;
    db->nextInvitationMonth = 3;
    zel::HandledMenu* menu = makeInviteMenu();
    MenuGameInvite screen;

    enter(menu);
    EXPECT_EQ(text(menu, "line2"), "FromScript");
    EXPECT_EQ(screen.invitingSquadron, -2);

    click(menu, "menuButton3");
    EXPECT_EQ(state(menu), "1918/3 inviting -2 last -2 next ''");
    EXPECT_EQ(db->pilots[0].squadron, 0);

    click(menu, "menuBack");
    EXPECT_EQ(state(menu), "1918/3 inviting -2 last -2 next ''");

    // Declining still moves the date on.
    screen.random.seed(3);
    click(menu, "menuButton4");
    EXPECT_EQ(menu->getNextStateName(), "MenuGameMain");
    EXPECT_EQ(db->invitingSquadron, -2);
    // The wait counts from the career's month, not from the date set above: one month gives
    // December 1917, two to six give January to May 1918.
    EXPECT_TRUE(db->nextInvitationYear == 1918 || db->nextInvitationMonth == 12) << state(menu);
}

TEST_F(MenuGameInviteTest, AMenuWithoutTheLetterStillTakesTheAnswer)
{
    const int inviting = addSquadron(101, -1, {{"Alfred Heurtaux", 20, 90, true}});
    invite(inviting);
    // Without line2 the screen has nowhere to write, yet entering and accepting must work as
    // usual.
    zel::HandledMenu* menu = makeInviteMenu(false);
    MenuGameInvite screen;

    enter(menu);
    click(menu, "menuButton3");

    EXPECT_EQ(db->pilots[0].squadron, inviting);
    EXPECT_EQ(menu->getNextStateName(), "MenuGameMain");
}

TEST_F(MenuGameInviteTest, WithoutACareerNothingIsIndexedAndEveryAnswerNamesTheTitle)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture and get the database as
        // their argument.
        void (*spoil)(Database& db);
    };
    const Case cases[] = {
        {"no pilots yet", [](Database& db) { db.pilots.clear(); db.squadrons.clear(); }},
        {"player index past the pilots", [](Database& db) { db.playerPilot = 9; }},
        {"player's squadron negative", [](Database& db) { db.pilots[0].squadron = -1; }},
    };
    const int inviting = addSquadron(101, -1, {{"Alfred Heurtaux", 20, 90, true}});
    // Whole copies, because a case may empty both lists or change the player's record; each case
    // starts again from these.
    const std::vector<SquadronRecord> squadrons = db->squadrons;
    const std::vector<PilotRecord> pilots = db->pilots;
    zel::HandledMenu* menu = makeInviteMenu();
    MenuGameInvite screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db->squadrons = squadrons;
        db->pilots = pilots;
        db->playerPilot = 0;
        invite(inviting);
        c.spoil(*db);
        // The empty name stands for entering the menu, which has to come before the clicks.
        for (const char* button : {"", "menuButton3", "menuButton4"}) {
            SCOPED_TRACE(button);
            // Cleared before each step, so that every one must name the title itself and cannot
            // pass on the name left by the step before.
            menu->setNextState("");
            testing::internal::CaptureStderr();
            if (*button == 0)
                enter(menu);
            else
                click(menu, button);
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_NE(log.find("No career"), std::string::npos) << log;
            EXPECT_EQ(text(menu, "line2"), "FromScript");
            EXPECT_EQ(state(menu), "1917/11 inviting 1 last -2 next 'MenuMain'");
        }
        leave(menu);
    }

    // Now there is no database at all. Only the next state is checked, as state() would read
    // through the empty pointer.
    db.reset();
    enter(menu);
    click(menu, "menuButton4");
    EXPECT_EQ(menu->getNextStateName(), "MenuMain");
}

} // namespace
