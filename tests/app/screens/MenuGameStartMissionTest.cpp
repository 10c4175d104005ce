/*
 * Drives the mission start screen through menus built for the test and checks what an entry leaves
 * behind: the widget texts, the mission file on disk, the log and the state of the generator. A
 * test makes a menu and a screen, calls enter(), and then compares the widgets with the flight
 * found in MissionGenerator::instance. That instance lives no longer than the screen, so it is
 * read only while a screen is in scope. The career in db, the scratch folder and the earlier
 * mission text come from the fixture, and each test changes them before the entry that is to see
 * the change.
 */
#include "screens/MenuGameStartMission.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MenuGameStartMissionFixture.h"
#include "career/Aircraft.h"
#include "career/EntireFile.h"
#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "career/PendingMissionText.h"
#include "foundation/Random.h"
#include "platform/Directory.h"
#include "platform/FolderHolders.h"
#include "platform/FolderLock.h"
#include "support/Files.h"
#include "support/HeldFolder.h"
#include "support/ScratchFolder.h"
#include "platform/TestSupport.h"

namespace {

using startmission::MenuGameStartMissionTest;
using startmission::smallTemplate;
using testsupport::readFile;

TEST_F(MenuGameStartMissionTest, ScreenOwnsTheOneGenerator)
{
    EXPECT_EQ(MissionGenerator::instance, nullptr);
    {
        // The constructor publishes the generator and the destructor takes it back, so the inner
        // block is what makes the last check meaningful.
        MenuGameStartMission screen;
        EXPECT_NE(MissionGenerator::instance, nullptr);
    }
    EXPECT_EQ(MissionGenerator::instance, nullptr);
}

TEST_F(MenuGameStartMissionTest, EntryWritesTheMissionAndShowsTheOwnPlanes)
{
    zel::HandledMenu* menu = standardMenu();
    MenuGameStartMission screen;
    const std::string out = testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });
    EXPECT_NE(out.find("[MenuGameStartMission] Generating mission file"), std::string::npos) << out;

    EXPECT_EQ(text(menu, "date"), "10-January-1917");
    const std::string mission = readFile(missionPath());
    // An old mission file would be readable too; only a difference from previousMission shows that
    // this entry wrote one.
    ASSERT_NE(mission, previousMission);
    EXPECT_NE(mission.find("\r\n"), std::string::npos);

    // The listing before the flight holds the log that was already there.
    ASSERT_EQ(MissionGenerator::instance->logFolderBefore.getCount(), 1u);
    EXPECT_EQ(MissionGenerator::instance->logFolderBefore.getName(0), "missionReport(2017-01-09_20-00-00)[0].txt");

    const std::vector<FlightEntry>& flights = MissionGenerator::instance->flights;
    // This has to stop the test on an empty flight, because front() on an empty vector is
    // undefined.
    ASSERT_GE(flights.size(), 2u);
    EXPECT_EQ(flights.front().pilot, db->playerPilot);
    const std::vector<const FlightEntry*> own = ownPlanes();
    ASSERT_LT(own.size(), flights.size()) << "the flight has enemies, which are not shown";
    for (int line = 3; line <= 12; ++line) {
        const std::size_t index = static_cast<std::size_t>(line - 3);
        const std::string expected = index < own.size() ? lineOf(*own[index]) : "";
        EXPECT_EQ(text(menu, "line" + std::to_string(line)), expected) << line;
    }
    // rfind with position 0 can match only at the start, which makes this a prefix test; what
    // follows the opening bracket is left to lineOf above.
    EXPECT_EQ(text(menu, "line3").rfind("Pierre M\xFCller 0-0 (", 0), 0u) << "the player's own plane first";
    EXPECT_EQ(text(menu, "menuButton4"), "Start Mission");
    for (const char* shown : {"line1", "line2", "menuButton4"}) {
        zel::Widget* widget = menu->getWidget(zel::String(shown));
        EXPECT_TRUE(widget->isVisible() && widget->isEnabled()) << shown;
    }
    EXPECT_EQ(text(menu, "problem"), "");
    EXPECT_EQ(text(menu, "problemFile"), "");
}

