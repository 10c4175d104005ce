#include "screens/MenuGameFinishMission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens/FinishMissionFixture.h"

namespace {

using finishmission::messagesOf;
using finishmission::ticks;
using finishmission::windowOpen;
using Lines = std::vector<std::string>;

class MenuGameFinishMissionTest : public finishmission::FinishMissionFixture {
protected:
    void SetUp() override
    {
        FinishMissionFixture::SetUp();
        menu = makeMenu("MenuGameFinishMission", {"date", "menuBack"});
    }

    // One frame of the menu; the screen's log lines it wrote.
    Lines frame()
    {
        return messagesOf(captured("MenuGameFinishMission", 4, [&] { menu->update(); }), "MenuGameFinishMission");
    }

    std::string logFolder() const { return rof + "\\data\\"; }

    zel::HandledMenu* menu = nullptr;
};

TEST_F(MenuGameFinishMissionTest, EnteringShowsTheDateAndScansInTheNextFrame)
{
    MenuGameFinishMission screen;
    menu->onEnter();
    EXPECT_EQ(text(menu, "date"), "1-December-1915");

    EXPECT_EQ(frame(), (Lines{"Update directory: " + logFolder(), "New files found: 0", "---"}));
    EXPECT_EQ(next(menu), "");
    EXPECT_NE(CombatReport::instance, nullptr) << "the screen owns the one report";
}

TEST_F(MenuGameFinishMissionTest, ScansOnlyMoreThanEightSecondsAfterTheLastScan)
{
    MenuGameFinishMission screen;
    menu->onEnter();
    ASSERT_EQ(frame().size(), 3u);

    struct Step {
        std::uint32_t advance;
        bool scans;
    };
    const Step steps[] = {{1, false}, {7998, false}, {1, false} /* exactly 8.0 s */, {1, true},
                          {8000, false}, {1, true}};
    for (const Step& step : steps) {
        ticks() += step.advance;
        EXPECT_EQ(!frame().empty(), step.scans) << "after " << step.advance << " ms more";
    }
}

TEST_F(MenuGameFinishMissionTest, WithoutTheWindowNothingScansUntilItComesBack)
{
    MenuGameFinishMission screen;
    menu->onEnter();
    windowOpen() = false;
    ticks() += 60000;
    EXPECT_TRUE(frame().empty());
    EXPECT_TRUE(frame().empty());
    windowOpen() = true;
    EXPECT_EQ(frame().size(), 3u) << "the first scan is still due";

    windowOpen() = false;
    ticks() += 9000;
    EXPECT_TRUE(frame().empty());
    windowOpen() = true;
    EXPECT_EQ(frame().size(), 3u) << "the period is over";
    EXPECT_TRUE(frame().empty());
}

// The real gate asks the window; without one nothing has focus.
TEST_F(MenuGameFinishMissionTest, TheWindowsOwnGateIsClosedWithoutAWindow)
{
    MenuGameFinishMission::setWindowGate(nullptr);
    MenuGameFinishMission screen;
    menu->onEnter();
    EXPECT_TRUE(frame().empty());
}

TEST_F(MenuGameFinishMissionTest, NewLogsAreFilesWhoseExactNameWasNotListedBefore)
{
    writeLog("kept[0].txt", {"T:0 AType:15 VER:17"});
    writeLog("Case[0].txt", {"T:0 AType:15 VER:17"});
    std::filesystem::create_directories(rof + "/data/folder[0].txt");
    listBefore(rof);
    ASSERT_EQ(CombatReport::logFolderBefore.getCount(), 3u);

    // Grown since, renamed in letter case only, a continuation, and a new one.
    writeLog("kept[0].txt", {"T:0 AType:15 VER:17", "T:1 AType:20 USERID:x"});
    std::filesystem::rename(rof + "/data/Case[0].txt", rof + "/data/case[0].txt");
    writeLog("new[1].txt", {"T:0 AType:15 VER:17"});
    writeLog("new[0].txt", {"T:0 AType:15 VER:17"});
    std::filesystem::create_directories(rof + "/data/other[0].txt");

    MenuGameFinishMission screen;
    menu->onEnter();
    EXPECT_EQ(frame(), (Lines{"Update directory: " + logFolder(), "New files found: 2",
                              "File found: " + logFolder() + "case[0].txt",
                              "File found: " + logFolder() + "new[0].txt", "---"}));
    EXPECT_EQ(next(menu), "") << "neither log tells a finished flight";
}

TEST_F(MenuGameFinishMissionTest, AFinishedFlightIsBookedAndLeadsToTheReport)
{
    listBefore(rof);
    writeLog("missionReport(1)[0].txt", finishedMission());
    MenuGameFinishMission screen;
    menu->onEnter();
    frame();
    EXPECT_EQ(next(menu), "MenuGameCombatReport");
    EXPECT_EQ(pilot(1), (Career{4, 8, 1}));
    EXPECT_EQ(pilot(2), (Career{3, 8, 0}));
    ASSERT_NE(CombatReport::instance, nullptr);
    EXPECT_EQ(CombatReport::instance->getEntries().size(), 2u) << "the report shows what was booked";
}

TEST_F(MenuGameFinishMissionTest, ALogStillBeingWrittenIsReadAgainUntilTheFlightEnds)
{
    listBefore(rof);
    writeLog("missionReport(1)[0].txt", runningMission());
    MenuGameFinishMission screen;
    menu->onEnter();
    const Lines first = frame();
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(next(menu), "");
    EXPECT_EQ(pilot(1), (Career{3, 7, 1}));

    writeLog("missionReport(1)[1].txt", {"T:9 AType:6 PID:10", "T:9 AType:16 BOTID:11"});
    ticks() += 8001;
    EXPECT_EQ(frame(), first) << "the same file is found again";
    EXPECT_EQ(next(menu), "MenuGameCombatReport");
    EXPECT_EQ(pilot(1), (Career{4, 8, 1}));
}

// The log of a flight stays in the folder, and stays new, until the next
// mission is generated; the simulator may write other logs meanwhile.
TEST_F(MenuGameFinishMissionTest, AFlightIsBookedFromOneLogOnly)
{
    listBefore(rof);
    writeLog("a[0].txt", finishedMission());
    writeLog("b[0].txt", finishedMission());
    MenuGameFinishMission screen;
    menu->onEnter();
    const std::string output = captured("MenuGameFinishMission", 4, [&] { menu->update(); });
    EXPECT_EQ(pilot(1), (Career{4, 8, 1})) << "one mission, one kill";
    EXPECT_EQ(next(menu), "MenuGameCombatReport");
    const Lines lines = messagesOf(output, "MenuGameFinishMission");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "Mission log " + logFolder() + "b[0].txt left alone: a log of this mission is booked already");

