// The kept mission in a real window as players end it: the flight booked,
// then the window closed, ended or killed at a point of the way on, then
// started again and the career continued. The flight is booked once in the
// career that goes on, and what is lost is said.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "CareerWindowFixture.h"
#include "career/PendingMissionText.h"
#include "support/Files.h"

namespace {

using careerwindow::CareerCycleWindowTest;
using careerwindow::dataFolder;
using programtest::Box;
using programtest::ProgramRun;

class KeptMissionWindowTest : public CareerCycleWindowTest {
protected:
    void SetUp() override
    {
        CareerCycleWindowTest::SetUp();
        missionFile = rof + "/data/Missions/VornMission.Mission";
        pending = program.path("user/Vorn/Saves/pendingmission.txt");
        save = program.path("user/Vorn/Saves/savegame_v03.vorn");
    }

    // A new career, saved before anything is flown.
    void startASavedCareer()
    {
        ASSERT_TRUE(program.start(VORN_EXECUTABLE));
        ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
        ASSERT_NO_FATAL_FAILURE(newCareer("menuButton1", "menuButton1", nullptr));
        ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
        ASSERT_TRUE(ProgramRun::waitForFile(save)) << tail();
    }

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

    // From the combat report to the office, and the career saved there: the
    // save names the log booked behind the kept mission.
    void saveFromTheReport()
    {
        ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
        ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
        ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
        ASSERT_TRUE(platformtest::waitUntil(
            [&] { return testsupport::readFile(pending).find("\nsaved ") != std::string::npos; }))
            << tail();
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

    std::string missionFile;
    std::string pending;
    std::string save;
};

// Where and how the window ended after the flight was booked.
struct Ending {
    enum Where { onTheReport, inTheOffice, afterTheSave } where;
    int how;  // 0 for the window's close button, else the signal
    bool givenBack;
    const char* name;
};

void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

class KeptMissionEndTest : public KeptMissionWindowTest, public ::testing::WithParamInterface<Ending> {};

// The flight booked, then the window ended (closed, SIGTERM, SIGKILL) on the
// combat report, in the office, or after a save. After the restart a flight
// no save holds is given back and booked once; one a save holds is not; and
// the saved mark names the log once.
TEST_P(KeptMissionEndTest, AFlightBookedThenEndedIsBookedOnceInTheCareerThatGoesOn)
{
    const Ending& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startASavedCareer());
    ASSERT_NO_FATAL_FAILURE(nextMission());
    const std::string mission = testsupport::readFile(missionFile);
    const std::string log = "missionReport(1915-12-04_10-00-00)";
    ASSERT_NO_FATAL_FAILURE(flyAndBook(missionFile, log));
    if (c.where != Ending::onTheReport) {
        ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
        ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    }
    if (c.where == Ending::afterTheSave) {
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
        ASSERT_NO_FATAL_FAILURE(bookTheWaitingLog());
        ASSERT_NO_FATAL_FAILURE(saveFromTheReport());
    }
    if (back) {
        EXPECT_EQ(count(testsupport::readFile(pending), "\nsaved "), 1u);
    }
    ASSERT_TRUE(program.close());
    program.waitForExit();
    // Started again, the flight booked in a save is given back nowhere.
    if (back) {
        ASSERT_NO_FATAL_FAILURE(continueToBriefing());
        EXPECT_NE(program.log().find("Generating mission file"), std::string::npos) << tail();
        ASSERT_TRUE(program.close());
        program.waitForExit();
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, KeptMissionEndTest,
                         ::testing::Values(Ending{Ending::onTheReport, 0, true, "ClosedOnTheReport"},
                                           Ending{Ending::onTheReport, SIGTERM, true, "EndedOnTheReport"},
                                           Ending{Ending::inTheOffice, SIGKILL, true, "KilledInTheOfficeUnsaved"},
                                           Ending{Ending::afterTheSave, SIGKILL, false, "KilledAfterTheSave"}),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

class NextMissionBeforeASaveTest : public KeptMissionWindowTest, public ::testing::WithParamInterface<bool> {};

// The flight booked and the next mission written before any save: the
// flight booked stays the kept mission until a save holds it. Killed then,
// the next start gives that flight back and books it; saved, the next
// mission is kept with the save, flown with Vorn closed and booked after the
// next start.
TEST_P(NextMissionBeforeASaveTest, TheNextMissionIsKeptWithTheSave)
{
    const bool saved = GetParam();
    ASSERT_NO_FATAL_FAILURE(startASavedCareer());
    ASSERT_NO_FATAL_FAILURE(nextMission());
    const std::string first = testsupport::readFile(missionFile);
    const std::string kept = testsupport::readFile(pending);
    ASSERT_NO_FATAL_FAILURE(flyAndBook(missionFile, "missionReport(1915-12-04_10-00-00)"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(nextMission());
    const std::string next = testsupport::readFile(missionFile);
    ASSERT_NE(next, first);
    // The mission written is noted behind it, for a start after Vorn closed.
    const std::string noted = testsupport::readFile(pending);
    EXPECT_EQ(noted.substr(0, kept.size() - 4), kept.substr(0, kept.size() - 4))
        << "the flight booked stays the kept one";
    EXPECT_EQ(noted.compare(kept.size() - 4, 7, "unkept "), 0) << "the mission written is noted";
    EXPECT_TRUE(writes("MenuGameStartMission", "note")) << "the page says when the mission is kept";
    if (saved) {
        ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
        ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
        ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
        // The booking marked, then the next mission kept in its place, the
        // log booked carried behind it.
        const std::string body = kept.substr(0, kept.size() - std::string("end\n").size());
        ASSERT_TRUE(platformtest::waitUntil([&] {
            const std::string now = testsupport::readFile(pending);
            return !now.empty() && now.compare(0, body.size(), body) != 0;
        })) << tail();
        EXPECT_NE(testsupport::readFile(pending).find("\nsaved missionReport(1915-12-04_10-00-00)[0].txt\n"),
                  std::string::npos);
        ASSERT_TRUE(program.close());
        program.waitForExit();
        int kills = -1;
        ASSERT_NO_FATAL_FAILURE(fly(missionFile, "missionReport(1915-12-05_10-00-00)", kills));
    } else {
        ASSERT_TRUE(program.sendSignal(SIGKILL));
        program.waitForExit();
    }

    ASSERT_NO_FATAL_FAILURE(continueToBriefing());
    EXPECT_EQ(program.log().find("Generating mission file"), std::string::npos) << "not given back\n" << tail();
    EXPECT_EQ(testsupport::readFile(missionFile), saved ? next : first);
    ASSERT_NO_FATAL_FAILURE(bookTheWaitingLog());
    ASSERT_TRUE(program.close());
    program.waitForExit();
}

INSTANTIATE_TEST_SUITE_P(Endings, NextMissionBeforeASaveTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "SavedAfterTheNextMission" : "KilledBeforeAnySave");
                         });

// A career continued from the save made before a flight was booked, on
// another machine whose saves are synced, or after that save was put back:
// the kept mission's file names the log another save of the career holds.
// The mission may be given back, but that log is not booked into a second
// save of the career, and the finish page says why.
TEST_F(KeptMissionWindowTest, ALogASaveOfTheCareerHoldsIsNotBookedIntoAnEarlierOne)
{
    ASSERT_NO_FATAL_FAILURE(startASavedCareer());
    const std::string before = testsupport::readFile(save);
    ASSERT_NO_FATAL_FAILURE(nextMission());
    ASSERT_NO_FATAL_FAILURE(flyAndBook(missionFile, "missionReport(1915-12-04_10-00-00)"));
    ASSERT_NO_FATAL_FAILURE(saveFromTheReport());
    ASSERT_TRUE(program.close());
    program.waitForExit();

    // The other continuation: the save from before the booking.
    testsupport::writeFile(save, before);
    ASSERT_NO_FATAL_FAILURE(continueToBriefing());
    if (program.log().find("Generating mission file") != std::string::npos)
        return;  // not given back: nothing to book twice
    const std::size_t from = mark;
    programtest::xdotool("windowfocus " + program.window());
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameFinishMission"));
    programtest::xdotool("mousemove --window " + program.window() + " 20 20");
    // Refused, or booked and on to the report.
    ASSERT_TRUE(platformtest::waitUntil([&] {
        const std::string log = program.log();
        return log.find("booked into another save of the career", from) != std::string::npos ||
               log.find("MenuGameCombatReport: onEntered()", from) != std::string::npos;
    })) << tail();
    EXPECT_EQ(program.log().find("MISSION FINISHED: 1", from), std::string::npos) << "booked into a second save";
    ASSERT_TRUE(program.close());
    program.waitForExit();
}

// The mission flown and booked here while the sync tool brought in the same
// mission with another machine's booking of its own flight named behind it:
// the save here names this window's log too, behind the other's.
TEST_F(KeptMissionWindowTest, ASaveNamesItsLogBehindAnotherMachinesSyncedBooking)
{
    ASSERT_NO_FATAL_FAILURE(startASavedCareer());
    ASSERT_NO_FATAL_FAILURE(nextMission());
    ASSERT_NO_FATAL_FAILURE(flyAndBook(missionFile, "missionReport(1915-12-04_10-00-00)"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    const std::string kept = testsupport::readFile(pending);
    const std::string other = "\nsaved missionReport(1915-12-04_11-00-00)[0].txt\n";
    const std::string synced = kept.substr(0, kept.size() - 5) + other + "end\n";
    std::filesystem::remove(pending);
    testsupport::writeFile(pending, synced);
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    // The office's note is set once the save and its word to the kept file are done.
    ASSERT_TRUE(writes("MenuGameMain", "note")) << tail();
    const std::string now = testsupport::readFile(pending);
    EXPECT_NE(now.find(other), std::string::npos) << "the other machine's booking stays named";
    EXPECT_NE(now.find("\nsaved missionReport(1915-12-04_10-00-00)[0].txt\n"), std::string::npos)
        << "this window's booking named nowhere\n"
        << tail();
    ASSERT_TRUE(program.close());
    program.waitForExit();
}

// The next mission asked for before the save, then skipped on the finish
// page ("not flown": on to the report, which moves the war on), then the
// career saved: the flight booked before it stays the kept one, and the
// skipped one is kept nowhere, least of all as the last flight the war drew
// for other squadrons on its way to the next day.
TEST_F(KeptMissionWindowTest, ANextMissionSkippedBeforeTheSaveIsNotKeptAsAnotherFlight)
{
    ASSERT_NO_FATAL_FAILURE(startASavedCareer());
    // The pilots of each mission file the briefings wrote; one with more than
    // four kills is named "name/kills" there.
    const auto pilotsOf = [](const std::string& file) {
        std::set<std::string> names;
        for (const careerwindow::Plane& plane : careerwindow::planesOf(file))
            names.insert(plane.name.substr(0, plane.name.find('/')));
        return names;
    };
    ASSERT_NO_FATAL_FAILURE(nextMission());
    const std::set<std::string> first = pilotsOf(missionFile);
    ASSERT_NO_FATAL_FAILURE(flyAndBook(missionFile, "missionReport(1915-12-04_10-00-00)"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(nextMission());
    const std::string kept = testsupport::readFile(pending);
    const std::set<std::string> next = pilotsOf(missionFile);
    // Skipped: the finish page's way on without a log.
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameFinishMission"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton3"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameCombatReport"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    // The file is set aside for a moment while it is replaced.
    ASSERT_TRUE(platformtest::waitUntil([&] {
        const std::string now = testsupport::readFile(pending);
        return !now.empty() && now != kept;
    })) << tail();

    PendingMissionText now;
    std::string why;
    ASSERT_TRUE(now.parse(testsupport::readFile(pending), why)) << why;
    // The flight booked stays kept, now named as booked into the save; the
    // next one, skipped, is kept nowhere.
    std::size_t strangers = 0;
    for (const FlightEntry& entry : now.flights)
        strangers += first.count(entry.name.getText()) == 0 ? 1 : 0;
    EXPECT_EQ(strangers, 0u) << strangers << " of the " << now.flights.size()
                             << " pilots kept are of no plane of the first mission file's " << first.size()
                             << " (the next one's: " << next.size() << ")";
    ASSERT_TRUE(program.close());
    program.waitForExit();
}

// The README's way with an invitation due: the mission written, Vorn
// closed, the mission flown, Vorn started again and the career continued.
// "Next Mission" leads to the briefing first, where the kept mission is given
// back and its flight booked; the invitation is asked for at the next one.
TEST_F(KeptMissionWindowTest, AnInvitationWaitsUntilTheKeptMissionsFlightIsBooked)
{
    ASSERT_NO_FATAL_FAILURE(startASavedCareer());
    ASSERT_NO_FATAL_FAILURE(nextMission());
    ASSERT_NO_FATAL_FAILURE(restartAndContinue([&] {
        int kills = -1;
        ASSERT_NO_FATAL_FAILURE(fly(missionFile, "missionReport(1915-12-04_10-00-00)", kills));
        // The save's last four numbers: the next invitation's year and month,
        // the squadron chosen (-2 none) and the one last declined. Due now.
        std::string bytes = testsupport::readFile(save);
        ASSERT_GT(bytes.size(), 32u);
        std::memcpy(&bytes[bytes.size() - 16], &bytes[12], 8);
        testsupport::writeFile(save, bytes);
    }));
    const std::size_t asked = mark;
    ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameStartMission"));
    EXPECT_EQ(program.log().find("NEXT INVITATION", asked), std::string::npos) << "asked before the briefing";
    EXPECT_EQ(program.log().find("Generating mission file"), std::string::npos) << "not given back\n" << tail();
    ASSERT_NO_FATAL_FAILURE(bookTheWaitingLog());
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    const std::size_t next = mark;
    ASSERT_NO_FATAL_FAILURE(nextMission());
    EXPECT_NE(program.log().find("CURRENT DATE: ", next), std::string::npos) << "asked once the flight is booked";
    ASSERT_TRUE(program.close());
    program.waitForExit();
}

// A mission flown and booked, the next one written before the save, flown
// and booked too, then the career saved: the save names both logs. The save
// from before them comes back with the first mission (as a sync tool, a
// backup or a ".kept" renamed may bring them), every log booked into saves
// named behind it: that mission is given back, and of the logs new since it
// was written only the one flown now is booked; the others are said.
TEST_F(KeptMissionWindowTest, ALogBookedIntoASaveIsRefusedWhicheverMissionItWasTheFlightOf)
{
    const std::string first = "missionReport(1915-12-04_10-00-00)";
    const std::string second = "missionReport(1915-12-05_10-00-00)";
    const std::string now = "missionReport(1915-12-06_10-00-00)";
    ASSERT_NO_FATAL_FAILURE(startASavedCareer());
    const std::string before = testsupport::readFile(save);
    ASSERT_NO_FATAL_FAILURE(nextMission());
    const std::string keptFirst = testsupport::readFile(pending);
    ASSERT_NO_FATAL_FAILURE(flyAndBook(missionFile, first));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(nextMission());
    ASSERT_NO_FATAL_FAILURE(flyAndBook(missionFile, second));
    ASSERT_NO_FATAL_FAILURE(saveFromTheReport());
    ASSERT_TRUE(program.close());
    program.waitForExit();
    const std::string saved = testsupport::readFile(pending);
    for (const std::string& log : {first, second})
        EXPECT_NE(saved.find("\nsaved " + log + "[0].txt\n"), std::string::npos) << log << " named nowhere";

    PendingMissionText text;
    std::string why;
    ASSERT_TRUE(text.parse(saved, why)) << why;
    testsupport::writeFile(save, before);
    std::filesystem::remove(pending);
    testsupport::writeFile(pending, keptFirst.substr(0, keptFirst.size() - 4) +
                                        PendingMissionText::savedLines(saved, text.written) + "end\n");
    ASSERT_NO_FATAL_FAILURE(continueToBriefing());
    ASSERT_EQ(program.log().find("Generating mission file"), std::string::npos) << "not given back\n" << tail();
    int kills = -1;
    ASSERT_NO_FATAL_FAILURE(fly(missionFile, now, kills));
    const std::size_t from = mark;
    ASSERT_NO_FATAL_FAILURE(bookTheWaitingLog());
    const std::string log = program.log().substr(from);
    for (const std::string& refused : {first, second})
        EXPECT_NE(log.find(refused + "[0].txt left alone: booked into another save of the career"), std::string::npos)
            << refused << "\n" << tail();
    EXPECT_EQ(log.find(now + "[0].txt left alone"), std::string::npos) << tail();
    ASSERT_TRUE(program.close());
    program.waitForExit();
}

// A flight booked, the next mission written before any save and flown with
// Vorn closed: the next start gives back the flight booked, and names the
// mission written after it, whose flight is booked nowhere.
TEST_F(KeptMissionWindowTest, AMissionWrittenAndNotKeptIsNamedAtTheNextStart)
{
    const std::string first = "missionReport(1915-12-04_10-00-00)";
    const std::string second = "missionReport(1915-12-05_10-00-00)";
    ASSERT_NO_FATAL_FAILURE(startASavedCareer());
    ASSERT_NO_FATAL_FAILURE(nextMission());
    const std::string firstMission = testsupport::readFile(missionFile);
    ASSERT_NO_FATAL_FAILURE(flyAndBook(missionFile, first));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(nextMission());
    ASSERT_NE(testsupport::readFile(pending).find("\nunkept "), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(restartAndContinue([&] {
        int kills = -1;
        ASSERT_NO_FATAL_FAILURE(fly(missionFile, second, kills));
    }));
    EXPECT_NE(program.log().find("written into the simulator after it and kept with no save"), std::string::npos)
        << tail();
    EXPECT_TRUE(writes("MenuGameMain", "note")) << "the office names the mission not kept";
    ASSERT_NO_FATAL_FAILURE(nextMission());
    EXPECT_EQ(program.log().find("Generating mission file"), std::string::npos) << "not given back\n" << tail();
    EXPECT_EQ(testsupport::readFile(missionFile), firstMission);
    const std::size_t from = mark;
    ASSERT_NO_FATAL_FAILURE(bookTheWaitingLog());
    EXPECT_NE(program.log().find(second + "[0].txt left alone: a log of this mission is booked already", from),
              std::string::npos)
        << tail();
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
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton1", "menuButton1", nullptr));
    ASSERT_NO_FATAL_FAILURE(nextMission());
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_TRUE(ProgramRun::waitForFile(save)) << tail();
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
    ASSERT_NO_FATAL_FAILURE(saveFromTheReport());
    ASSERT_TRUE(program.close());
    program.waitForExit();
}

} // namespace

namespace {

// The simulator's missions folder on a small file system of its own, which
// the test fills; skipped where none can be mounted (not root).
class FullMissionsFolderWindowTest : public KeptMissionWindowTest {
protected:
    void SetUp() override
    {
        KeptMissionWindowTest::SetUp();
        missions = rof + "/data/Missions";
    }
    void TearDown() override
    {
        unmount();
        KeptMissionWindowTest::TearDown();
    }
    // The folder as it stands, on a file system of its own, full.
    bool mountFull()
    {
        const std::string standing = testsupport::readFile(missionFile);
        if (std::system(("mount -t tmpfs -o size=1m tmpfs '" + missions + "' 2>/dev/null").c_str()) != 0)
            return false;
        mounted = true;
        testsupport::writeFile(missionFile, standing);
        (void)std::system(("dd if=/dev/zero of='" + missions + "/filler' bs=4k 2>/dev/null").c_str());
        return true;
    }
    void unmount()
    {
        if (mounted)
            (void)std::system(("umount -l '" + missions + "'").c_str());
        mounted = false;
    }

    std::string missions;
    bool mounted = false;
};

// A mission done with (skipped on the finish page) and the career saved;
// the next mission's file not written (the simulator's disk full), and Vorn
// closed. The simulator still holds the mission before, and the player flies
// it. The next start gives back no mission the simulator never had, so the
// log of that flight is booked as no other mission's flight.
TEST_F(FullMissionsFolderWindowTest, AMissionNeverWrittenForTheSimulatorIsNotGivenBack)
{
    ASSERT_NO_FATAL_FAILURE(startASavedCareer());
    ASSERT_NO_FATAL_FAILURE(nextMission());
    const std::string first = testsupport::readFile(missionFile);
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameFinishMission"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton3"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameCombatReport"));
    const std::string saved = testsupport::readFile(save);
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_TRUE(platformtest::waitUntil([&] { return testsupport::readFile(save) != saved; })) << tail();
    ASSERT_TRUE(program.close());
    program.waitForExit();

    if (!mountFull())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    mark = 0;
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    notButtons = {"menuButton4"};
    ASSERT_NO_FATAL_FAILURE(nextMission());
    ASSERT_NE(program.log().find("No mission written: The mission file could not be written"), std::string::npos)
        << tail();
    ASSERT_TRUE(program.close());
    program.waitForExit();
    unmount();
    ASSERT_EQ(testsupport::readFile(missionFile), first);

    int kills = -1;
    ASSERT_NO_FATAL_FAILURE(fly(missionFile, "missionReport(1915-12-05_10-00-00)", kills));
    ASSERT_NO_FATAL_FAILURE(continueToBriefing());
    EXPECT_NE(program.log().find("Generating mission file"), std::string::npos)
        << "a mission the simulator never had is given back\n"
        << tail();
    const std::size_t from = mark;
    programtest::xdotool("windowfocus " + program.window());
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameFinishMission"));
    programtest::xdotool("mousemove --window " + program.window() + " 20 20");
    // The end of the finish page's first scan, which books the log it takes
    // for this mission's flight on its way.
    ASSERT_NE(program.waitForLog("[MenuGameFinishMission] ---", from), std::string::npos) << tail();
    EXPECT_EQ(program.log().find("MISSION FINISHED: 1", from), std::string::npos)
        << "the first mission flown again is booked as the flight of another\n"
        << tail();
    ASSERT_TRUE(program.close());
    program.waitForExit();
}

} // namespace
