// The built program, started as the README starts it: from the program data
// folder, under Xvfb, with a user data folder of its own.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "ProgramFixture.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"
#include "foundation/Log.h"
#include "platform/HostileFiles.h"
#include "platform/Preferences.h"
#include "platform/XvfbFixture.h"

namespace {

using programtest::ProgramRun;

// The first entry of the menu list is the program's first screen.
std::string firstMenuOf(const std::string& listPath)
{
    std::ifstream in(listPath);
    for (std::string line; std::getline(in, line);) {
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#')
            continue;
        return line.substr(start, line.find_first_of(" \t\r", start) - start);
    }
    return "";
}

// The program's last lines: the window closed, then SDL ended.
bool endsWithTheShutdown(const std::string& log)
{
    const std::string last = "closing window\nSDL_Quit!\n";
    return log.size() >= last.size() && log.compare(log.size() - last.size(), last.size(), last) == 0;
}

class VornProgramTest : public platformtest::XvfbTest {};

TEST_F(VornProgramTest, ShowsItsFirstMenuInAWindowCalledVornAndEndsWithZeroWhenClosed)
{
    const std::string data = std::string(ZEL_SOURCE_DIR) + "/data";
    const std::string first = firstMenuOf(data + "/Menus/init.lst");
    ASSERT_FALSE(first.empty()) << "no menu list in " << data;

    ProgramRun program;
    program.linkData(data);
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    EXPECT_NE(program.waitForLog("New state: " + first), std::string::npos) << program.log();
    EXPECT_NE(program.waitForLog(first + ": onEntered()"), std::string::npos) << program.log();
    ASSERT_FALSE(program.window().empty()) << program.log();
    EXPECT_EQ(program.caption(), "Vorn");

    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << program.log();
    EXPECT_TRUE(endsWithTheShutdown(program.log())) << program.log();
    // Its menus switch no synchronisation on, so no sync handler ever counted a start.
    EXPECT_EQ(testsupport::readFile(program.path("user/Vorn/prefs.dat")).find("__synchandler__"), std::string::npos);
}

// The signals a session's end, a terminal's Ctrl+C and a closing terminal
// send end the program as its window's close does: the loop stops, the window
// closes and SDL ends with every thread it and the GL driver started, and only
// then does the process exit, with 0. Left to exit, those threads ran into the
// libraries' destructors and the program crashed now and then on its way out.
TEST_F(VornProgramTest, EndsWithZeroAfterClosingEverythingWhenSignalled)
{
    const std::string data = std::string(ZEL_SOURCE_DIR) + "/data";
    const std::string first = firstMenuOf(data + "/Menus/init.lst");
    struct Case {
        int signal;
        const char* name;
        // Sent once the log has this: the first menu, or the window's first
        // line while the career data still loads.
        std::string after;
    };
    const Case cases[] = {
        {SIGTERM, "SIGTERM", first + ": onEntered()"},
        {SIGINT, "SIGINT", first + ": onEntered()"},
        {SIGHUP, "SIGHUP", "[Canvas] Maximum texture size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " after " + c.after);
        ProgramRun program;
        program.linkData(data);
        ASSERT_TRUE(program.start(VORN_EXECUTABLE));
        ASSERT_NE(program.waitForLog(c.after), std::string::npos) << program.log();
        ASSERT_TRUE(program.sendSignal(c.signal));
        EXPECT_EQ(program.waitForExit(), 0) << program.log();
        const std::string log = program.log();
        EXPECT_NE(log.find(std::string("[ZelLoop] Ending on ") + c.name + "\n"), std::string::npos) << log;
        EXPECT_TRUE(endsWithTheShutdown(log)) << log;
    }
}

// An end signal that comes while the program waits for what never comes (a
// pipe for its output that nobody reads, a display that never answers) ends it
// all the same: in order where it can, else by that signal once an orderly
// end has had its time. Caught and only noted, it left the program waiting.
TEST_F(VornProgramTest, AnEndSignalEndsTheProgramWhileItWaitsForWhatNeverComes)
{
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    // Filled, so that every write of the program's waits.
    ASSERT_EQ(::fcntl(channel[1], F_SETFL, O_NONBLOCK), 0);
    const std::string block(4096, 'x');
    while (::write(channel[1], block.data(), block.size()) > 0) {
    }
    ASSERT_EQ(::fcntl(channel[1], F_SETFL, 0), 0);
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        ProgramRun program;
        program.linkData(std::string(ZEL_SOURCE_DIR) + "/data");
        program.sendOutputTo(channel[1]);
        ASSERT_TRUE(program.start(VORN_EXECUTABLE));
        ASSERT_TRUE(platformtest::waitUntil([&] { return program.catches(number); }));
        ASSERT_TRUE(program.sendSignal(number));
        EXPECT_EQ(program.waitForExit(), -1);
        EXPECT_EQ(program.endingSignal(), number);
    }
    ::close(channel[0]);
    ::close(channel[1]);
}

// Pipes in place of the settings and the language table, and the Wine
// registry a link to /dev/zero: each is refused with a line naming it, and the
// program shows its first menu and ends when closed, instead of hanging or
// filling its memory.
TEST_F(VornProgramTest, GoesOnWithPipesAndDevicesInPlaceOfItsFiles)
{
    namespace fs = std::filesystem;
    const std::string data = std::string(ZEL_SOURCE_DIR) + "/data";
    const std::string first = firstMenuOf(data + "/Menus/init.lst");
    ProgramRun program;
    program.linkData(data, {"vornsettings.ini", "Language"});
    fs::create_directories(program.path("work/Language"));
    for (const auto& entry : fs::directory_iterator(data + "/Language"))
        fs::create_symlink(entry.path(), fs::path(program.path("work/Language")) / entry.path().filename());
    fs::create_directories(program.path("wine"));
    const std::pair<const char*, hostile::Kind> planted[] = {
        {"work/vornsettings.ini", hostile::fifo},
        {"work/Language/langcodes.dat", hostile::fifo},
        {"wine/system.reg", hostile::deviceLink},
    };
    for (const auto& [file, kind] : planted)
        ASSERT_TRUE(hostile::plant(kind, program.path(file), 0)) << file;
    program.setEnv("WINEPREFIX", program.path("wine"));

    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    EXPECT_NE(program.waitForLog(first + ": onEntered()"), std::string::npos) << program.log();
    const std::string log = program.log();
    for (const auto& [file, kind] : planted) {
        const std::string name = fs::path(file).filename().string();
        EXPECT_NE(log.find(name + " not read: " + kind.reason), std::string::npos) << name << "\n" << log;
    }
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << program.log();
}

// Everything under a folder, by relative name, with its bytes.
std::map<std::string, std::string> contentsUnder(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        contents[entry.path().lexically_relative(folder).string()] =
            entry.is_regular_file() ? testsupport::readFile(entry.path().string()) : "(folder)";
    return contents;
}

// Started with its standard streams closed, as a launcher may start it: what
// the program and its libraries open never takes their numbers, where the log
// would write into it (the display's connection, a file of the user's). It
// shows its window and ends with 0 when closed.
TEST_F(VornProgramTest, WithItsStandardStreamsClosedItRunsAndEndsWithZeroWhenClosed)
{
    ProgramRun program;
    program.linkData(std::string(ZEL_SOURCE_DIR) + "/data");
    program.closeStandardStreams();
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_FALSE(program.window().empty());
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0);
    for (const auto& [name, bytes] : contentsUnder(program.path("user")))
        EXPECT_EQ(bytes.find("[StatesMachine]"), std::string::npos) << name;
}

