// The briefing entered again while the mission it wrote waits for its flight:
// the player went back to the squadron office (or back from the finish page)
// after flying it, and "Next Mission" leads to the briefing once more. The
// flight may be flown already, so its log must still count as new.
#include "screens/MenuGameStartMission.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>
#include <string>

#include "MenuGameStartMissionFixture.h"
#include "career/EntireFile.h"
#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "career/SaveGame.h"
#include "platform/Directory.h"
#include "platform/TestSupport.h"
#include "support/Files.h"

namespace {

using startmission::MenuGameStartMissionTest;
using testsupport::readFile;

// Each way back to the briefing before the flight was booked: a log the
// simulator wrote meanwhile is the flight of the mission written, in the
// window and in the kept file a restart reads.
TEST_F(MenuGameStartMissionTest, ABriefingEnteredAgainKeepsTheFlightFlownMeanwhile)
{
    const std::string flown = "missionReport(2017-01-10_11-00-00)[0].txt";
    struct Case {
        const char* what;
        bool restart;
    };
    const Case cases[] = {{"in the window that wrote it", false}, {"in the window after a restart", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((rof + "/data/" + flown).c_str());
        std::remove(pendingPath().c_str());
        zel::HandledMenu* menu = keptMenu();
        MenuGameStartMission screen;
        testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });
        ASSERT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled()) << text(menu, "problem");
        if (c.restart)
            restart();
        const std::string mission = readFile(missionPath());

        // The player flies it, then goes back to the office and on to the
        // briefing again.
        write("RoF/data/" + flown, "T:0 AType:15\n");
        menu->onLeave();
        testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });

        EXPECT_EQ(readFile(missionPath()), mission);
        EXPECT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
        if (!c.restart) {
            EXPECT_EQ(text(menu, "note").rfind("This is the mission written before, whose log has not been booked", 0),
                      0u)
                << text(menu, "note");
        }
        EXPECT_FALSE(MissionGenerator::instance->logFolderBefore.hasFile(zel::String(flown)))
            << "the finish page would never see the flight's log as new";
        EXPECT_EQ(readFile(pendingPath()).find("log " + flown), std::string::npos)
            << "after a restart the flight's log is listed as there before it";

        // Said not flown, it goes: a new flight, with the log there before it.
        const std::vector<FlightEntry> shown = MissionGenerator::instance->flights;
        ASSERT_TRUE(menu->getWidget(zel::String("menuButton5"))->isEnabled());
        testsupport::capturedLog("MenuGameStartMission", 4, [&] { hit(menu, "menuButton5"); });
        EXPECT_NE(flightOf(MissionGenerator::instance->flights), flightOf(shown));
        EXPECT_TRUE(MissionGenerator::instance->logFolderBefore.hasFile(zel::String(flown)));
        menu->onLeave();
    }
}

// A mission that waited for a save is kept by it: shown again, the briefing
// no longer asks for the save that kept it.
TEST_F(MenuGameStartMissionTest, ABriefingEnteredAgainAfterTheSaveSaysTheMissionKept)
{
    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    menu->onLeave();
    bookShown("missionReport(2017-01-10_12-00-00)[0].txt");
    db->careerSeed = 4711;
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    menu->onLeave();
    const std::string asked = "Save the career before you close Vorn";
    enter(menu);
    EXPECT_NE(text(menu, "note").find(asked), std::string::npos) << text(menu, "note");
    menu->onLeave();

    testing::internal::CaptureStderr();
    ASSERT_TRUE(MissionGenerator::instance->keepAfterSave(*db));
    testing::internal::GetCapturedStderr();
    enter(menu);
    EXPECT_EQ(text(menu, "note").find(asked), std::string::npos) << text(menu, "note");
    EXPECT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
}


