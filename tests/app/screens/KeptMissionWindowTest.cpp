// The kept mission in a real window as players end it: the flight booked,
// then the window closed, ended or killed at a point of the way on, then
// started again and the career continued. The flight is booked once in the
// career that goes on, and what is lost is said.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "CareerWindowFixture.h"
#include "support/Files.h"

namespace {

using careerwindow::CareerCycleWindowTest;
using careerwindow::dataFolder;
using programtest::Box;
using programtest::ProgramRun;

class KeptMissionWindowTest : public CareerCycleWindowTest {
protected:
    // Started again and the career continued, up to the briefing.
    void continueToBriefing()
    {
        mark = 0;
        ASSERT_TRUE(program.start(VORN_EXECUTABLE));
        ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
        ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
        ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
        ASSERT_NO_FATAL_FAILURE(nextMission());
    }

    void end(int how)
    {
        if (how == 0) {
            ASSERT_TRUE(program.close());
        } else {
            ASSERT_TRUE(program.sendSignal(how));
        }
        program.waitForExit();
    }

    // From the briefing to the combat report of a log already in the folder.
    void bookTheWaitingLog()
    {
        const std::size_t from = mark;
        programtest::xdotool("windowfocus " + program.window());
        ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
        ASSERT_NO_FATAL_FAILURE(entered("MenuGameFinishMission"));
        programtest::xdotool("mousemove --window " + program.window() + " 20 20");
        ASSERT_NO_FATAL_FAILURE(entered("MenuGameCombatReport"));
        EXPECT_EQ(count(program.log().substr(from), "MISSION FINISHED: 1"), 1u);
    }