// A player who starts Vorn twice: the second copy finds the user folder held,
// says so on its first page and writes nothing there; both end normally.
TEST_F(VornProgramTest, ASecondCopyOnTheSameFolderSaysSoAndWritesNothing)
{
    const std::string data = std::string(ZEL_SOURCE_DIR) + "/data";
    ProgramRun first;
    first.linkData(data);
    ASSERT_TRUE(first.start(VORN_EXECUTABLE));
    ASSERT_NE(first.waitForLog("MenuMain: onEntered()"), std::string::npos) << first.log();
    const std::map<std::string, std::string> before = contentsUnder(first.path("user"));

    ProgramRun second;
    second.linkData(data);
    second.setEnv("APPDATA", first.path("user"));
    ASSERT_TRUE(second.start(VORN_EXECUTABLE));
    EXPECT_NE(second.waitForLog("MenuNotificationRunning: onEntered()"), std::string::npos) << second.log();
    EXPECT_NE(second.log().find("The user folder " + first.path("user") + "/Vorn is held: another copy of the "
                                "program is running with this folder"),
              std::string::npos)
        << second.log();
    ASSERT_TRUE(second.close());
    EXPECT_EQ(second.waitForExit(), 0) << second.log();
    EXPECT_EQ(contentsUnder(first.path("user")), before);

    ASSERT_TRUE(first.close());
    EXPECT_EQ(first.waitForExit(), 0) << first.log();
}