// The mission file is taken away or overwritten while the mission written in
// this window waits for its flight (the player tidied the folder, an editor
// saved over it): entered again, the briefing offers "Start Mission" only
// with the mission it shows in the simulator's file, as the mission given
// back after a restart is written again from the kept text.
TEST_F(MenuGameStartMissionTest, ABriefingEnteredAgainOffersOnlyTheMissionTheSimulatorHolds)
{
    struct Case {
        const char* what;
        bool removed;
    };
    const Case cases[] = {{"the mission file removed", true}, {"the mission file overwritten", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(pendingPath().c_str());
        zel::HandledMenu* menu = keptMenu();
        MenuGameStartMission screen;
        testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });
        ASSERT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled()) << text(menu, "problem");
        const std::string mission = readFile(missionPath());
        ASSERT_FALSE(mission.empty());
        menu->onLeave();

        if (c.removed)
            ASSERT_EQ(std::remove(missionPath().c_str()), 0);
        else
            write("RoF/data/Missions/VornMission.Mission", "a mission edited elsewhere\r\n");
        testing::internal::CaptureStderr();
        enter(menu);
        testing::internal::GetCapturedStderr();

        const std::string held = readFile(missionPath());
        EXPECT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled()) << text(menu, "problem");
        EXPECT_TRUE(held == mission) << "the briefing offers to fly a mission the simulator does not hold ("
                                     << held.size() << " bytes there); note: " << text(menu, "note");
        EXPECT_NE(text(menu, "note").find(c.removed ? "The mission file was missing: this mission was written"
                                                    : "The mission file had been changed since this mission was "
                                                      "written"),
                  std::string::npos)
            << text(menu, "note");
        menu->onLeave();
    }
}


// The kept file goes while the mission written here waits for its flight
// (a sync of the saves folder removed it, the player tidied it): a restart
// now would lose the flight. Entered again, the briefing keeps the mission
// beside the save once more, or says that its flight is lost if Vorn closes.
TEST_F(MenuGameStartMissionTest, ABriefingEnteredAgainSaysWhenItsMissionIsNoLongerKept)
{
    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });
    ASSERT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled()) << text(menu, "problem");
    ASSERT_FALSE(readFile(pendingPath()).empty());
    menu->onLeave();

    ASSERT_EQ(std::remove(pendingPath().c_str()), 0);
    testing::internal::CaptureStderr();
    enter(menu);
    testing::internal::GetCapturedStderr();

    ASSERT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
    const bool keptAgain = !readFile(pendingPath()).empty();
    EXPECT_TRUE(keptAgain || text(menu, "note").find("lost") != std::string::npos)
        << "nothing keeps the mission for a restart, and the page does not say so: " << text(menu, "note");

    // The file back as it was (the sync brought it back): the word goes.
    menu->onLeave();
    write("appdata/Vorn/Saves/pendingmission.txt", db->pending.bytes);
    enter(menu);
    EXPECT_EQ(text(menu, "note").find("no longer kept"), std::string::npos) << text(menu, "note");
}


// A mission written after a booking no save holds waits for the next save,
// and the briefing says the earlier mission comes back if Vorn closes first.
// Once that stops being so (the save took the booking but could not keep the
// waiting mission, or the kept file went), the briefing shown again must not
// keep promising it: a restart then gives nothing back, and the flight of the
// mission shown is lost. Each way there runs in a fixture of its own: a save
// made in one would stand in the next.
class BriefingPromiseTest : public MenuGameStartMissionTest {
public:
    void promisesOnlyWhatARestartGives(bool saveFailsToKeep)
    {
        const std::string promise = "comes back if Vorn closes first";
        zel::HandledMenu* menu = keptMenu();
        MenuGameStartMission screen;
        testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
        menu->onLeave();
        // The file removed: the save continued is one made before the flight.
        if (!saveFailsToKeep)
            testsupport::capturedLog("Database", 1, [&] { ASSERT_TRUE(SaveGame::store(*db, SaveGame::defaultName)); });
        bookShown("missionReport(2017-01-10_12-00-00)[0].txt");
        db->careerSeed = 4711;
        testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
        ASSERT_FALSE(MissionGenerator::instance->recordForTheSave.empty()) << "the mission waits for a save";
        ASSERT_NE(text(menu, "note").find(promise), std::string::npos) << text(menu, "note");
        menu->onLeave();

        testing::internal::CaptureStderr();
        if (saveFailsToKeep) {
            ASSERT_TRUE(SaveGame::store(*db, zel::String(SaveGame::defaultName)));
            takenNames = std::make_unique<platformtest::TakenTemporaryNames>(pendingPath());
            EXPECT_FALSE(MissionGenerator::instance->keepAfterSave(*db));
            takenNames.reset();
        } else {
            ASSERT_EQ(std::remove(pendingPath().c_str()), 0);
        }
        testing::internal::GetCapturedStderr();
        enter(menu);
        const std::string note = text(menu, "note");
        menu->onLeave();

        // Vorn closes now and the save is continued.
        Database restarted;
        std::vector<FlightEntry> flights;
        EntireFile lines;
        zel::Directory listing;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(SaveGame::load(restarted, zel::String(SaveGame::defaultName)));
        const PendingMission::Outcome back = PendingMission::restore(restarted, flights, lines, listing);
        testing::internal::GetCapturedStderr();
        ASSERT_NE(back, PendingMission::Outcome::resumed);
        EXPECT_EQ(note.find(promise), std::string::npos) << "a restart gives nothing back, yet the page says: " << note;
        EXPECT_NE(note.find("This mission is not kept beside the save: if Vorn closes before its log is booked, the "
                            "flight is lost."),
                  std::string::npos)
            << note;
    }
};