    static std::size_t count(const std::string& text, const std::string& what)
    {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

// The flight booked, then the window ended (closed, SIGTERM, SIGKILL) on the
// combat report, in the office, after a save, or after the next mission was
// written unsaved. After the restart a flight no save holds is given back and
// booked once; one a save holds is not; and the saved mark names the log once.
TEST_F(KeptMissionWindowTest, AFlightBookedThenEndedAnywhereIsBookedOnceInTheCareerThatGoesOn)
{
    enum Where { onTheReport, inTheOffice, afterTheSave };
    struct Case {
        const char* what;
        Where where;
        int how;  // 0 for the window's close button, else the signal
        bool givenBack;
    };
    const Case cases[] = {
        {"closed on the combat report", onTheReport, 0, true},
        {"SIGTERM on the combat report", onTheReport, SIGTERM, true},
        {"closed in the office unsaved", inTheOffice, 0, true},
        {"SIGKILL in the office unsaved", inTheOffice, SIGKILL, true},
        {"SIGKILL after the save", afterTheSave, SIGKILL, false},
    };
    const std::string missionFile = rof + "/data/Missions/VornMission.Mission";
    const std::string pending = program.path("user/Vorn/Saves/pendingmission.txt");
    const std::string save = program.path("user/Vorn/Saves/savegame_v03.vorn");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(program.path("user/Vorn"));
        std::filesystem::remove_all(rof + "/data/Missions");
        std::filesystem::create_directories(rof + "/data/Missions");
        mark = 0;
        ASSERT_TRUE(program.start(VORN_EXECUTABLE));
        ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
        ASSERT_NO_FATAL_FAILURE(newCareer("menuButton1", "menuButton1", nullptr));
        ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
        ASSERT_TRUE(ProgramRun::waitForFile(save)) << tail();
        ASSERT_NO_FATAL_FAILURE(nextMission());
        const std::string mission = testsupport::readFile(missionFile);
        const std::string log = "missionReport(1915-12-0" + std::to_string(++n) + "_10-00-00)";
        ASSERT_NO_FATAL_FAILURE(flyAndBook(missionFile, log));
        if (c.where != onTheReport) {
            ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
            ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
        }
        if (c.where == afterTheSave) {
            ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
            ASSERT_TRUE(platformtest::waitUntil(
                [&] { return testsupport::readFile(pending).find("\nsaved ") != std::string::npos; }))
                << tail();
        }
        ASSERT_NO_FATAL_FAILURE(end(c.how));

        ASSERT_NO_FATAL_FAILURE(continueToBriefing());
        const bool back = program.log().find("Generating mission file") == std::string::npos;
        EXPECT_EQ(back, c.givenBack) << tail();
        if (back) {
            EXPECT_EQ(testsupport::readFile(missionFile), mission);
            ASSERT_NO_FATAL_FAILURE(flyAndBook(missionFile, log + "-again"));
            ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
            ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
            ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
            ASSERT_TRUE(platformtest::waitUntil(
                [&] { return testsupport::readFile(pending).find("\nsaved ") != std::string::npos; }))
                << tail();
        }
        EXPECT_LE(count(testsupport::readFile(pending), "\nsaved "), 1u);
        ASSERT_TRUE(program.close());
        program.waitForExit();
        // Started again, the flight booked in a save is given back nowhere.
        ASSERT_NO_FATAL_FAILURE(continueToBriefing());
        if (back) {
            EXPECT_NE(program.log().find("Generating mission file"), std::string::npos) << tail();
        }
        ASSERT_TRUE(program.close());
        program.waitForExit();
    }
}

// The flight booked, the next mission written, and the window killed before
// any save: the flight flown is lost with what followed the save, and the
// first page says so naming the day of the flight that was flown.
TEST_F(KeptMissionWindowTest, AFlightLostWithTheNextMissionIsNamedByItsDay)
{
    const std::string missionFile = rof + "/data/Missions/VornMission.Mission";
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton1", "menuButton1", nullptr));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_TRUE(ProgramRun::waitForFile(program.path("user/Vorn/Saves/savegame_v03.vorn"))) << tail();
    ASSERT_NO_FATAL_FAILURE(nextMission());
    const std::string first = testsupport::readFile(program.path("user/Vorn/Saves/pendingmission.txt"));
    ASSERT_NO_FATAL_FAILURE(flyAndBook(missionFile, "missionReport(1915-12-04_10-00-00)"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(nextMission());
    const std::string second = testsupport::readFile(program.path("user/Vorn/Saves/pendingmission.txt"));
    ASSERT_TRUE(program.sendSignal(SIGKILL));
    program.waitForExit();
    mark = 0;
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    // The day of a kept mission as the log writes days: "1.12.1915".
    const auto dayOf = [](const std::string& kept) {
        const std::size_t at = kept.find("\ndate ");
        std::istringstream date(kept.substr(at + 6, kept.find('\n', at + 1) - at - 6));
        int year = 0, month = 0, day = 0;
        date >> year >> month >> day;
        return std::to_string(day) + "." + std::to_string(month) + "." + std::to_string(year);
    };
    const std::string log = program.log();
    const std::size_t said = log.find("after the career was last saved");
    ASSERT_NE(said, std::string::npos) << tail();
    const std::size_t from = log.rfind('\n', said) + 1;
    const std::string line = log.substr(from, log.find('\n', said) - from);
    RecordProperty("flownDay", dayOf(first));
    RecordProperty("nextDay", dayOf(second));
    // What is lost is the flight flown; the next mission was never flown.
    EXPECT_NE(line.find("written on " + dayOf(first) + " "), std::string::npos)
        << "flown on " << dayOf(first) << ", next mission of " << dayOf(second) << "; said: " << line;
    ASSERT_TRUE(program.close());
    program.waitForExit();
}

} // namespace

namespace {

// The user folder on a small file system of its own, which the test fills
// and frees; skipped where no file system can be mounted (not root).
class FullDiskWindowTest : public KeptMissionWindowTest {
protected:
    void SetUp() override
    {
        KeptMissionWindowTest::SetUp();
        user = program.path("user");
        if (std::system(("mount -t tmpfs -o size=16m tmpfs '" + user + "' 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        mounted = true;
    }
    void TearDown() override
    {
        if (mounted)
            (void)std::system(("umount -l '" + user + "'").c_str());
        KeptMissionWindowTest::TearDown();
    }
    // Every byte of the file system taken, or given back.
    void fill() const { (void)std::system(("dd if=/dev/zero of='" + user + "/filler' bs=4k 2>/dev/null").c_str()); }
    void free() const { std::filesystem::remove(user + "/filler"); }

    std::string user;
    bool mounted = false;
};

// The README's way: the kept mission flown with Vorn closed, the disk full
// at the next start. The mission is given back and booked; the save fails,
// so does the next mission's keeping, and the window is killed: the kept
// file stood as it was throughout, and once the disk is freed the flight
// comes back and is booked and saved once.
TEST_F(FullDiskWindowTest, AFlightFlownWhileTheDiskIsFullIsNeverLost)
{
    const std::string missionFile = rof + "/data/Missions/VornMission.Mission";
    const std::string pending = user + "/Vorn/Saves/pendingmission.txt";
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton1", "menuButton1", nullptr));
    ASSERT_NO_FATAL_FAILURE(nextMission());
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_TRUE(ProgramRun::waitForFile(user + "/Vorn/Saves/savegame_v03.vorn")) << tail();
    ASSERT_TRUE(program.close());
    program.waitForExit();
    const std::string kept = testsupport::readFile(pending);
    ASSERT_FALSE(kept.empty());
    int kills = -1;
    ASSERT_NO_FATAL_FAILURE(fly(missionFile, "missionReport(1915-12-02_10-00-00)", kills));

    fill();
    ASSERT_NO_FATAL_FAILURE(continueToBriefing());
    EXPECT_EQ(program.log().find("Generating mission file"), std::string::npos) << "not given back\n" << tail();
    ASSERT_NO_FATAL_FAILURE(bookTheWaitingLog());
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    EXPECT_NE(program.waitForLog("Could not write the save game", mark), std::string::npos) << tail();
    ASSERT_NO_FATAL_FAILURE(nextMission());
    EXPECT_EQ(testsupport::readFile(pending), kept) << "the kept file changed on a full disk";
    ASSERT_TRUE(program.sendSignal(SIGKILL));
    program.waitForExit();
    EXPECT_EQ(testsupport::readFile(pending), kept);

    free();
    ASSERT_NO_FATAL_FAILURE(continueToBriefing());
    EXPECT_EQ(program.log().find("Generating mission file"), std::string::npos) << "not given back\n" << tail();
    ASSERT_NO_FATAL_FAILURE(bookTheWaitingLog());
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_TRUE(platformtest::waitUntil(
        [&] { return testsupport::readFile(pending).find("\nsaved ") != std::string::npos; }))
        << tail();
    ASSERT_TRUE(program.close());
    program.waitForExit();
}

} // namespace