// A start stopped before its first page stood on the screen has told the
// player nothing of the files it kept beside their names: every later start
// names them first, until a page has shown them, whether it reaches the user
// folder through a link to it or by its real path.
TEST_F(VornProgramTest, KeptFilesAreNamedUntilAPageHasShownThem)
{
    const std::string data = std::string(ZEL_SOURCE_DIR) + "/data";
    testsupport::ScratchFolder user;
    testsupport::ScratchFolder links;
    const std::string linked = links / "user";
    std::filesystem::create_directory_symlink(user.path, linked);
    user.write("Vorn/Saves/pendingmission.txt.taken.BBBBBB", "no mission");
    struct Run {
        bool throughLink;
        const char* waitFor;
        // Whether the log names the file as not shown yet; the first run may
        // or may not get that far before the signal ends it.
        bool checked;
        bool named;
    };
    const Run runs[] = {
        {true, "is kept as", false, false},
        {false, "MenuNotificationKept: onEntered()", true, true},
        {true, "MenuMain: onEntered()", true, false},
        {false, "MenuMain: onEntered()", true, false},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(std::string(run.waitFor) + (run.throughLink ? " through a link" : ""));
        ProgramRun program;
        program.linkData(data);
        program.setEnv("APPDATA", run.throughLink ? linked : user.path);
        ASSERT_TRUE(program.start(VORN_EXECUTABLE));
        ASSERT_NE(program.waitForLog(run.waitFor), std::string::npos) << program.log();
        ASSERT_TRUE(program.sendSignal(SIGTERM));
        EXPECT_EQ(program.waitForExit(), 0) << program.log();
        const std::string log = program.log();
        if (run.checked) {
            const std::string folder = run.throughLink ? linked : user.path;
            EXPECT_EQ(log.find("not shown yet: " + folder + "/Vorn/Saves/pendingmission.txt.refused") !=
                          std::string::npos,
                      run.named)
                << log;
        }
    }
    EXPECT_EQ(testsupport::readFile(user.path + "/Vorn/Saves/pendingmission.txt.refused"), "no mission");
}

// A second copy with a user folder of its own whose Saves leads to the
// folder the first copy saves in keeps its settings but saves no career and
// writes no mission: its first page says so, not that nothing is kept.
TEST_F(VornProgramTest, ACopyWhoseSavesLeadToAnotherCopysFolderSaysWhatItKeeps)
{
    const std::string data = std::string(ZEL_SOURCE_DIR) + "/data";
    ProgramRun first;
    first.linkData(data);
    first.write("user/Vorn/Saves/keep.txt", "the first copy's folder");
    ASSERT_TRUE(first.start(VORN_EXECUTABLE));
    ASSERT_NE(first.waitForLog("MenuMain: onEntered()"), std::string::npos) << first.log();
    const std::map<std::string, std::string> before = contentsUnder(first.path("user/Vorn/Saves"));

    ProgramRun second;
    second.linkData(data);
    std::filesystem::create_directories(second.path("user/Vorn"));
    std::filesystem::create_directory_symlink(first.path("user/Vorn/Saves"), second.path("user/Vorn/Saves"));
    ASSERT_TRUE(second.start(VORN_EXECUTABLE));
    EXPECT_NE(second.waitForLog("MenuNotificationShared: onEntered()"), std::string::npos) << second.log();
    EXPECT_NE(second.log().find("The saves' folder " + first.path("user/Vorn/Saves") + " is held: another copy of "
                                "the program is running with this folder"),
              std::string::npos)
        << second.log();
    ASSERT_TRUE(second.close());
    EXPECT_EQ(second.waitForExit(), 0) << second.log();
    EXPECT_EQ(contentsUnder(first.path("user/Vorn/Saves")), before);
    EXPECT_EQ(second.log().find("writes nothing"), std::string::npos) << second.log();

    ASSERT_TRUE(first.close());
    EXPECT_EQ(first.waitForExit(), 0) << first.log();
}