// The offset comes from the generator as it stood before the entry; the
// generator is reseeded with the career seed only after it.
TEST_F(MenuGameStartMissionTest, OffsetDrawnBeforeTheReseedMissionFollowsTheCareerSeed)
{
    zel::HandledMenu* menu = standardMenu();
    MenuGameStartMission screen;
    MissionGenerator* generator = MissionGenerator::instance;

    reseed(777);
    enter(menu);
    // A second generator with the same seed gives the same numbers as long as it is asked in the
    // same order: x, y, z.
    zel::Random mirror(777);
    EXPECT_EQ(generator->offsetX, mirror.getFloat(-20000.0f, 20000.0f));
    // The range has no width, but the call stays so that the mirror has the same calls behind it
    // when z is drawn.
    EXPECT_EQ(generator->offsetY, mirror.getFloat(-0.0f, 0.0f));
    EXPECT_EQ(generator->offsetZ, mirror.getFloat(-20000.0f, 20000.0f));
    // The text is kept in memory because the direct generateMission() call below writes to the
    // same path.
    const std::string byScreen = readFile(missionPath());
    menu->onLeave();

    // The generator's own road takes the same steps in the same order.
    reseed(777);
    // Seed 777 is set again first, since the entry above has used up its draws and reseeded the
    // generator. Equal files then show that the screen adds no random draw of its own.
    ASSERT_TRUE(generator->generateMission());
    EXPECT_EQ(readFile(missionPath()), byScreen);

    // A Channel squadron draws within 10 km.
    db->squadrons[0].channelMap = 1;
    missionDone();
    reseed(5);
    enter(menu);
    zel::Random channel(5);
    EXPECT_EQ(generator->offsetX, channel.getFloat(-10000.0f, 10000.0f));
}

TEST_F(MenuGameStartMissionTest, StartButtonFollowsTheSwitchOfTheFirstShownPlane)
{
    zel::HandledMenu* menu = standardMenu();
    MenuGameStartMission screen;
    struct Case {
        const char* value;
        const char* caption;
    };
    // On is not just "1": 2 and -1 count as on as well, while the word "off" is treated like "0".
    const Case cases[] = {
        {"0", "Skip Mission (no flyable plane available)"},
        {"off", "Skip Mission (no flyable plane available)"},
        {"1", "Start Mission"},
        {"2", "Start Mission"},
        {"-1", "Start Mission"},
    };
    for (const Case& c : cases) {
        // The generator gives the player a type that is on whenever there is
        // one, so only a side with every type off keeps a switched-off plane.
        for (const zel::String& type : Aircraft::typeIds)
            zel::Preferences::set(type, zel::String(c.value));
        enter(menu);
        EXPECT_EQ(text(menu, "menuButton4"), c.caption) << c.value;
        menu->onLeave();
    }
}

TEST_F(MenuGameStartMissionTest, FirstExistingLineWidgetDecidesTheKey)
{
    // Without a line3 widget the first line shown is line4, which stands for own plane 4 - 3 = 1.
    // The button therefore has to follow the second plane's type, not the player's.
    zel::HandledMenu* menu = makeMenu("MenuGameStartMission", {"line4", "line5", "menuButton4"});
    MenuGameStartMission screen;
    enter(menu);
    const std::vector<const FlightEntry*> own = ownPlanes();
    ASSERT_GE(own.size(), 2u);
    EXPECT_EQ(text(menu, "line4"), lineOf(*own[1]));
    // Switching off only the second plane's type (the player's may be the same).
    const zel::String off = own[1]->aircraftType;
    // One type gets "0" and the others "1", so the caption can turn to Skip only through the
    // second plane's type.
    for (const zel::String& type : Aircraft::typeIds)
        zel::Preferences::set(type, zel::String(type == off ? "0" : "1"));
    menu->onLeave();
    missionDone();
    enter(menu);
    // The planes are fetched again because the pointers in own date from the first mission, and
    // the second entry has generated another flight.
    const std::vector<const FlightEntry*> shown = ownPlanes();
    ASSERT_GE(shown.size(), 2u);
    ASSERT_EQ(shown[1]->aircraftType, off);
    // If the first plane were off too, the Skip caption would no longer tell which of the two
    // planes decided it.
    ASSERT_NE(shown[0]->aircraftType, off) << "the player flies a type that is on";
    EXPECT_EQ(text(menu, "line4"), lineOf(*shown[1]));
    EXPECT_EQ(text(menu, "menuButton4"), "Skip Mission (no flyable plane available)");
}

// No line widget at all: the empty key, never stored, counts as on.
TEST_F(MenuGameStartMissionTest, NoLineWidgetLeavesTheKeyEmpty)
{
    zel::HandledMenu* menu = makeMenu("MenuGameStartMission", {"menuButton4"});
    MenuGameStartMission screen;
    // With every type off, a key taken from any plane would give the Skip caption. "Start Mission"
    // can thus only come from the empty key.
    for (const zel::String& type : Aircraft::typeIds)
        zel::Preferences::set(type, zel::String("0"));
    enter(menu);
    EXPECT_EQ(text(menu, "menuButton4"), "Start Mission");
}