    // Back on the screen without a new mission: both logs are found again.
    menu->setNextState(zel::String(""));
    menu->onEnter();
    const Lines again = frame();
    ASSERT_EQ(again.size(), 7u);
    EXPECT_EQ(again[3], "Mission log " + logFolder() + "a[0].txt is booked already; left alone");
    EXPECT_EQ(again[5], "Mission log " + logFolder() + "b[0].txt left alone: a log of this mission is booked already");
    EXPECT_EQ(pilot(1), (Career{4, 8, 1}));
    EXPECT_EQ(next(menu), "");
    EXPECT_TRUE(CombatReport::instance->getEntries().empty()) << "no earlier report is shown again";

    // The next mission's flight takes the next log.
    ++generator->playerFlightNumber;
    writeLog("c[0].txt", finishedMission());
    ticks() += 8001;
    frame();
    EXPECT_EQ(pilot(1), (Career{5, 9, 1}));
    EXPECT_EQ(next(menu), "MenuGameCombatReport");
}

// A finished log of another mission is not booked, and the page says so in
// words a player reads; the right log is still booked after it.
TEST_F(MenuGameFinishMissionTest, AFinishedLogOfAnotherMissionIsSaidOnThePage)
{
    zel::HandledMenu* page = makeMenu("MenuGameFinishMission", {"date", "problem", "menuBack"});
    listBefore(rof);
    Lines other = finishedMission();
    for (std::string& line : other) {
        const std::size_t at = line.find("NAME:Pilot ");
        if (at != std::string::npos)
            line.replace(at, 11, "NAME:Stranger ");
    }
    writeLog("missionReport(other)[0].txt", other);
    MenuGameFinishMission screen;
    page->onEnter();
    EXPECT_EQ(text(page, "problem"), "");
    captured("MenuGameFinishMission", 1, [&] { page->update(); });
    EXPECT_EQ(text(page, "problem"),
              "The finished mission log missionReport(other)[0].txt is not of the mission Vorn wrote: none of its "
              "pilots flew in it. Fly VornMission to have the flight booked.");
    EXPECT_EQ(next(page), "");
    EXPECT_EQ(pilot(1), (Career{3, 7, 1}));

    writeLog("missionReport(ours)[0].txt", finishedMission());
    ticks() += 8001;
    captured("MenuGameFinishMission", 1, [&] { page->update(); });
    EXPECT_EQ(next(page), "MenuGameCombatReport");
    EXPECT_EQ(pilot(1), (Career{4, 8, 1}));

    // A new visit starts without the old word.
    page->onEnter();
    EXPECT_EQ(text(page, "problem"), "");
}