// A widget of the menu the program shows, clicked as a hand clicks it: held
// until a picture shows it pressed (a widget sees the press only in a frame
// that runs while the button is down), then its hit in the log after mark.
void hitIn(ProgramRun& program, const std::string& menu, const std::string& widget, std::size_t& mark)
{
    const programtest::Box box =
        programtest::widgetBox(std::string(ZEL_SOURCE_DIR) + "/data/Menus/" + menu + ".ini", widget);
    ASSERT_TRUE(box.found) << widget << " is not in the script of " << menu;
    ASSERT_TRUE(program.press(box.centreX(), box.centreY()));
    const bool pressed = platformtest::waitUntil(
        [&] { return program.picture().inkPixels(box.x, box.y, box.width, box.height) > box.width * box.height / 2; });
    ASSERT_TRUE(program.release());
    ASSERT_TRUE(pressed) << widget << " on " << menu << " never showed pressed\n" << program.log();
    mark = program.waitForLog(widget + " was hit", mark);
    ASSERT_NE(mark, std::string::npos) << widget << " on " << menu << " was not hit\n" << program.log();
}

void enteredIn(ProgramRun& program, const std::string& menu, std::size_t& mark)
{
    mark = program.waitForLog(menu + ": onEntered()", mark);
    ASSERT_NE(mark, std::string::npos) << "never entered " << menu << "\n" << program.log();
}

std::map<std::string, std::string> settingsIn(const std::string& prefsPath)
{
    std::map<zel::String, zel::String> table;
    zel::Preferences::decode(testsupport::readFile(prefsPath), table);
    std::map<std::string, std::string> settings;
    for (const auto& [key, value] : table)
        settings[key.getText()] = value.getText();
    return settings;
}

