/*
 * Drives the new career screen through a menu with named buttons, the way a player reaches it:
 * three global strings hold the chosen service, year and month, entering the menu makes the
 * career, and pressing a button confirms or goes back. The tests then read the outcome from the
 * shared database, the button texts and the name of the next state. A choice must be stored before
 * the menu is entered, and the war moves the date only when menuButton4 is pressed. Fixed seeds
 * make the draws repeatable.
 */
#include "screens/MenuNewCareer.h"

#include <gtest/gtest.h>

#include <string>

#include "CareerScreensFixture.h"
#include "career/Aircraft.h"
#include "career/Database.h"
#include "career/MissionSimulator.h"
#include "career/SquadronSimulator.h"
#include "foundation/Random.h"

namespace {

using careerscreens::CareerScreensFixture;

class MenuNewCareerTest : public CareerScreensFixture {
protected:
    // The order matters: the name files must exist before the database is made, and the database
    // must exist before it is seeded and given the old squadron and pilot.
    void SetUp() override
    {
        CareerScreensFixture::SetUp();
        // Each list holds a single name, so a draw from it has nothing to choose between.
        for (const char* nation : {"France", "England", "Germany", "USA"}) {
            write(std::string("Data/Names/") + nation + "_1st.txt", std::string(nation) + "First0\r\n");
            write(std::string("Data/Names/") + nation + "_2nd.txt", std::string(nation) + "Last0\r\n");
        }
        // The lists are read when the database is made.
        db = std::make_unique<Database>();
        Aircraft::initNameTable();
        for (const zel::String& type : Aircraft::typeIds)
            zel::Preferences::set(type, zel::String("1"));
        db->random = zel::Random(11);
        Aircraft::random = zel::Random(12);
        SquadronSimulator::random = zel::Random(13);
        MissionSimulator::fixedSeed = 14;

        // The career before the screen: one squadron, one pilot.
        sentinel = addSquadron(102, "Bailleul");
        db->playerPilot = addPilot(sentinel, "Old Career");
        setDate(1917, 4, 9);

        menu = makeMenu("MenuNewCareer",
                        {"menuButton1", "menuButton2", "menuButton3", "note", "menuButton4", "menuBack"});
    }

    // The fixed seed is static and outlives the fixture, so it goes back to 0 here; otherwise 14
    // would still be set for later tests in the same process.
    void TearDown() override
    {
        MissionSimulator::fixedSeed = 0;
        CareerScreensFixture::TearDown();
    }

    // Stores the choice as text only. Nothing is checked or made until the menu is entered, which
    // lets the tests pass malformed numbers as well.
    void choose(const char* service, const char* year, const char* month)
    {
        menu->setGlobalString(zel::String("service"), zel::String(service));
        menu->setGlobalString(zel::String("startYear"), zel::String(year));
        menu->setGlobalString(zel::String("startMonth"), zel::String(month));
    }

    // True while the pilot from SetUp is still the only one, which tells a refused choice from a
    // career that was made. The size is tested first, so an empty list is not indexed.
    bool oldCareer() const { return db->pilots.size() == 1 && std::string(db->pilots[0].name) == "Old Career"; }