// The page says why and where, claims no mission and offers no way on.
TEST_F(MenuGameStartMissionTest, NothingIsWrittenWhenTheMissionCannotBeMade)
{
    // Each case spoils one thing and names the start of the message expected for it. The two
    // function members are plain pointers, so the lambdas capture nothing and are handed the
    // fixture instead.
    struct Case {
        const char* what;
        void (*prepare)(MenuGameStartMissionTest&);
        const char* problem;
        // Empty: no file concerned.
        std::string (*file)(const MenuGameStartMissionTest&);
    };
    auto noFile = [](const MenuGameStartMissionTest&) { return std::string(); };
    auto templateFile = [](const MenuGameStartMissionTest&) {
        return "File: " + std::string(MissionGenerator::templatePath);
    };
    // The path is asked for when the case is checked, not when the table is built, because SetUp
    // runs again for each case.
    auto missionFile = [](const MenuGameStartMissionTest& t) { return "File: " + t.missionPath(); };
    const Case cases[] = {
        {"missing template",
         [](MenuGameStartMissionTest& t) { std::filesystem::remove(t.folder + "/Data/Missions/GenericTemplate.Mission"); },
         "The mission template could not be read.", templateFile},
        {"template without attack area",
         [](MenuGameStartMissionTest& t) {
             // The Options block is present here, so the complaint has to be about the attack
             // area.
             t.write("Data/Missions/GenericTemplate.Mission", "Options\r\n{\r\n  Time = 1:0:0;\r\n}\r\n");
         },
         "The mission template has no MCU_CMD_AttackArea block", templateFile},
        {"template without Options block",
         [](MenuGameStartMissionTest& t) {
             std::string small = readFile(smallTemplate);
             // The 9 is the length of "Options\r\n", line end included. Should the small template
             // lose that text, find gives npos and replace throws, so the case cannot pass by
             // accident.
             small.replace(small.find("Options\r\n"), 9, "Settings\r\n");
             t.write("Data/Missions/GenericTemplate.Mission", small);
         },
         "The mission template has no Options block", templateFile},
        {"template in UTF-16",
         [](MenuGameStartMissionTest& t) {
             // FF FE is the byte order mark of little-endian UTF-16. Each byte then gets a zero
             // byte after it, so "A" becomes 41 00; the zero is added as a char, since a "\0"
             // literal would add nothing.
             std::string wide = "\xFF\xFE";
             for (const char c : readFile(smallTemplate))
                 wide += std::string(1, c) + '\0';
             t.write("Data/Missions/GenericTemplate.Mission", wide);
         },
         "The mission template is UTF-16 text", templateFile},
        // A zero byte far into the template is said as one near its start.
        {"template with a zero byte near its start", [](MenuGameStartMissionTest& t) { t.writeZeroAt(100); },
         "The mission template is no text: it holds a zero byte at offset 100. Save it as plain (ANSI) text.",
         templateFile},
        {"template with a zero byte at offset 512", [](MenuGameStartMissionTest& t) { t.writeZeroAt(512); },
         "The mission template is no text: it holds a zero byte at offset 512. Save it as plain (ANSI) text.",
         templateFile},
        {"no simulator folder", [](MenuGameStartMissionTest& t) { t.useSimulator(false); },
         "The Rise of Flight folder was not found.", noFile},
        {"no enemy squadron",
         [](MenuGameStartMissionTest& t) {
             // Turning every squadron of country 501 into one of 102 leaves the player's side
             // without an opponent. No file is at fault, so the file line stays empty.
             for (SquadronRecord& s : t.db->squadrons)
                 if (s.country == 501)
                     s.country = 102;
         },
         "No flight with your pilot could be put together.", noFile},
        {"template whose indices leave no room",
         [](MenuGameStartMissionTest& t) {
             std::string small = readFile(smallTemplate);
             // 2147483647 is the largest signed 32-bit number, so not even one further index fits.
             // The 10 is the length of "Index = 6;".
             small.replace(small.find("Index = 6;"), 10, "Index = 2147483647;");
             t.write("Data/Missions/GenericTemplate.Mission", small);
         },
         "The object indices of the mission template go up to 2147483647 and leave no room", templateFile},
        // Two indices a plane: one short of the room for the flight's planes.
        {"template whose indices leave too little room",
         [](MenuGameStartMissionTest& t) {
             std::string small = readFile(smallTemplate);
             // Above this number only 2147483646 and 2147483647 remain, enough for one plane at
             // two indices each, and the template must still be refused.
             small.replace(small.find("Index = 6;"), 10, "Index = 2147483645;");
             t.write("Data/Missions/GenericTemplate.Mission", small);
         },
         "The object indices of the mission template go up to 2147483645 and leave no room", templateFile},
        {"mission file cannot be written",
         [](MenuGameStartMissionTest& t) {
             // The fixture member keeps the temporary names taken until the entry has run; a local
             // object would release them when this lambda returns.
             t.takenNames = std::make_unique<platformtest::TakenTemporaryNames>(t.missionPath());
         },
         "The mission file could not be written: File exists.", missionFile},
    };
    for (const Case& c : cases) {
        // The framework has already called SetUp once and will call TearDown once at the end, so
        // this order keeps the calls paired. The screen is local to the loop body, so it and its
        // generator are gone before the next TearDown.
        TearDown();
        SetUp();
        // The damage has to come after SetUp, which prepares the fixture anew, and before the
        // entry that is to notice it.
        c.prepare(*this);
        zel::HandledMenu* menu = standardMenu();
        MenuGameStartMission screen;
        const std::string out = testsupport::capturedLog("MenuGameStartMission", 2, [&] { enter(menu); });
        EXPECT_NE(out.find(std::string("No mission written: ") + c.problem), std::string::npos)
            << c.what << "\n" << out;
        // Only the start is compared, so a message may go on after the listed part, as with advice
        // on how to save the template.
        EXPECT_EQ(text(menu, "problem").rfind(std::string("No mission was written. ") + c.problem, 0), 0u)
            << c.what << ": " << text(menu, "problem");
        EXPECT_EQ(text(menu, "problemFile"), c.file(*this)) << c.what;
        for (const char* claim : {"line1", "line2", "menuButton4"}) {
            zel::Widget* widget = menu->getWidget(zel::String(claim));
            // Both flags have to be off: a hidden button that is still enabled fails here as well.
            EXPECT_FALSE(widget->isVisible() || widget->isEnabled()) << c.what << ": " << claim;
        }
        EXPECT_EQ(text(menu, "line3"), "") << c.what;
        EXPECT_EQ(text(menu, "line12"), "") << c.what;
        // A failed attempt must leave the earlier mission file as it was, byte for byte.
        EXPECT_EQ(readFile(missionPath()), previousMission) << c.what;
        EXPECT_FALSE(std::filesystem::exists(pendingPath())) << c.what << ": a mission not written is kept";
        EXPECT_EQ(next(menu), "") << c.what;
    }
}