// Two windows on one user folder, as a player has them: the Western Front
// turned off in the second, which writes nothing while the first runs; then
// off and on again in the first, which then closes. The second's next switch
// (the Channel) writes its settings, and the first's later choice of the
// Western Front stands.
TEST_F(VornProgramTest, ASwitchTurnedInASecondCopyGivesWayToALaterOneTheFirstKept)
{
    const std::string data = std::string(ZEL_SOURCE_DIR) + "/data";
    ProgramRun first;
    first.linkData(data);
    // A simulator the registry of a Wine prefix leads to, so that the title
    // goes on to its buttons.
    const std::string prefix = first.path("prefix");
    const std::string make = "'" + std::string(ZEL_SOURCE_DIR) + "/tools/make-fake-rof.sh' '" + prefix +
                             "/drive_c/Games/Rise of Flight'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    first.write("prefix/system.reg",
                "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
                "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\"
                "{1101370E-0BBC-4939-8037-2AED92A5C15C}_is1] 1700000000\n"
                "\"DisplayName\"=\"Rise of Flight\"\n"
                "\"InstallLocation\"=\"C:\\\\Games\\\\Rise of Flight\\\\\"\n\n");
    first.setEnv("WINEPREFIX", prefix);
    ASSERT_TRUE(first.start(VORN_EXECUTABLE));
    std::size_t firstMark = 0;
    ASSERT_NO_FATAL_FAILURE(enteredIn(first, "MenuMain", firstMark));
    const std::string prefs = first.path("user") + "/Vorn/prefs.dat";

    // Below the first window, where no other test's window lies.
    ProgramRun second;
    second.linkData(data);
    second.setEnv("APPDATA", first.path("user"));
    second.setEnv("WINEPREFIX", prefix);
    second.setEnv("SDL_VIDEO_WINDOW_POS", "0,768");
    ASSERT_TRUE(second.start(VORN_EXECUTABLE));
    std::size_t secondMark = 0;
    ASSERT_NO_FATAL_FAILURE(enteredIn(second, "MenuNotificationRunning", secondMark));
    ASSERT_NO_FATAL_FAILURE(hitIn(second, "MenuNotificationRunning", "menuBack", secondMark));
    ASSERT_NO_FATAL_FAILURE(enteredIn(second, "MenuMain", secondMark));
    ASSERT_NO_FATAL_FAILURE(hitIn(second, "MenuMain", "menuButton3", secondMark));
    ASSERT_NO_FATAL_FAILURE(enteredIn(second, "MenuConfigurationMaps", secondMark));
    ASSERT_NO_FATAL_FAILURE(hitIn(second, "MenuConfigurationMaps", "menuButton1", secondMark));
    EXPECT_EQ(settingsIn(prefs).count("mapWestern"), 0u);

    ASSERT_NO_FATAL_FAILURE(hitIn(first, "MenuMain", "menuButton3", firstMark));
    ASSERT_NO_FATAL_FAILURE(enteredIn(first, "MenuConfigurationMaps", firstMark));
    ASSERT_NO_FATAL_FAILURE(hitIn(first, "MenuConfigurationMaps", "menuButton1", firstMark));
    // The second window sees the first's choice at its next look.
    secondMark = second.waitForLog("give way to a later choice kept in prefs.dat since", secondMark);
    ASSERT_NE(secondMark, std::string::npos) << second.log();
    ASSERT_NO_FATAL_FAILURE(hitIn(first, "MenuConfigurationMaps", "menuButton1", firstMark));
    ASSERT_TRUE(first.close());
    EXPECT_EQ(first.waitForExit(), 0) << first.log();
    EXPECT_EQ(settingsIn(prefs)["mapWestern"], "1");

    ASSERT_NO_FATAL_FAILURE(hitIn(second, "MenuConfigurationMaps", "menuButton2", secondMark));
    EXPECT_TRUE(platformtest::waitUntil([&] { return settingsIn(prefs).count("mapChannel") != 0; }))
        << second.log();
    const std::map<std::string, std::string> settings = settingsIn(prefs);
    EXPECT_EQ(settings.at("mapWestern"), "1");
    EXPECT_EQ(settings.at("mapChannel"), "0");
    ASSERT_TRUE(second.close());
    EXPECT_EQ(second.waitForExit(), 0) << second.log();
}

// What a start that stops may print: a few lines. A program that ran on
// without its window would pass it within its first second.
constexpr std::size_t boundedOutput = 16384;