    zel::HandledMenu* menu = nullptr;
    int sentinel = -1;
};

TEST_F(MenuNewCareerTest, EntryMakesTheCareerOfTheServiceAndShowsTheChoice)
{
    struct Case {
        const char* service;
        const char* year;
        const char* month;
        int country;
        const char* serviceText;
        const char* dateText;
    };
    // Neighbouring cases expect different countries, so a career left over from the case before
    // would fail the country check.
    const Case cases[] = {
        {"0", "1915", "12", 101, "Service: French", "Start date: December 1915"},
        {"1", "1917", "3", 102, "Service: English", "Start date: March 1917"},
        {"2", "1918", "10", 501, "Service: German", "Start date: October 1918"},
        // The career takes the number; the caption wants the exact text.
        {"00", "1916", "07", 101, "script_menuButton1", "Start date: July 1916"},
    };
    // No call below names the screen, yet it must be alive while the menu is entered, and one
    // instance serves all the cases in turn.
    MenuNewCareer screen(nullptr);
    for (const Case& c : cases) {
        choose(c.service, c.year, c.month);
        testsupport::capturedLog("Database", 3, [&] { enter(menu); });
        EXPECT_EQ(next(menu), "") << c.service;
        ASSERT_FALSE(oldCareer()) << c.service;
        // Looked up again in each pass, after entry, because making a career replaces the pilots
        // and may change the player's index.
        const PilotRecord& player = db->pilots[static_cast<std::size_t>(db->playerPilot)];
        EXPECT_EQ(player.country, c.country) << c.service;
        // The date is packed as year, month, day: 1915 * 10000 + 12 * 100 + 1 = 19151201. It is
        // the same for each case, even for a start in October 1918.
        EXPECT_EQ(db->year * 10000 + db->month * 100 + db->day, 19151201) << "the war runs only on confirmation";
        EXPECT_EQ(text(menu, "menuButton1"), c.serviceText) << c.service;
        EXPECT_EQ(text(menu, "menuButton2"), c.dateText) << c.service;
        EXPECT_EQ(text(menu, "menuButton3"), std::string("Your pilot's name: ") + player.name) << c.service;
        menu->onLeave();
    }
}

TEST_F(MenuNewCareerTest, ChoicesOutsideTheWarMakeNoCareer)
{
    struct Case {
        const char* service;
        const char* year;
        const char* month;
    };
    // Values just outside the limits stand beside text that is no plain number: a sign, a leading
    // space, a trailing letter, an empty string, a letter l within the year, and a year too large
    // for a 32-bit int. In 1915 November is refused, while December is accepted in the test above.
    const Case cases[] = {
        {"3", "1916", "5"},    {"", "1916", "5"},     {"-1", "1916", "5"},  {"1a", "1916", "5"},
        {" 1", "1916", "5"},   {"1", "1914", "8"},    {"1", "1919", "1"},   {"1", "", "5"},
        {"1", "19l6", "5"},    {"1", "1916", "0"},    {"1", "1916", "13"},  {"1", "1916", ""},
        {"1", "1915", "11"},   {"2", "1915", "1"},    {"0", "1916", "+5"},  {"0", "99999999999", "5"},
    };
    MenuNewCareer screen(nullptr);
    for (const Case& c : cases) {
        const std::string label = std::string(c.service) + "/" + c.year + "/" + c.month;
        choose(c.service, c.year, c.month);
        // The pass before left MenuNewService here. Clearing it proves that this entry names the
        // state itself; the same is done before the confirming press.
        menu->setNextState(zel::String(""));
        const std::string out = testsupport::capturedLog("MenuNewCareer", 2, [&] { enter(menu); });
        EXPECT_NE(out.find("No career made: service \"" + std::string(c.service) + "\""), std::string::npos)
            << label << "\n" << out;
        EXPECT_TRUE(oldCareer()) << label;
        EXPECT_EQ(next(menu), "MenuNewService") << label;
        EXPECT_EQ(text(menu, "menuButton1"), "script_menuButton1") << label;
        EXPECT_EQ(text(menu, "menuButton3"), "script_menuButton3") << label;

        // Confirming anyway runs no war on the old career.
        menu->setNextState(zel::String(""));
        testsupport::capturedLog("MenuNewCareer", 2, [&] { hit(menu, "menuButton4"); });
        EXPECT_EQ(db->year * 10000 + db->month * 100 + db->day, 19170409) << label;
        EXPECT_EQ(next(menu), "MenuNewService") << label;
        menu->onLeave();
    }
}

TEST_F(MenuNewCareerTest, BackLeadsToTheYearOrMonthChoice)
{
    struct Case {
        const char* year;
        const char* expected;
    };
    const Case cases[] = {
        {"1915", "MenuNewYear"},
        {"1918", "MenuNewMonth1918"},
        {"1916", "MenuNewMonth"},
        {"", "MenuNewMonth"},
    };
    MenuNewCareer screen(nullptr);
    choose("1", "1916", "5");
    testsupport::capturedLog("Database", 3, [&] { enter(menu); });
    // The year is changed after entry, so the back button must read the string when it is pressed.
    // For 1915 it skips the month page, and an empty year leads to the general month page.
    for (const Case& c : cases) {
        menu->setGlobalString(zel::String("startYear"), zel::String(c.year));
        hit(menu, "menuBack");
        EXPECT_EQ(next(menu), c.expected) << c.year;
    }
    // The other buttons name nothing and change nothing.
    menu->setNextState(zel::String(""));
    const int player = db->playerPilot;
    for (const char* button : {"menuButton1", "menuButton2", "menuButton3"})
        hit(menu, button);
    EXPECT_EQ(next(menu), "");
    EXPECT_EQ(db->playerPilot, player);
    // Still December, where a new career stands after entry, although May 1916 was chosen: these
    // buttons ran no war.
    EXPECT_EQ(db->month, 12);
}

// The war runs to the first step on or after the first of the month, then the
// first invitation is drawn 1 to 4 months on: the bound first, then the delay.
TEST_F(MenuNewCareerTest, ConfirmRunsTheWarAndDrawsTheFirstInvitation)
{
    struct Case {
        const char* year;
        const char* month;
        unsigned seed;
    };
    const Case cases[] = {{"1915", "12", 1}, {"1915", "12", 2}, {"1916", "4", 3}};
    MenuNewCareer screen(nullptr);
    for (const Case& c : cases) {
        choose("0", c.year, c.month);
        testsupport::capturedLog("Database", 3, [&] { enter(menu); });
        // Seeded after entry, so that draws made while entering cannot shift the sequence. The
        // mirror has the same seed and must draw in the same order with the same ranges to foresee
        // the delay.
        screen.random = zel::Random(c.seed);
        zel::Random mirror(c.seed);
        const int bound = mirror.getInt(2, 4);
        const int delay = mirror.getInt(1, bound);

        testing::internal::CaptureStderr();
        hit(menu, "menuButton4");
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find("SIMULATED MISSIONS\n"), std::string::npos);
        EXPECT_EQ(next(menu), "MenuGameMain");

        const int year = std::stoi(c.year);
        const int month = std::stoi(c.month);
        const long reached = db->year * 10000L + db->month * 100L + db->day;
        // The war may step past the first of the month but must stop within it, as the two checks
        // below demand.
        EXPECT_GE(reached, year * 10000L + month * 100L + 1) << c.year << "-" << c.month;
        EXPECT_EQ(db->year, year);
        EXPECT_EQ(db->month, month);
        const int invitation = db->month + delay;
        // Taking 1 off before dividing keeps December in its own year. From December 1915 with a
        // delay of 2, the sum is 14: 13 / 12 adds one year and 13 % 12 + 1 gives month 2, so
        // February 1916.
        EXPECT_EQ(db->nextInvitationYear, db->year + (invitation - 1) / 12) << c.seed;
        EXPECT_EQ(db->nextInvitationMonth, (invitation - 1) % 12 + 1) << c.seed;
        EXPECT_EQ(db->invitingSquadron, -2);
        menu->onLeave();
    }
}

