#include "screens/MenuGameFinishMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "app/screens/FinishMissionFixture.h"
#include "career/PendingMission.h"
#include "platform/TestSupport.h"
#include "platform/WholeFile.h"
#include "support/Files.h"
#include "support/LogCapture.h"

namespace {

using testsupport::messagesOf;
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
        const std::string output =
            testsupport::capturedLog("MenuGameFinishMission", 4, [&] { menu->update(); });
        return messagesOf(output, "MenuGameFinishMission");
    }

    std::string logFolder() const { return rof + "\\data\\"; }

    zel::HandledMenu* menu = nullptr;
};

TEST_F(MenuGameFinishMissionTest, EnteringShowsTheDateAndScansInTheNextFrame)
{
    MenuGameFinishMission screen(generator.get());
    menu->onEnter();
    EXPECT_EQ(text(menu, "date"), "1-December-1915");

    EXPECT_EQ(frame(), (Lines{"Update directory: " + logFolder(), "New files found: 0", "---"}));
    EXPECT_EQ(next(menu), "");
    EXPECT_NE(&screen.getReport(), nullptr) << "the screen owns the one report";
}

TEST_F(MenuGameFinishMissionTest, ScansOnlyMoreThanEightSecondsAfterTheLastScan)
{
    MenuGameFinishMission screen(generator.get());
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
    MenuGameFinishMission screen(generator.get());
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
    MenuGameFinishMission screen(generator.get());
    menu->onEnter();
    EXPECT_TRUE(frame().empty());
}

TEST_F(MenuGameFinishMissionTest, NewLogsAreFilesWhoseExactNameWasNotListedBefore)
{
    writeLog("kept[0].txt", {"T:0 AType:15 VER:17"});
    writeLog("Case[0].txt", {"T:0 AType:15 VER:17"});
    std::filesystem::create_directories(rof + "/data/folder[0].txt");
    listBefore(rof);
    ASSERT_EQ(generator->logFolderBefore.getCount(), 3u);

    // Grown since, renamed in letter case only, a continuation, and a new one.
    writeLog("kept[0].txt", {"T:0 AType:15 VER:17", "T:1 AType:20 USERID:x"});
    std::filesystem::rename(rof + "/data/Case[0].txt", rof + "/data/case[0].txt");
    writeLog("new[1].txt", {"T:0 AType:15 VER:17"});
    writeLog("new[0].txt", {"T:0 AType:15 VER:17"});
    std::filesystem::create_directories(rof + "/data/other[0].txt");

    MenuGameFinishMission screen(generator.get());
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
    MenuGameFinishMission screen(generator.get());
    menu->onEnter();
    frame();
    EXPECT_EQ(next(menu), "MenuGameCombatReport");
    EXPECT_EQ(pilot(1), (Career{4, 8, 1}));
    EXPECT_EQ(pilot(2), (Career{3, 8, 0}));
    EXPECT_EQ(screen.getReport().getEntries().size(), 2u) << "the report shows what was booked";
}

