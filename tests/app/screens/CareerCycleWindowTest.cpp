// The whole career cycle in a real window: the built program under Xvfb,
// driven by X clicks on the buttons where the menu scripts put them, with a
// fake simulator installed in a fake Wine prefix and found through the
// registry. Each step is checked by what the program logs; every screen is
// kept as a screenshot in the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "CareerWindowFixture.h"
#include "support/Files.h"

namespace {

using careerwindow::CareerCycleWindowTest;
using careerwindow::dataFolder;
using careerwindow::Plane;
using careerwindow::planesOf;
using programtest::Box;
using programtest::ProgramRun;

TEST_F(CareerCycleWindowTest, NewCareerMissionReportSaveAndContinue)
{
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    EXPECT_EQ(program.caption(), "Vorn");

    // New career: French service, June 1916.
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton1", "menuButton2", "item6"));

    // The next mission: the mission file appears in the simulator's folder.
    const std::string missionFile = rof + "/data/Missions/VornMission.Mission";
    ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameStartMission"));
    EXPECT_NE(program.log().find("Generating mission file"), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(missionFile)) << tail();
    int kills = -1;
    ASSERT_NO_FATAL_FAILURE(fly(missionFile, "missionReport(1916-06-07_10-00-00)", kills));

    // Back from the flight: the finish-mission screen scans the folder as
    // soon as the window has the input and mouse focus.
    programtest::xdotool("windowfocus " + program.window());
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameFinishMission"));
    programtest::xdotool("mousemove --window " + program.window() + " 20 20");
    ASSERT_NO_FATAL_FAILURE(reportShows(kills, 0));

    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameViewSquadron"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton3"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameTopAces"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    const programtest::Picture hubBefore = lastPicture;

    // Save; close the window; start again and continue the career.
    const std::string save = program.path("user/Vorn/Saves/savegame_v03.vorn");
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    // The save is written through a temporary file and renamed when complete.
    EXPECT_TRUE(ProgramRun::waitForFile(save)) << tail();
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();

    mark = 0;
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    const programtest::Picture hubAfter = lastPicture;
    for (const char* widget : {"date", "squadron", "airport"}) {
        const Box box = programtest::widgetBox(dataFolder + "/Menus/MenuGameMain.ini", widget);
        EXPECT_TRUE(box.found && hubAfter.sameAs(hubBefore, box.x, box.y, box.width, box.height))
            << widget << " differs after continuing the saved career";
    }
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();
    RecordProperty("seconds", static_cast<int>(elapsed()));
}

// Vorn closed between the writing of a mission and its flight: after the
// restart the briefing shows the same mission, and its log is booked as if
// Vorn had never closed. A new career's save then keeps the continued one as
// the backup.
TEST_F(CareerCycleWindowTest, AMissionWrittenBeforeARestartIsBookedAfterIt)
{
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    // English service, December 1915: the career begins on 7 February 1916, when
    // the first British squadron of a type the game has came to France.
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton2", "menuButton1", nullptr));
    const std::string missionFile = rof + "/data/Missions/VornMission.Mission";
    ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameStartMission"));
    const std::string mission = testsupport::readFile(missionFile);
    ASSERT_FALSE(mission.empty()) << tail();

    // Back in the office the career is saved, and Vorn is closed.
    const std::string save = program.path("user/Vorn/Saves/savegame_v03.vorn");
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    EXPECT_TRUE(ProgramRun::waitForFile(save)) << tail();
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();

    // Meanwhile the player flies the mission.
    int kills = -1;
    ASSERT_NO_FATAL_FAILURE(fly(missionFile, "missionReport(1915-12-02_10-00-00)", kills));

    // Vorn again, the career continued: the same mission, not a new one.
    mark = 0;
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    EXPECT_NE(program.log().find("The mission written before Vorn closed is back"), std::string::npos) << tail();
    ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameStartMission"));
    EXPECT_EQ(program.log().find("Generating mission file"), std::string::npos) << "a mission was written anew";
    EXPECT_EQ(testsupport::readFile(missionFile), mission);
    const programtest::Picture kept = lastPicture;
    const Box note = programtest::widgetBox(dataFolder + "/Menus/MenuGameStartMission.ini", "note");
    EXPECT_GT(kept.inkPixels(note.x, note.y, note.width, note.height), 100) << "the page says the mission was kept";
    EXPECT_EQ(standsOut(kept, "MenuGameStartMission", "menuButton5"), 1) << "no way to say it was not flown";

    // Its log is booked, once, with every kill.
    ASSERT_NO_FATAL_FAILURE(bookFlight(kills));

    // Saved on the way back to the title.
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    const std::string continued = testsupport::readFile(save);
    ASSERT_FALSE(continued.empty());

    // A new career looked at and saved: the continued one is kept beside it.
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton1", "menuButton1", nullptr));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    EXPECT_NE(program.waitForLog("The save of another career is kept as", mark), std::string::npos) << tail();
    EXPECT_EQ(testsupport::readFile(save + ".bak"), continued);
    EXPECT_NE(testsupport::readFile(save), continued);
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();
    RecordProperty("seconds", static_cast<int>(elapsed()));
}

// After a restart the kept mission comes back; "Not flown" writes one with
// another flight; the file of the kept mission, deleted while Vorn was
// closed, is written again when the briefing shows it, and its log is booked
// once. Each save in the office says that it was made.
TEST_F(CareerCycleWindowTest, AKeptMissionWhoseFileWentIsWrittenAgainAndNotFlownDrawsAnother)
{
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    // French service, December 1915: the shortest war before the first day.
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton1", "menuButton1", nullptr));
    const std::string missionFile = rof + "/data/Missions/VornMission.Mission";
    const std::string save = program.path("user/Vorn/Saves/savegame_v03.vorn");
    ASSERT_NO_FATAL_FAILURE(nextMission());
    const std::string first = testsupport::readFile(missionFile);
    ASSERT_FALSE(first.empty()) << tail();
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    EXPECT_TRUE(ProgramRun::waitForFile(save)) << tail();
    EXPECT_TRUE(writes("MenuGameMain", "note")) << "the save is not said";
    EXPECT_TRUE(lastPicture.save(shotFolder + "/saved.png"));

    // The kept mission is back; the player did not fly it.
    ASSERT_NO_FATAL_FAILURE(restartAndContinue());
    ASSERT_NO_FATAL_FAILURE(nextMission());
    EXPECT_EQ(program.log().find("Generating mission file"), std::string::npos) << "a mission was written anew";
    EXPECT_EQ(testsupport::readFile(missionFile), first);
    const std::size_t before = mark;
    ASSERT_NO_FATAL_FAILURE(hit("menuButton5"));
    ASSERT_NE(program.waitForLog("Generating mission file", before), std::string::npos) << tail();
    ASSERT_TRUE(platformtest::waitUntil([&] { return testsupport::readFile(missionFile) != first; }));
    const std::string second = testsupport::readFile(missionFile);
    program.write("first.Mission", first);
    std::vector<std::string> planesBefore;
    std::vector<std::string> planesAfter;
    for (const Plane& plane : planesOf(program.path("first.Mission")))
        planesBefore.push_back(plane.name + " " + plane.type);
    for (const Plane& plane : planesOf(missionFile))
        planesAfter.push_back(plane.name + " " + plane.type);
    ASSERT_GE(planesBefore.size(), 2u);
    EXPECT_NE(planesAfter, planesBefore) << "Not flown wrote the same flight again";
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    EXPECT_TRUE(writes("MenuGameMain", "note")) << "the save is not said";

    // Vorn closed, the mission file deleted: the briefing writes it again from
    // the kept mission, says so, and its log is booked once.
    ASSERT_NO_FATAL_FAILURE(restartAndContinue([&] { std::filesystem::remove(missionFile); }));
    ASSERT_NO_FATAL_FAILURE(nextMission());
    EXPECT_NE(program.log().find(" was missing for the kept mission: written again"), std::string::npos) << tail();
    EXPECT_EQ(program.log().find("Generating mission file"), std::string::npos) << "a mission was written anew";
    EXPECT_EQ(testsupport::readFile(missionFile), second);
    const Box note = programtest::widgetBox(dataFolder + "/Menus/MenuGameStartMission.ini", "note");
    EXPECT_GT(lastPicture.inkPixels(note.x, note.y, note.width, note.height), 100) << "the page says nothing";
    ASSERT_NO_FATAL_FAILURE(flyAndBook(missionFile, "missionReport(1915-12-03_10-00-00)"));
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();
    RecordProperty("seconds", static_cast<int>(elapsed()));
}

// A file where the folder of the saves should be stops a save for root as for
// a player: "Save and back to the title" says why and where and stays in the
// office, until the way is clear.
TEST_F(CareerCycleWindowTest, AFailedSaveSaysWhyAndStaysInTheOffice)
{
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton2", "menuButton1", nullptr));
    program.write("user/Vorn/Saves", "not a folder");

    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    const std::size_t failed = program.waitForLog("Could not write the save game", mark);
    ASSERT_NE(failed, std::string::npos) << tail();
    // The next frames draw the reason and the file in the office: pictures
    // until both show.
    const std::string shot = shotFolder + "/failed-save.png";
    int shown = 0;
    programtest::Picture office;
    platformtest::waitUntil([&] {
        office = program.picture();
        shown = 0;
        for (const char* written : {"problem", "problemFile"}) {
            const Box box = programtest::widgetBox(dataFolder + "/Menus/MenuGameMain.ini", written);
            shown += office.inkPixels(box.x, box.y, box.width, box.height) > 100 ? 1 : 0;
        }
        return shown == 2 || !office.valid();
    });
    ASSERT_TRUE(office.valid()) << tail();
    EXPECT_TRUE(office.save(shot)) << shot;
    EXPECT_EQ(shown, 2) << "the reason or the file is not on the page";
    ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameViewSquadron"));
    EXPECT_EQ(program.log().find("MenuMain: onEntered()", failed), std::string::npos) << "left the office unsaved";

    // The folder can be made again: the save is written and the title follows.
    std::filesystem::remove(program.path("user/Vorn/Saves"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    EXPECT_TRUE(std::filesystem::is_regular_file(program.path("user/Vorn/Saves/savegame_v03.vorn")));
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();
    RecordProperty("seconds", static_cast<int>(elapsed()));
}

// The screens off the career cycle: both notifications, the pages of a
// missing and of an unreadable save, the settings with their preference
// switches, the months of 1918.
TEST_F(CareerCycleWindowTest, NotificationsBlackScreenAndSettings)
{
    // No simulator anywhere: the title sends the player to the install notice.
    program.unset("WINEPREFIX");
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuNotificationInstallDir"));
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();

    // The simulator found, but its mission text log switched off.
    program.setEnv("WINEPREFIX", prefix);
    program.write("prefix/drive_c/Games/Rise of Flight/data/startup.cfg", "mission_text_log = 0\r\n");
    mark = 0;
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuNotificationMissionTextLog"));
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();

    // Switched on, as the notice tells the player to do.
    program.write("prefix/drive_c/Games/Rise of Flight/data/startup.cfg", "mission_text_log = 1\r\n");
    mark = 0;
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuNoSavedCareer"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    // A save that is no save is another matter: it could not be read.
    program.write("user/Vorn/Saves/savegame_v03.vorn", "no career in here");
    ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
    ASSERT_NO_FATAL_FAILURE(entered("BlackScreen"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));

    // Each settings click rewrites the preference file with the switch off.
    const std::string prefs = program.path("user/Vorn/prefs.dat");
    ASSERT_NO_FATAL_FAILURE(hit("menuButton3"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuConfigurationMaps"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
    EXPECT_TRUE(ProgramRun::waitForFile(prefs)) << tail();
    ASSERT_NO_FATAL_FAILURE(hit("menuButton3"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuConfigurationPlanes1"));
    ASSERT_NO_FATAL_FAILURE(hit("item1"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuConfigurationPlanes2"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    const std::string stored = testsupport::readFile(prefs);
    for (const char* key : {"mapWestern", "dh2"}) {
        const std::string record = std::string(key) + '\0' + std::string("\x02\0\0\0", 4) + "0" + '\0';
        EXPECT_NE(stored.find(record), std::string::npos) << key << " is not stored as off";
    }

    // A German career from 1918 offers January to October.
    ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuNewService"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton3"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuNewYear"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuNewMonth1918"));
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();
    RecordProperty("seconds", static_cast<int>(elapsed()));
}

// A mission file that cannot be written: the briefing says why and where,
// shows no flight and offers no way on, until a mission is written.
TEST_F(CareerCycleWindowTest, UnwritableMissionFileShowsTheReasonAndNoWayOn)
{
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    // English service, December 1915: the career begins on 7 February 1916, when
    // the first British squadron of a type the game has came to France.
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton2", "menuButton1", nullptr));

    // A folder where the mission file must go.
    const std::string missionFile = rof + "/data/Missions/VornMission.Mission";
    std::filesystem::create_directories(missionFile);
    ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
    notButtons = {"menuButton4"};
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameStartMission"));
    EXPECT_NE(program.log().find("No mission written: The mission file could not be written: Is a directory. " +
                                 missionFile),
              std::string::npos)
        << tail();
    EXPECT_FALSE(std::filesystem::is_regular_file(missionFile));
    const programtest::Picture failed = lastPicture;
    const std::string script = dataFolder + "/Menus/MenuGameStartMission.ini";
    for (const char* written : {"problem", "problemFile"}) {
        const Box box = programtest::widgetBox(script, written);
        EXPECT_GT(failed.inkPixels(box.x, box.y, box.width, box.height), 100) << written << " shows nothing";
    }
    EXPECT_EQ(standsOut(failed, "MenuGameStartMission", "menuButton4"), 0) << "the way on is still drawn";

    // A click where the way on was does nothing: the click on the way back
    // after it is seen, and nothing before it.
    const Box start = programtest::widgetBox(script, "menuButton4");
    ASSERT_TRUE(program.click(start.centreX(), start.centreY()));
    const std::size_t before = mark;
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    const std::string between = program.log().substr(before, mark - before);
    EXPECT_EQ(between.find("menuButton4 was hit"), std::string::npos) << between;
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    EXPECT_EQ(program.log().find("MenuGameFinishMission: onEntered()"), std::string::npos);

    // Once the file can be written, the briefing and its way on are back.
    std::filesystem::remove(missionFile);
    ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameStartMission"));
    EXPECT_TRUE(std::filesystem::exists(missionFile)) << tail();
    const programtest::Picture written = lastPicture;
    EXPECT_EQ(standsOut(written, "MenuGameStartMission", "menuButton4"), 1);
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameFinishMission"));
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();
    RecordProperty("seconds", static_cast<int>(elapsed()));
}

} // namespace