// No squadron of the history flew a type of the game in the month chosen: the
// page says on which day the career begins, and the office opens on that day,
// whatever day the war step drew past it.
TEST_F(MenuNewCareerTest, ACareerWithoutASquadronInItsMonthBeginsOnTheFirstDayOfOne)
{
    // Written after SetUp made the database, so this history has to be read when the career is
    // made. The squadron flies from 7 February 1916, which puts December 1915 before its span and
    // March 1916 inside it.
    write("Data/Historical/Squadrons/102024.txt", "date=19160207 until=19170630 action=skin aircraft=dh2 skin=\r");
    zel::HandledMenu* page = menu;
    MenuNewCareer screen(nullptr);
    struct Case {
        const char* year;
        const char* month;
        const char* date;
        const char* note;
    };
    const Case cases[] = {
        {"1915", "12", "Start date: 7 February 1916",
         "No squadron of your service flew a plane that Vorn knows on 1 December 1915: your career begins on "
         "7 February 1916, the first day one did."},
        {"1916", "3", "Start date: March 1916", ""},
    };
    for (const Case& c : cases) {
        choose("1", c.year, c.month);
        testsupport::capturedLog("Database", 3, [&] { enter(page); });
        EXPECT_EQ(text(page, "menuButton2"), c.date) << c.year;
        EXPECT_EQ(text(page, "note"), c.note) << c.year;
        const PilotRecord& player = db->pilots[static_cast<std::size_t>(db->playerPilot)];
        EXPECT_STREQ(db->squadrons[static_cast<std::size_t>(player.squadron)].idText, "102024");
        page->onLeave();
    }

    for (const unsigned seed : {13u, 1u, 2u, 3u}) {
        choose("1", "1915", "12");
        testsupport::capturedLog("Database", 3, [&] { enter(page); });
        // Seeded between entry and confirmation, so the war run starts from this seed whatever
        // entry has drawn. The day reached must be the same for all four seeds.
        SquadronSimulator::random = zel::Random(seed);
        testing::internal::CaptureStderr();
        hit(page, "menuButton4");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(next(page), "MenuGameMain");
        EXPECT_EQ(db->year * 10000L + db->month * 100L + db->day, 19160207L) << seed;
        page->onLeave();
    }
}

} // namespace