// A flight flown here is booked here unless that very log was booked into a
// save elsewhere since this window wrote the mission (another machine
// flying in this simulator): another window's look, an earlier version's
// marks or another log booked elsewhere refuse nothing. A log refused stays
// said at every scan until it changes.
TEST_F(MenuGameFinishMissionTest, AFlightIsRefusedOnlyWhereThatVeryLogWasBookedIntoASaveElsewhere)
{
    const std::string flown = "missionReport(1)[0].txt";
    const struct {
        const char* what;
        std::string behind;
        bool booked;
    } cases[] = {
        {"nothing added", "", true},
        {"an earlier version's window took it up", "taken 0123456789abcdef\n", true},
        {"an earlier version's window booked this log, unsaved", "taken 0123456789abcdef\nbooked " + flown + "\n",
         true},
        {"another machine's log booked into its save", "saved missionReport(9)[0].txt\n", true},
        {"this very log booked into a save elsewhere", "saved " + flown + "\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::filesystem::remove_all(folder + "/appdata/Vorn/Saves");
        std::filesystem::remove(rof + "/data/" + flown);
        listBefore(rof);
        ASSERT_TRUE(generator->storePending(*db));
        const std::string written = testsupport::readFile(PendingMission::nativePath());
        std::filesystem::remove(PendingMission::nativePath());
        testsupport::writeFile(PendingMission::nativePath(),
                               written.substr(0, written.size() - 4) + c.behind + "end\n");
        writeLog(flown, finishedMission());
        zel::HandledMenu* page = makeMenu("MenuGameFinishMission", {"date", "problem", "menuBack"});
        MenuGameFinishMission screen(generator.get());
        page->onEnter();
        const std::string said =
            testsupport::capturedLog("MenuGameFinishMission", 4, [&] { page->update(); });
        EXPECT_EQ(next(page), c.booked ? "MenuGameCombatReport" : "");
        EXPECT_EQ(pilot(1), (Career{c.booked ? 4 : 3, c.booked ? 8 : 7, 1}));
        EXPECT_EQ(said.find("left alone: booked into another save of the career") != std::string::npos, !c.booked)
            << said;
        const std::string problem =
            "The mission log " + flown + " is booked into another save of this career already: it is not booked again.";
        EXPECT_EQ(text(page, "problem"), c.booked ? "" : problem);
        if (c.booked)
            continue;
        ticks() += MenuGameFinishMission::pollPeriodMilliseconds + 1;
        testsupport::capturedLog("MenuGameFinishMission", 4, [&] { page->update(); });
        EXPECT_EQ(text(page, "problem"), problem) << "said while it stands";
    }
}

// Booked here, the log reaches the kept mission's file only with the save
// that holds the booking: closed unsaved, the mission comes back after a
// restart and its flight is booked then.
TEST_F(MenuGameFinishMissionTest, ABookedLogReachesTheKeptMissionWithTheSave)
{
    // A career that can be told: the booking is marked for its own career only.
    db->squadrons.resize(1);
    listBefore(rof);
    ASSERT_TRUE(generator->storePending(*db));
    const std::string written = testsupport::readFile(PendingMission::nativePath());
    writeLog("missionReport(1)[0].txt", finishedMission());
    MenuGameFinishMission screen(generator.get());
    menu->onEnter();
    frame();
    ASSERT_EQ(next(menu), "MenuGameCombatReport");
    EXPECT_EQ(testsupport::readFile(PendingMission::nativePath()), written) << "no save holds it yet";
    EXPECT_EQ(db->pending.keptBooked, "missionReport(1)[0].txt");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(PendingMission::markSaved(*db));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(testsupport::readFile(PendingMission::nativePath()),
              written.substr(0, written.size() - 4) + "saved missionReport(1)[0].txt\nend\n");
}

TEST_F(MenuGameFinishMissionTest, ALogStillBeingWrittenIsReadAgainUntilTheFlightEnds)
{
    listBefore(rof);
    writeLog("missionReport(1)[0].txt", runningMission());
    MenuGameFinishMission screen(generator.get());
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
    MenuGameFinishMission screen(generator.get());
    menu->onEnter();
    const std::string output = testsupport::capturedLog("MenuGameFinishMission", 4, [&] { menu->update(); });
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
    EXPECT_TRUE(screen.getReport().getEntries().empty()) << "no earlier report is shown again";

    // The next mission's flight takes the next log.
    ++generator->playerFlightNumber;
    writeLog("c[0].txt", finishedMission());
    ticks() += 8001;
    frame();
    EXPECT_EQ(pilot(1), (Career{5, 9, 1}));
    EXPECT_EQ(next(menu), "MenuGameCombatReport");
}

// A log that books nothing is not read every few seconds for ever: only once
// one of its files changed, or for the next flight.
TEST_F(MenuGameFinishMissionTest, ALogThatBooksNothingIsReadAgainOnlyOnceItChanges)
{
    listBefore(rof);
    writeLog("missionReport(1)[0].txt", runningMission());
    MenuGameFinishMission screen(generator.get());
    menu->onEnter();
    const std::string leftAlone =
        "Mission log " + logFolder() + "missionReport(1)[0].txt left alone: unchanged since it was read";
    // Whether the next scan left the log alone.
    auto alone = [&] {
        const Lines lines = messagesOf(testsupport::capturedLog("MenuGameFinishMission", 5, [&] { menu->update(); }),
                                       "MenuGameFinishMission");
        ticks() += 8001;
        return std::find(lines.begin(), lines.end(), leftAlone) != lines.end();
    };
    EXPECT_FALSE(alone()) << "read first";
    EXPECT_TRUE(alone());
    EXPECT_TRUE(alone());

    std::vector<std::string> longer = runningMission();
    longer.push_back("T:7 AType:2 AID:20 TID:10 DMG:0.1");
    writeLog("missionReport(1)[0].txt", longer);
    EXPECT_FALSE(alone()) << "its file grew";
    EXPECT_TRUE(alone());

    ++generator->playerFlightNumber;
    EXPECT_FALSE(alone()) << "another flight may map it";
    EXPECT_TRUE(alone());

    writeLog("missionReport(1)[1].txt", {"T:9 AType:6 PID:10", "T:9 AType:16 BOTID:11"});
    EXPECT_FALSE(alone()) << "a continuation came";
    EXPECT_EQ(next(menu), "MenuGameCombatReport");
}

// A folder of thousands of logs costs more than a frame to list: while none
// is made, removed or renamed there, the last listing stands, and so do the
// new logs found in it. A log slipped in with the folder's time put back is
// found all the same: the folder's change time moved.
TEST_F(MenuGameFinishMissionTest, TheFolderIsListedAgainOnlyOnceItsNamesChange)
{
    writeLog("old[0].txt", finishedMission());
    listBefore(rof);
    const std::string data = rof + "/data";
    const timespec past[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 10, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, data.c_str(), past, 0), 0);
    MenuGameFinishMission screen(generator.get());
    menu->onEnter();
    EXPECT_EQ(frame()[1], "New files found: 0");

    // Listed again, the folder would show the log listed before as new.
    generator->logFolderBefore.clear();
    ticks() += 8001;
    EXPECT_EQ(frame()[1], "New files found: 0") << "the listing stands";
    EXPECT_EQ(next(menu), "");

    struct stat listed {};
    ASSERT_EQ(::stat(data.c_str(), &listed), 0);
    ASSERT_TRUE(platformtest::changeTimePasses(rof, listed.st_ctim));
    writeLog("new[0].txt", finishedMission());
    ASSERT_EQ(::utimensat(AT_FDCWD, data.c_str(), past, 0), 0);
    ticks() += 8001;
    EXPECT_EQ(frame()[1], "New files found: 2");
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
    MenuGameFinishMission screen(generator.get());
    page->onEnter();
    EXPECT_EQ(text(page, "problem"), "");
    testsupport::capturedLog("MenuGameFinishMission", 1, [&] { page->update(); });
    EXPECT_EQ(text(page, "problem"),
              "The finished mission log missionReport(other)[0].txt is not of the mission Vorn wrote: none of its "
              "pilots flew in it. Fly VornMission to have the flight booked.");
    EXPECT_EQ(next(page), "");
    EXPECT_EQ(pilot(1), (Career{3, 7, 1}));

    writeLog("missionReport(ours)[0].txt", finishedMission());
    ticks() += 8001;
    testsupport::capturedLog("MenuGameFinishMission", 1, [&] { page->update(); });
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
    MenuGameFinishMission screen(generator.get());
    menu->onEnter();
    frame();
    EXPECT_EQ(pilot(1), (Career{4, 8, 1}));
    EXPECT_EQ(next(menu), "MenuGameCombatReport");
}