// Started where its data is not (a folder without it, one whose name carries a
// terminal control and a line end, a copy without its texts), the program
// says on standard error where it looked, what is missing and how to start
// it, and ends with 1 before SDL starts, a window opens or the user folder is
// made.
TEST_F(VornProgramTest, StartedAwayFromItsDataItSaysWhereItLookedAndEndsWithOne)
{
    const std::string data = std::string(ZEL_SOURCE_DIR) + "/data";
    struct Case {
        const char* folder;
        bool linkData;
        const char* missing;
    };
    const Case cases[] = {
        {"work", false, "Menus/init.lst and Language/en.txt"},
        {"data\x1B[2J\nFORGED", false, "Menus/init.lst and Language/en.txt"},
        {"work", true, "Language/en.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ProgramRun program;
        program.startIn(c.folder);
        if (c.linkData)
            program.linkData(data, {"Language"});
        program.unset("DISPLAY");
        ASSERT_TRUE(program.start(VORN_EXECUTABLE));
        EXPECT_EQ(program.waitForExit(), 1) << program.log();
        const std::string log = program.log();
        EXPECT_NE(log.find("[ProgramData] The program data is not in the working folder " +
                           zel::Log::shown(program.path(c.folder)) + ": " + c.missing +
                           " cannot be read there. Start Vorn from the data folder of its checkout, as "
                           "\"./build.sh run\" does"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find('\x1B'), std::string::npos) << log;
        EXPECT_EQ(log.find("SDL"), std::string::npos) << log;
        EXPECT_LT(log.size(), boundedOutput);
        EXPECT_TRUE(contentsUnder(program.path("user")).empty());
    }
}

// A copy of the program data whose page list or texts cannot serve: in place
// of either, a pipe, a device, a folder or a file past the bound its reader
// keeps; a list that names no page; one naming a page without its script; one
// of bytes that name no page there. Each is said (escaped) with the folder
// looked in, and the program ends with 1 before SDL starts: it passed the
// look for the files and ended 0 after a failed lookup of its first page, or
// ran on showing a page without its script, or logged every page's failed
// lookup at every frame.
TEST_F(VornProgramTest, ProgramDataThatCannotServeIsSaidAndTheProgramEndsWithOne)
{
    namespace fs = std::filesystem;
    const std::string data = std::string(ZEL_SOURCE_DIR) + "/data";
    struct Case {
        std::string name;
        const char* file;
        const hostile::Kind* kind;
        std::string bytes;
        std::vector<std::string> said;
    };
    std::vector<Case> cases = {
        {"no page", "Menus/init.lst", nullptr, "", {"Menus/init.lst names no page"}},
        {"only a comment", "Menus/init.lst", nullptr, "# none\n\n   \n", {"Menus/init.lst names no page"}},
        {"a page without its script", "Menus/init.lst", nullptr, "MenuMain\nMenuNowhere alpha\n",
         {": Menus/MenuNowhere.ini cannot be read there. "}},
        {"bytes", "Menus/init.lst", nullptr, "\xFF\x1B[2J\xE2\x80\xAE\n",
         {": Menus/\\xFF\\x1B[2J\\xE2\\x80\\xAE.ini cannot be read there. "}},
    };
    for (const char* file : {"Menus/init.lst", "Language/en.txt"})
        for (const hostile::Kind& kind : hostile::allKinds())
            cases.push_back({std::string(file) + " " + kind.name, file, &kind, "",
                             {std::string(file) + " is not read: ", kind.reason}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun program;
        const fs::path file(c.file);
        const std::string folder = file.parent_path().string();
        program.linkData(data, {folder});
        fs::create_directories(program.path("work/" + folder));
        for (const auto& entry : fs::directory_iterator(data + "/" + folder))
            if (entry.path().filename() != file.filename())
                fs::create_symlink(entry.path(), program.path("work/" + folder) / entry.path().filename());
        if (c.kind != nullptr)
            ASSERT_TRUE(hostile::plant(*c.kind, program.path(std::string("work/") + c.file), std::size_t{1} << 20));
        else
            program.write(std::string("work/") + c.file, c.bytes);
        ASSERT_TRUE(program.start(VORN_EXECUTABLE));
        EXPECT_EQ(program.waitForExit(), 1) << program.log();
        const std::string log = program.log();
        EXPECT_NE(log.find("[ProgramData] The program data is not in the working folder " + program.path("work") +
                           ": "),
                  std::string::npos)
            << log;
        for (const std::string& text : c.said)
            EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
        EXPECT_EQ(log.find('\x1B'), std::string::npos) << log;
        EXPECT_EQ(log.find("SDL"), std::string::npos) << log;
        EXPECT_LT(log.size(), boundedOutput);
    }
}

// A user folder that cannot be made (a file stands where a folder of its
// path would go) leaves the pages running: the start says so once, and the
// program ends normally when closed.
TEST_F(VornProgramTest, AUserFolderThatCannotBeMadeIsSaidOnceAndThePagesRun)
{
    const std::string data = std::string(ZEL_SOURCE_DIR) + "/data";
    ProgramRun program;
    program.linkData(data);
    program.write("file", "not a folder");
    program.setEnv("APPDATA", program.path("file/inside"));
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NE(program.waitForLog("MenuMain: onEntered()"), std::string::npos) << program.log();
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << program.log();
    const std::string log = program.log();
    const std::string said = "[Vorn] The user folder " + program.path("file/inside") + "/Vorn/ cannot be made (";
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(log.find(said), log.rfind(said)) << log;
    EXPECT_EQ(testsupport::readFile(program.path("file")), "not a folder");
}

// Where no window can open (an X display without OpenGL, a video driver that
// does not exist or has no OpenGL, no display at all) the program says why on
// standard error, with SDL's reason and what to check, and ends with 1 before
// it loads its texts, pages or career data: it never runs on without its
// window.
TEST_F(VornProgramTest, WithoutAWindowItSaysWhyAndEndsWithOne)
{
    const std::string data = std::string(ZEL_SOURCE_DIR) + "/data";
    const platformtest::OwnXvfb withoutOpenGl({"-extension", "GLX"});
    const std::string display = withoutOpenGl.display();
    ASSERT_FALSE(display.empty());
    struct Case {
        const char* name;
        // Empty unsets it.
        std::string display;
        const char* driver;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"a display without GLX", display, nullptr,
         {"GLX", ". Check that the display \"" + display + "\" can be reached and offers OpenGL (GLX)\n"}},
        {"a driver that does not exist", display, "none-such",
         {"SDL did not start: ", "none-such", ", and that SDL_VIDEODRIVER (\"none-such\") names a video driver"}},
        {"a driver without OpenGL", display, "dummy", {"OpenGL", "SDL_VIDEODRIVER (\"dummy\")"}},
        {"no display", "", nullptr,
         {"SDL found no display and would draw into memory that nobody sees. DISPLAY is not set"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun program;
        program.linkData(data);
        if (c.display.empty()) {
            // Nor a Wayland display, which SDL would find without it.
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
                program.unset(name);
        } else {
            program.setEnv("DISPLAY", c.display);
        }
        if (c.driver != nullptr)
            program.setEnv("SDL_VIDEODRIVER", c.driver);
        ASSERT_TRUE(program.start(VORN_EXECUTABLE));
        EXPECT_EQ(program.waitForExit(), 1) << program.log();
        const std::string log = program.log();
        const std::size_t reason = log.find("SDL_SetVideoMode failed\n!! ");
        ASSERT_NE(reason, std::string::npos) << log;
        EXPECT_NE(log.find("[Window] No window could be opened: ", reason), std::string::npos) << log;
        for (const std::string& text : c.said)
            EXPECT_NE(log.find(text, reason), std::string::npos) << text << "\n" << log;
        EXPECT_NE(log.find("[ZelLoop] There is no window to draw in: the program ends\n"), std::string::npos) << log;
        for (const char* loaded : {"[Language]", "registerState", "[ImageHandler]", "Data/Names"})
            EXPECT_EQ(log.find(loaded), std::string::npos) << loaded << "\n" << log;
        EXPECT_TRUE(endsWithTheShutdown(log)) << log;
        EXPECT_LT(log.size(), boundedOutput);
    }
}

// A display that goes away under the running program (its server ended, a
// remote session cut) is said in the log, and the program ends at once with 1,
// leaving its files as every store left them: Xlib's own answer printed its
// words raw and ended the process from inside the call that met it, running
// the libraries' destructors under their threads.
TEST_F(VornProgramTest, ADisplayThatGoesAwayIsSaidAndTheProgramEndsWithOne)
{
    std::optional<platformtest::OwnXvfb> server(std::in_place);
    const std::string display = server->display();
    ASSERT_FALSE(display.empty());
    ProgramRun program;
    program.linkData(std::string(ZEL_SOURCE_DIR) + "/data");
    program.setEnv("DISPLAY", display);
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NE(program.waitForLog("MenuMain: onEntered()"), std::string::npos) << program.log();
    server.reset();
    EXPECT_EQ(program.waitForExit(), 1) << program.log();
    const std::string log = program.log();
    EXPECT_NE(log.find("[Window] The connection to the display " + display + " was lost: the program ends\n"),
              std::string::npos)
        << log;
    EXPECT_LT(log.size(), std::size_t{1} << 20);
}

} // namespace