TEST_F(MenuGameFinishMissionTest, AFailedLogDoesNotStopTheNextOneOfTheScan)
{
    listBefore(rof);
    writeLog("a[0].txt", runningMission());
    writeLog("b[0].txt", finishedMission());
    MenuGameFinishMission screen;
    menu->onEnter();
    frame();
    EXPECT_EQ(pilot(1), (Career{4, 8, 1}));
    EXPECT_EQ(next(menu), "MenuGameCombatReport");
}

TEST_F(MenuGameFinishMissionTest, ReenteringClearsTheReportAndScansAtOnce)
{
    listBefore(rof);
    writeLog("a[0].txt", runningMission());
    MenuGameFinishMission screen;
    menu->onEnter();
    frame();
    ASSERT_FALSE(CombatReport::instance->getEntries().empty()) << "a failed analysis keeps its entries";
    CombatReport* report = CombatReport::instance;

    menu->onEnter();
    EXPECT_EQ(CombatReport::instance, report) << "one report for the whole run";
    EXPECT_TRUE(report->getEntries().empty());
    EXPECT_EQ(frame().size(), 4u);
}

TEST_F(MenuGameFinishMissionTest, WithoutSimulatorOrMenuTheScanStillRuns)
{
    Configuration::reset();
    write("vornsettings.ini", "# none\n");
    Configuration::load((folder + "/vornsettings.ini").c_str());
    write("data/w[0].txt", "");
    {
        MenuGameFinishMission screen;
        menu->onEnter();
        EXPECT_EQ(frame(), (Lines{"Update directory: data\\", "New files found: 1", "File found: data\\w[0].txt", "---"}));
    }
    EXPECT_EQ(CombatReport::instance, nullptr) << "the screen deletes its report";

    // A screen whose menu does not exist books the log and names nothing.
    menus.clear();
    Configuration::reset();
    write("vornsettings.ini", "rof.directory = " + rof + "\n");
    Configuration::load((folder + "/vornsettings.ini").c_str());
    listBefore(rof);
    writeLog("a[0].txt", finishedMission());
    MenuGameFinishMission orphan;
    orphan.onEnter();
    orphan.update();
    EXPECT_EQ(pilot(1), (Career{4, 8, 1}));
}

} // namespace