// A later entry that writes the mission shows the briefing and the way on again.
TEST_F(MenuGameStartMissionTest, AWrittenMissionReopensTheWayOn)
{
    zel::HandledMenu* menu = standardMenu();
    MenuGameStartMission screen;
    takenNames = std::make_unique<platformtest::TakenTemporaryNames>(missionPath());
    enter(menu);
    ASSERT_FALSE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
    menu->onLeave();
    // Releasing the names removes the only obstacle, so the second entry can write the file.
    takenNames.reset();
    enter(menu);
    EXPECT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
    EXPECT_TRUE(menu->getWidget(zel::String("line1"))->isVisible());
    EXPECT_EQ(text(menu, "problem"), "");
    EXPECT_NE(readFile(missionPath()), previousMission);
}

TEST_F(MenuGameStartMissionTest, WithoutACareerNothingIsGenerated)
{
    zel::HandledMenu* menu = standardMenu();
    MenuGameStartMission screen;
    // The number of pilots is one past the last valid index, the smallest value that no longer
    // names a pilot.
    db->playerPilot = static_cast<int>(db->pilots.size());
    const std::string out = testsupport::capturedLog("MenuGameStartMission", 2, [&] { enter(menu); });
    EXPECT_NE(out.find("No career in memory"), std::string::npos) << out;
    EXPECT_EQ(next(menu), "MenuMain");
    // Widgets hold "script_" and their name until something writes to them, so these texts show
    // that the screen left the page alone.
    EXPECT_EQ(text(menu, "date"), "script_date");
    EXPECT_EQ(text(menu, "menuButton4"), "script_menuButton4");
    EXPECT_EQ(readFile(missionPath()), previousMission);
    EXPECT_TRUE(MissionGenerator::instance->flights.empty());
}

TEST_F(MenuGameStartMissionTest, WidgetsOfTheMenuChangeNothing)
{
    zel::HandledMenu* menu = standardMenu();
    MenuGameStartMission screen;
    enter(menu);
    // With the file removed after the entry, any click that generated a mission would show by
    // bringing it back.
    std::filesystem::remove(missionPath());
    for (const char* widget : {"menuButton4", "menuBack", "line3"})
        hit(menu, widget);
    EXPECT_EQ(next(menu), "");
    EXPECT_FALSE(std::filesystem::exists(missionPath()));
}

} // namespace