TEST_F(MenuGameFinishMissionTest, ReenteringClearsTheReportAndScansAtOnce)
{
    listBefore(rof);
    writeLog("a[0].txt", runningMission());
    MenuGameFinishMission screen(generator.get());
    menu->onEnter();
    frame();
    ASSERT_FALSE(screen.getReport().getEntries().empty()) << "a failed analysis keeps its entries";
    CombatReport* report = &screen.getReport();

    menu->onEnter();
    EXPECT_EQ(&screen.getReport(), report) << "one report for the whole run";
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
        MenuGameFinishMission screen(generator.get());
        menu->onEnter();
        EXPECT_EQ(frame(), (Lines{"Update directory: data\\", "New files found: 1", "File found: data\\w[0].txt", "---"}));
    }

    // A screen whose menu does not exist books the log and names nothing.
    menus.clear();
    Configuration::reset();
    write("vornsettings.ini", "rof.directory = " + rof + "\n");
    Configuration::load((folder + "/vornsettings.ini").c_str());
    listBefore(rof);
    writeLog("a[0].txt", finishedMission());
    MenuGameFinishMission orphan(generator.get());
    orphan.onEnter();
    orphan.update();
    EXPECT_EQ(pilot(1), (Career{4, 8, 1}));
}

} // namespace
