/*
 * Runs ZelApp through start-up, menu loading, pause and continue, and shutdown, and checks the
 * order of calls, the log lines and what is left afterwards. Some tests drive an app object
 * directly; others hand ZelLoop a factory. Two tests start this program again for themselves
 * alone: the child finds an output path in its environment, does the work, writes a text trace and
 * exits, and the parent compares that text as a whole. In the first of these, TraceApp and
 * QuitWhenEntered append to one shared journal, so its lines keep the order of events.
 */
#include "screens/ZelApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "StartUpFixture.h"
#include "application/ZelLoop.h"
#include "career/Aircraft.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "menu/HandledMenu.h"
#include "menu/HandledMenuExtension.h"
#include "online/AdHandler.h"
#include "online/AdHandlerTestAccess.h"
#include "online/SyncHandler.h"
#include "platform/Window.h"
#include "screens/StartupFiles.h"
#include "support/Files.h"

namespace {

using startuptest::countOf;

// Entries stand in the order the events happen. The vector belongs to one process: what a child
// notes here reaches the parent through the trace file, not through this variable.
std::vector<std::string> journal;

// The title first, as the program's own list has it.
const char* const careerMenus[] = {
    "MenuMain",        "MenuGameStartMission",  "MenuGameFinishMission", "MenuGameMain",
    "MenuGameViewSquadron", "MenuGameTopAces",  "MenuGameCombatReport",  "MenuConfigurationMaps",
    "MenuConfigurationPlanes1", "MenuConfigurationPlanes2", "MenuNewCareer", "MenuGameInvite",
    // The pages on which the title says what is wrong with a file.
    "BlackScreen", "MenuNotificationMissionTextLog", "MenuNotificationStartupConfig",
    "MenuNotificationRunning", "MenuNotificationShared", "MenuNotificationHeld", "MenuNotificationHeldEither",
    "MenuNotificationKept",
};

// Ends the run once its menu is on screen; a bound keeps a broken start-up
// from spinning, since Xvfb does not pace the frames.
class QuitWhenEntered : public zel::HandledMenuExtension {
public:
    explicit QuitWhenEntered(const char* menu) : HandledMenuExtension(menu), menu(menu) {}
    ~QuitWhenEntered() override
    {
        // Taken at the moment of deletion, the count shows the order of the cleanup: the expected
        // trace has 0 here, so the menus go before this extension does.
        journal.push_back("extension deleted, menus left " + std::to_string(zel::HandledMenu::getCount()));
    }
    void onEntered() override
    {
        journal.push_back(menu + " entered");
        zel::ZelLoop::quit();
    }
    void update() override
    {
        // Counts every update, whether the menu was entered or not, and the 3001st one quits. If
        // the menu never came up, the trace lacks its "entered" line and the comparison fails
        // instead of hanging.
        if (++frames > 3000)
            zel::ZelLoop::quit();
    }

private:
    std::string menu;
    int frames = 0;
};

// The application as the loop calls it, every call noted before it runs.
class TraceApp : public ZelApp {
public:
    // No test deletes the app that the factory made, so this entry shows that the loop does, and
    // its place in the trace shows that it happens after the menus are unloaded.
    ~TraceApp() override { journal.push_back("deleted"); }
    void initialize() override
    {
        journal.push_back("initialize");
        ZelApp::initialize();
    }
    void loadMenus() override
    {
        journal.push_back("loadMenus");
        ZelApp::loadMenus();
        // Ownership goes with the pointer: the extension's deletion appears in the trace although
        // nothing here deletes it.
        zel::ZelLoop::registerMenuHandler(new QuitWhenEntered("MenuMain"));
    }
    void onActivate() override
    {
        journal.push_back("onActivate");
        ZelApp::onActivate();
    }
    void onQuit() override
    {
        journal.push_back("onQuit");
        ZelApp::onQuit();
    }
    void shutdownHook() override
    {
        journal.push_back("shutdownHook");
        ZelApp::shutdownHook();
    }
    void deinitialize() override
    {
        // Read before the base call, because a null pointer afterwards could not tell whether a
        // career had been there at all. The entry needs both states, so unlike the others it is
        // written after the call.
        const bool before = Database::instance != nullptr;
        ZelApp::deinitialize();
        journal.push_back(std::string("deinitialize, database ") + (before ? "there" : "missing") + " then " +
                          (Database::instance ? "there" : "gone"));
    }
    void unloadMenus() override
    {
        // The count and the generator are looked at before the base call, which is expected to end
        // both. The entry further down is written only if the generator survives, so its absence
        // from the expected trace is a check too.
        journal.push_back("unloadMenus with " + std::to_string(zel::HandledMenu::getCount()) + " menus" +
                          (MissionGenerator::instance ? ", mission generator there" : ""));
        ZelApp::unloadMenus();
        if (MissionGenerator::instance)
            journal.push_back("mission generator outlives the screens");
    }
};

zel::LoopApplication* makeTraceApp()
{
    return new TraceApp();
}

zel::LoopApplication* makeApp()
{
    return new ZelApp();
}

// The variable is also a switch: when set, the test plays the child's part and writes to the named
// file; when unset, it is the parent. Without the switch the child would start a child of its own,
// and so on.
const char* const traceVariable = "VORN_ZELAPP_TRACE";

// Runs the current test again in a new process of this program, with the
// trace variable naming the file it writes; returns that file.
std::string traceInFreshProcess(const std::string& output)
{
    // Built from the running test's own names, as --gtest_filter=ZelAppTest. followed by the
    // test's name, so the child runs that test and no other.
    const std::string filter = std::string("--gtest_filter=") +
                               testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
                               testing::UnitTest::GetInstance()->current_test_info()->name();
    const pid_t child = ::fork();
    // The child sends its standard output to /dev/null, which keeps its test report out of the
    // parent's; standard error stays as it was. execl returns only on failure, and _exit then ends
    // the copy at once, before it can carry on with the parent's tests.
    if (child == 0) {
        ::setenv(traceVariable, output.c_str(), 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::execl("/proc/self/exe", "vorn_screens_tests", filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // Waiting collects the child and also ensures that it has finished writing before the trace is
    // read.
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return "no child";
    // This is the raw waitpid status, not the exit code: exit code 0 gives 0, a failed exec gives
    // 127 * 256 = 32512, and death by a signal gives another non-zero value. It makes a crash fail
    // the comparison even when the trace itself is complete.
    return testsupport::readFile(output) + "child status " + std::to_string(status) + "\n";
}

class ZelAppTest : public startuptest::StartUpTest {
protected:
    void SetUp() override
    {
        StartUpTest::SetUp();
        // The journal outlives a single test, so older entries would otherwise stand at the head
        // of the next trace.
        journal.clear();
    }
};

TEST_F(ZelAppTest, ANormalExitQuitsTwiceThenDeletesTheCareerTheMenusAndLastTheScreens)
{
    // Every menu gets an entry in the list and a file of its own, so lookups by name succeed. The
    // child needs these files and writes them itself, since it runs this test from the top.
    std::string list;
    for (const char* menu : careerMenus) {
        list += std::string(menu) + "\n";
        write(std::string("Menus/") + menu + ".ini", "# nothing on it\n");
    }
    write("Menus/init.lst", list);
    zel::ZelLoop::setApplicationFactory(&makeTraceApp);

    // The run happens in a fresh copy of this test program, which ends
    // without the leak check: after it, the checker's walk of the threads'
    // dynamic TLS at exit crashes now and then on a stale entry of the
    // system libraries. A fork would share SDL's X connection instead.
    if (const char* output = std::getenv(traceVariable)) {
        testing::internal::CaptureStderr();
        // The journal is complete only after this returns, since the deletion of the app is among
        // its entries.
        const int code = zel::runMainLoop(0, 0);
        const std::string said = testing::internal::GetCapturedStderr();
        std::ofstream out(output, std::ios::binary);
        out << "exit code " << code << "\n";
        for (const std::string& line : journal)
            out << line << "\n";
        out << "failed lookups " << countOf(said, " is unknown") << "\n";
        // _exit runs no destructors, so text still buffered in the stream would be lost without
        // this close.
        out.close();
        ::_exit(0);
    }
    const std::string result = traceInFreshProcess(folder / "trace.txt");

    // One comparison of the whole text catches an extra, missing or swapped call as well as a
    // wrong one. The 20 menus are the entries of careerMenus, so a name added there changes this
    // number. The career is gone by the time the menus are unloaded, while the mission generator
    // still exists.
    const std::string expected = "exit code 0\n"
                                 "initialize\n"
                                 "loadMenus\n"
                                 "onActivate\n"
                                 "MenuMain entered\n"
                                 "onQuit\n"
                                 "onQuit\n"
                                 "shutdownHook\n"
                                 "deinitialize, database there then gone\n"
                                 "unloadMenus with 20 menus, mission generator there\n"
                                 "extension deleted, menus left 0\n"
                                 "deleted\n"
                                 "failed lookups 0\n"
                                 "child status 0\n";
    EXPECT_EQ(result, expected);
    // Unsaved progress is lost at exit: nothing is written on the way out.
    EXPECT_FALSE(exists("user/Vorn/Saves/savegame_v03.vorn"));
}

TEST_F(ZelAppTest, StartUpOpensTheLetterboxedWindowAndLogsEveryLevelButPerformance)
{
    // Must be on disk before initialize(), which reads the settings; the value is looked up again
    // further down.
    write("vornsettings.ini", "rof.directory=/nowhere/rof\n");
    ZelApp app;
    app.initialize();

    zel::Window* window = zel::Window::getCurrent();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->hasVideoMode());
    EXPECT_EQ(window->getRealWidth(), 1024);
    EXPECT_EQ(window->getRealHeight(), 768);
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_EQ(window->getBitsPerPixel(), 32);

    struct Case {
        const char* tag;
        int level;
        bool logged;
    };
    // The levels sit on both sides of a limit: AnyTag is logged at 7 but not at 8, Performance at
    // 3 but not at 4. StatesMachine is tried on the logged side only.
    const Case cases[] = {
        {"AnyTag", 7, true},      {"AnyTag", 8, false},     {"StatesMachine", 5, true},
        {"Performance", 3, true}, {"Performance", 4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zel::Log::isLogged(c.tag, c.level), c.logged) << c.tag << " " << c.level;

    EXPECT_EQ(Configuration::get("rof.directory", ""), zel::String("/nowhere/rof"));
    EXPECT_EQ(Aircraft::typeIds.size(), 24u);
    ASSERT_NE(Database::instance, nullptr);
    // The pointer has to be null afterwards, not merely the object freed: another test here
    // asserts a null instance before it begins.
    app.deinitialize();
    EXPECT_EQ(Database::instance, nullptr);
}

// What a killed run left of the files written through a temporary goes at
// start-up, before anything is written (main holds the user folder first, then
// the settings name the simulator's), the mission file's in the simulator's
// folder too; only names the writer makes, never a player's own.
TEST_F(ZelAppTest, StartUpRemovesTheTemporariesAKilledRunLeft)
{
    write("rof/bin_game/release/ROF.exe", "");
    write("vornsettings.ini", "rof.directory=" + folder.path + "/rof\n");
    // Each name is a file the program writes, then .tmp. and six characters, here capitals and
    // digits.
    const char* const left[] = {
        "user/Vorn/prefs.dat.tmp.ABC123",
        "user/Vorn/Saves/savegame_v03.vorn.tmp.X1Y2Z3",
        "user/Vorn/Saves/savegame_v03.vorn.bak.tmp.QW3RTY",
        "user/Vorn/Saves/pendingmission.txt.tmp.ZZZZZZ",
        "rof/data/Missions/VornMission.Mission.tmp.M1SS10",
    };
    // Near misses: no suffix at all, six lower-case letters as in "backup", six characters with a
    // hyphen, space or dot, a suffix that is too long, and well-formed suffixes on files with
    // other base names.
    const char* const kept[] = {
        "user/Vorn/prefs.dat",
        "user/Vorn/prefs.dat.tmp",
        "user/Vorn/Saves/savegame_v03.vorn",
        "user/Vorn/Saves/savegame_v03.vorn.bak",
        "user/Vorn/Saves/savegame_v03.vorn.tmp.backup",
        "user/Vorn/Saves/savegame_v03.vorn.tmp.my-old",
        "user/Vorn/Saves/savegame_v03.vorn.tmp.a b.cd",
        "user/Vorn/Saves/savegame_v03.vorn.tmp.keep-me-longer",
        "user/Vorn/Saves/savegame_v03.vorn.refused",
        "user/Vorn/Saves/other.vorn.tmp.ABCDEF",
        "rof/data/Missions/VornMission.Mission",
        "rof/data/Missions/VornMission.Mission.tmp.backup",
        "rof/data/Missions/Other.Mission.tmp.ABCDEF",
    };
    for (const char* file : left)
        write(file, "left");
    for (const char* file : kept)
        write(file, "kept");
    ZelApp app;
    testing::internal::CaptureStderr();
    // The user folder is taken before initialize() and released after deinitialize(). The capture
    // already runs, so a removal reported by either step is counted.
    StartupFiles::takeUserFolder();
    app.initialize();
    const std::string said = testing::internal::GetCapturedStderr();
    app.deinitialize();
    StartupFiles::release();
    for (const char* file : left) {
        EXPECT_FALSE(exists(file)) << file;
        // Dropping four characters serves both roots: "user/Vorn/prefs.dat.tmp.ABC123" becomes
        // "/Vorn/prefs.dat.tmp.ABC123", and "rof/data/Missions/..." becomes "data/Missions/...".
        // The match thus does not depend on how the log writes the start of the path. Each removal
        // must be reported exactly once.
        EXPECT_EQ(countOf(said, std::string(file).substr(4) + ", left unfinished by an earlier run"), 1) << said;
    }
    // Comparing the contents also catches a file that was replaced or emptied under its old name.
    for (const char* file : kept)
        EXPECT_EQ(testsupport::readFile(folder / file), "kept") << file;
}

TEST_F(ZelAppTest, DeinitializeWithoutACareerDoesNothing)
{
    // Guards the precondition: a career left by an earlier test would make the check below
    // meaningless.
    ASSERT_EQ(Database::instance, nullptr);
    ZelApp app;
    app.deinitialize();
    EXPECT_EQ(Database::instance, nullptr);
}

TEST_F(ZelAppTest, WithoutAMenuListEveryScreenIsMadeAndTheProgramEndsNormally)
{
    zel::ZelLoop::setApplicationFactory(&makeApp);

    testing::internal::CaptureStderr();
    const int code = zel::runMainLoop(0, 0);
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(code, 0);
    // Without init.lst there are no menus to find, so each of these screens logs one failed
    // lookup. Those messages are the record of which screens are made, and this array gives their
    // order.
    const char* screens[] = {
        "MenuGameStartMission",     "MenuGameFinishMission",    "MenuMain",      "MenuGameMain",
        "MenuGameViewSquadron",     "MenuGameTopAces",          "MenuGameCombatReport", "MenuConfigurationMaps",
        "MenuConfigurationPlanes1", "MenuConfigurationPlanes2", "MenuNewCareer", "MenuGameInvite",
        "BlackScreen",              "MenuNotificationMissionTextLog", "MenuNotificationStartupConfig",
        "MenuNotificationRunning",  "MenuNotificationShared",   "MenuNotificationKept",
    };
    std::size_t previous = 0;
    for (const char* screen : screens) {
        // The words on both sides pin down the whole name, and the search is case-sensitive, so
        // BlackScreen here is not confused with the blackScreen looked up later.
        const std::string line = std::string("Requested state ") + screen + " is unknown";
        EXPECT_EQ(countOf(said, line), 1) << line;
        const std::size_t at = said.find(line);
        EXPECT_TRUE(at != std::string::npos && at >= previous) << screen << " out of order";
        // A missing screen leaves the last good position in place, so the screens after it are
        // still checked for order.
        previous = at == std::string::npos ? previous : at;
    }
    // With no menus the first state is blackScreen. Its lookup follows those of the screens and
    // fails as well, and with no default state to fall back on, the run ends, still with exit code
    // 0.
    const std::size_t lookup = said.find("Requested state blackScreen is unknown");
    const std::size_t noState = said.find("Unknown state and no default state set");
    ASSERT_NE(lookup, std::string::npos) << said;
    ASSERT_NE(noState, std::string::npos) << said;
    EXPECT_GT(lookup, previous);
    EXPECT_GT(noState, lookup);
    EXPECT_EQ(zel::HandledMenu::getCount(), 0);
}

// The program's services: the advertising handler is there from the start-up
// to the shutdown, does nothing by itself, and the loop's pause and continue
// reach it, and the sync bookkeeping after it, in their order. No server is
// set, so no request goes out.
TEST_F(ZelAppTest, TheAdvertisingHandlerIsInstalledInertAndPauseAndContinueReachIt)
{
    write("Menus/init.lst", "");
    if (const char* output = std::getenv(traceVariable)) {
        ZelApp::installEngineServices();
        zel::ZelLoop::setApplicationFactory(&makeApp);
        // The trace is drawn from log lines, so the level of these three tags is set here and not
        // left to a default.
        for (const char* tag : {"AdHandler", "ZelLoop", "SyncHandler"})
            zel::Log::setTagMaxLevel(tag, 5);
        std::ofstream out(output, std::ios::binary);
        auto* loop = new zel::ZelLoop();
        zel::AdHandler* handler = zel::AdHandler::getInstance();
        out << "installed " << (handler ? "yes" : "no") << ", banners " << onlinetest::adState().bannersEnabled
            << ", request " << (handler && handler->getRequest() ? "yes" : "no") << "\n";
        // Gives the handler a banner to deal with on pause and continue. The position fits a 728
        // by 90 banner centred at the bottom of a 1024 by 768 window: (1024 - 728) / 2 = 148 and
        // 768 - 90 = 678.
        onlinetest::adState().shownBanner = "admob_728x90";
        onlinetest::adState().shownBannerX = 148;
        onlinetest::adState().shownBannerY = 678;
        testing::internal::CaptureStderr();
        // Both are called by hand without running the main loop, so the captured text holds only
        // what these two steps log.
        zel::ZelLoop::onPause();
        zel::ZelLoop::onContinue(false);
        const std::string said = testing::internal::GetCapturedStderr();
        std::size_t start = 0;
        // Walks the text one newline at a time; start moves past the old newline before the next
        // search uses it. Lines with none of the three tags are dropped, and whatever stands
        // before a tag is cut off, so the trace does not depend on the log's line prefix.
        for (std::size_t end = said.find('\n'); end != std::string::npos; start = end + 1, end = said.find('\n', start)) {
            const std::string line = said.substr(start, end - start);
            for (const char* tag : {"[AdHandler] ", "[ZelLoop] ", "[SyncHandler] "})
                if (line.find(tag) != std::string::npos)
                    out << tag << line.substr(line.find(tag) + std::string(tag).size()) << "\n";
        }
        out << "request " << (handler->getRequest() ? "yes" : "no") << ", sync request '"
            << zel::SyncHandler::getInstance()->getRequest().getTarget().c_str() << "'\n";
        delete loop;
        // Asks getInstance() again, because the pointer saved earlier must not be used once the
        // loop is deleted.
        out << "after the loop " << (zel::AdHandler::getInstance() ? "there" : "gone") << "\n";
        out.close();
        ::_exit(0);
    }
    // The order counts here too: the lines of the advertising handler come before those of the
    // sync handler, and both fall between the start and end of onContinue. The empty requests
    // after it show that nothing was sent.
    EXPECT_EQ(traceInFreshProcess(folder / "trace.txt"),
              "installed yes, banners 0, request no\n"
              "[ZelLoop] onPause started\n"
              "[ZelLoop] onPause finished\n"
              "[ZelLoop] onContinue called\n"
              "[AdHandler] setAd  (148,678)\n"
              "[AdHandler] setAd  (0,0)\n"
              "[AdHandler] No advertising server is set: nothing is sent\n"
              "[SyncHandler] syncNow() called but SyncHandler is disabled\n"
              "[ZelLoop] onContinue finished\n"
              "request no, sync request ''\n"
              "after the loop gone\n"
              "child status 0\n");
}

} // namespace