TEST_F(BriefingPromiseTest, AfterASaveThatKeptTheBookingButNotTheWaitingMission)
{
    promisesOnlyWhatARestartGives(true);
}

TEST_F(BriefingPromiseTest, AfterTheKeptFileWasRemoved)
{
    promisesOnlyWhatARestartGives(false);
}

// The kept file goes (the player tidied the saves folder, a sync removed it)
// while the mission given back after a restart waits for its flight, which
// the player flew meanwhile. As with the mission written in the window, the
// briefing entered again must still count the flight's log as new: nothing
// else holds that flight.
TEST_F(MenuGameStartMissionTest, AResumedMissionWhoseKeptFileWentKeepsTheFlightFlownMeanwhile)
{
    const std::string flown = "missionReport(2017-01-10_11-00-00)[0].txt";
    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });
    ASSERT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled()) << text(menu, "problem");
    menu->onLeave();
    ASSERT_NO_FATAL_FAILURE(restart());
    testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });
    ASSERT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled()) << text(menu, "problem");
    const std::string mission = readFile(missionPath());

    write("RoF/data/" + flown, "T:0 AType:15\n");
    menu->onLeave();
    ASSERT_EQ(std::remove(pendingPath().c_str()), 0);
    testing::internal::CaptureStderr();
    enter(menu);
    testing::internal::GetCapturedStderr();

    EXPECT_FALSE(MissionGenerator::instance->logFolderBefore.hasFile(zel::String(flown)))
        << "the flight flown is lost; note: " << text(menu, "note");
    EXPECT_TRUE(readFile(missionPath()) == mission) << "a new mission replaced the one flown";
    EXPECT_NE(text(menu, "note").find("This mission is not kept beside the save"), std::string::npos)
        << text(menu, "note");
}

// "Not flown" said of the mission shown again, where the new mission's file
// could not be written (the file's temporary name taken): the simulator still
// holds the mission given up. Once its folder is writable again, the next
// briefing shows that mission again rather than draw it as a new one, and
// "Not flown" said again draws another.
TEST_F(MenuGameStartMissionTest, AFlightSaidNotFlownDoesNotComeBackWhenTheNewMissionCouldNotBeWritten)
{
    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });
    ASSERT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled()) << text(menu, "problem");
    menu->onLeave();
    testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });
    ASSERT_TRUE(menu->getWidget(zel::String("menuButton5"))->isEnabled()) << text(menu, "note");
    const std::vector<std::pair<int, std::string>> givenUp = flightOf(MissionGenerator::instance->flights);

    takenNames = std::make_unique<platformtest::TakenTemporaryNames>(missionPath());
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { hit(menu, "menuButton5"); });
    takenNames.reset();
    ASSERT_FALSE(menu->getWidget(zel::String("menuButton4"))->isEnabled()) << "the new mission was not written";
    menu->onLeave();

    const std::string out = testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });
    ASSERT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled()) << text(menu, "problem");
    // The simulator still holds it: shown again, as it was, with "Not flown".
    EXPECT_EQ(out.find("Generating mission file"), std::string::npos)
        << "the flight said not flown is drawn again as a new mission";
    EXPECT_EQ(flightOf(MissionGenerator::instance->flights), givenUp);
    EXPECT_EQ(text(menu, "note").rfind("This is the mission written before", 0), 0u) << text(menu, "note");
    EXPECT_TRUE(menu->getWidget(zel::String("menuButton5"))->isEnabled());
    testsupport::capturedLog("MenuGameStartMission", 4, [&] { hit(menu, "menuButton5"); });
    EXPECT_NE(flightOf(MissionGenerator::instance->flights), givenUp) << "said not flown again, another is drawn";
}

// A mission that could not be kept beside the save (the kept file's folder
// refused the write) is still this window's: the player goes back to the
// title and continues the career in the same window. The mission written is
// still in the simulator, its flight possibly flown, so the briefing shows it
// again rather than draw a new one that lists its log as an earlier one.
TEST_F(MenuGameStartMissionTest, AMissionNotKeptSurvivesContinueInTheSameWindow)
{
    const std::string flown = "missionReport(2017-01-10_13-00-00)[0].txt";
    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    write("appdata/Vorn/Saves/placeholder", "");
    takenNames = std::make_unique<platformtest::TakenTemporaryNames>(pendingPath());
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    takenNames.reset();
    ASSERT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled()) << text(menu, "problem");
    ASSERT_NE(text(menu, "note").find("could not be kept beside the save"), std::string::npos) << text(menu, "note");
    const std::string mission = readFile(missionPath());
    write("RoF/data/" + flown, "T:0 AType:15\n");
    menu->onLeave();

    // Back to the title and Continue: the title gives back what the kept file
    // holds, here nothing.
    testing::internal::CaptureStderr();
    MissionGenerator::instance->restorePending(*db);
    testing::internal::GetCapturedStderr();
    const std::string out = testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });

    EXPECT_EQ(out.find("Generating mission file"), std::string::npos) << "the mission flown is replaced by a new one";
    EXPECT_TRUE(readFile(missionPath()) == mission) << "the simulator's mission, maybe flown, is overwritten";
    EXPECT_FALSE(MissionGenerator::instance->logFolderBefore.hasFile(zel::String(flown)))
        << "the flight flown is listed as an earlier log and never booked; note: " << text(menu, "note");
    EXPECT_NE(text(menu, "note").find("This mission is not kept beside the save"), std::string::npos)
        << text(menu, "note");
    menu->onLeave();

    // A save continued where the player's pilot had flown more: the mission
    // was not written for it, and a new one is.
    ++db->pilots[static_cast<std::size_t>(db->playerPilot)].missions;
    testing::internal::CaptureStderr();
    MissionGenerator::instance->restorePending(*db);
    testing::internal::GetCapturedStderr();
    const std::string moved = testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });
    EXPECT_NE(moved.find("Generating mission file"), std::string::npos);
}

} // namespace

namespace {

using startmission::MenuGameStartMissionTest;
using testsupport::readFile;

// Continued in the same window from a save of the same career on another day,
// whose flight's pilots stand as they did (none of them flew in between): the
// mission written here is of a day the career is not on. The briefing must
// not show it again as the career's mission, dated a day the career is not
// on, and wait for its flight to be booked into the career of another day.
TEST_F(MenuGameStartMissionTest, AMissionWrittenHereIsNotShownAgainForACareerOnAnotherDay)
{
    for (const int shift : {-3, 3}) {
        SCOPED_TRACE(shift < 0 ? "a save of an earlier day" : "a save of a later day");
        std::remove(pendingPath().c_str());
        zel::HandledMenu* menu = keptMenu();
        MenuGameStartMission screen;
        testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });
        ASSERT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled()) << text(menu, "problem");
        const std::string written = "Date = " + std::to_string(db->day) + "." + std::to_string(db->month) + ".";
        ASSERT_NE(readFile(missionPath()).find(written), std::string::npos);
        menu->onLeave();

        // Continue: the save loaded is of another day of the same career.
        db->day += shift;
        testing::internal::CaptureStderr();
        MissionGenerator::instance->restorePending(*db);
        testing::internal::GetCapturedStderr();
        const std::string out = testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });

        EXPECT_NE(out.find("Generating mission file"), std::string::npos)
            << "the mission of another day is shown again; note: " << text(menu, "note");
        EXPECT_EQ(readFile(missionPath()).find(written), std::string::npos)
            << "the simulator holds a mission dated a day the career is not on";
        const std::string note = text(menu, "note");
        EXPECT_FALSE(note.find("This is the mission written before") != std::string::npos &&
                     (note.find("was written after your last save") != std::string::npos ||
                      note.find("its flight is not booked") != std::string::npos))
            << "the page says the mission's flight is lost, yet shows it to be flown: " << note;
        menu->onLeave();
        db->day -= shift;
    }
}

} // namespace
