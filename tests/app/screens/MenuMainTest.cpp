#include "screens/MenuMain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <grp.h>
#include <unistd.h>

#include "CareerScreensFixture.h"
#include "platform/FolderHolders.h"
#include "platform/HostileFiles.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "career/SaveGame.h"
#include "platform/Preferences.h"
#include "platform/TestSupport.h"
#include "screens/NoticePage.h"
#include "screens/StartupFiles.h"
#include "support/Files.h"
#include "support/LogCapture.h"

namespace {

using careerscreens::CareerScreensFixture;

class MenuMainTest : public CareerScreensFixture {
protected:
    void SetUp() override
    {
        CareerScreensFixture::SetUp();
        menu = makeMenu("MenuMain", {"menuButton1", "menuButton2", "menuButton3"});
    }

    // The check lines go to standard error unconditionally, not through the log.
    std::string enterCapturing()
    {
        testing::internal::CaptureStderr();
        enter(menu);
        return testing::internal::GetCapturedStderr();
    }

    zel::HandledMenu* menu = nullptr;
};

TEST_F(MenuMainTest, StartupConfigurationDecidesTheNotification)
{
    struct Case {
        const char* content;  // nullptr: no file
        const char* next;
        const char* exists;
        const char* value;
    };
    const Case cases[] = {
        {"mission_text_log = 1\r\n", "", "1", "1"},
        {"MISSION_TEXT_LOG=1\n", "", "1", "1"},
        {"\t  mission_text_log \t= 2\r\n", "", "1", "2"},
        {"mission_text_log = -1", "", "1", "-1"},
        {"mission_text_log =   7abc", "", "1", "7"},
        {"mission_text_log = 0\r\n", "MenuNotificationMissionTextLog", "1", "0"},
        {"mission_text_log =\r\n", "MenuNotificationMissionTextLog", "1", "0"},
        {"mission_text_log = on\r\n", "MenuNotificationMissionTextLog", "1", "0"},
        {"mission_text_log\r\n", "MenuNotificationMissionTextLog", "1", "0"},
        {"mission_text_log = 1\r\nmission_text_log = 0\r\n", "MenuNotificationMissionTextLog", "1", "0"},
        {"mission_text_log = 0\r\nmission_text_log = 1\r\n", "", "1", "1"},
        // A UTF-8 editor's byte-order mark before the first key.
        {"\xEF\xBB\xBFmission_text_log = 1\r\n", "", "1", "1"},
        {"\xEF\xBB\xBFmission_text_log = 0\r\n", "MenuNotificationMissionTextLog", "1", "0"},
        {"\xEF\xBB\xBF", "MenuNotificationMissionTextLog", "0", "0"},
        {"graphics = 1\r\nmission_text_logs = 1\r\n", "MenuNotificationMissionTextLog", "1", "0"},
        // The simulator is there: the file alone is wanting.
        {"", "MenuNotificationMissionTextLog", "0", "0"},
        {"\r\n\r\n", "MenuNotificationMissionTextLog", "0", "0"},
        {nullptr, "MenuNotificationStartupConfig", "0", "0"},
    };
    MenuMain screen(nullptr);
    for (const Case& c : cases) {
        const std::string label = c.content ? c.content : "(no file)";
        std::filesystem::remove(rof + "/data/startup.cfg");
        if (c.content)
            write("RoF/data/startup.cfg", c.content);
        menu->setNextState(zel::String(""));
        const std::string out = enterCapturing();
        EXPECT_EQ(next(menu), c.next) << label;
        EXPECT_NE(out.find("CHECKING FILE: " + rof + "\\data\\startup.cfg\n"), std::string::npos) << out;
        EXPECT_NE(out.find(std::string("FILE EXISTS: ") + c.exists + "\nMISSION_TEXT_LOG: " + c.value + "\n"),
                  std::string::npos)
            << label << "\n" << out;
        menu->onLeave();
    }
}

TEST_F(MenuMainTest, MatchingLinesAreEchoedTrimmed)
{
    write("RoF/data/startup.cfg", "  detail = 3\r\n\tMission_Text_Log = 1 \t\r\n");
    MenuMain screen(nullptr);
    const std::string out = enterCapturing();
    EXPECT_NE(out.find("startup.cfg: Mission_Text_Log = 1\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("startup.cfg: detail"), std::string::npos) << out;
}

// The real file is a few kilobytes: of a huge one only the head is read, so a
// key far behind it is not seen, and the title stays quick.
TEST_F(MenuMainTest, OnlyTheHeadOfAHugeConfigurationIsRead)
{
    const std::string filler(8 * 1024 * 1024, 'x');
    MenuMain screen(nullptr);
    struct Case {
        std::string content;
        const char* next;
    };
    const Case cases[] = {
        {"mission_text_log = 1\r\n" + filler + "\r\n", ""},
        {"graphics = 1\r\n" + filler + "\r\nmission_text_log = 1\r\n", "MenuNotificationMissionTextLog"},
    };
    for (const Case& c : cases) {
        write("RoF/data/startup.cfg", c.content);
        menu->setNextState(zel::String(""));
        const std::string out = enterCapturing();
        EXPECT_EQ(next(menu), c.next) << out.substr(0, 200);
        menu->onLeave();
    }
}

// What is wrong with the start-up configuration is said on the page the title
// sends the player to, with the file, and in the log. A long file is read far
// enough for any real one; one that is missing or empty beside the simulator
// is said as such.
TEST_F(MenuMainTest, AStartupConfigurationThatSaysNothingUsableIsNamedWithWhatIsWrong)
{
    zel::HandledMenu* readPage = makeMenu("MenuNotificationStartupConfig", {"detail", "file"});
    zel::HandledMenu* logPage = makeMenu("MenuNotificationMissionTextLog", {"detail", "file"});
    NoticePage readNotice("MenuNotificationStartupConfig");
    NoticePage logNotice("MenuNotificationMissionTextLog");
    MenuMain screen(nullptr);
    auto wide = [](const std::string& text, bool bigEndian) {
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char c : text)
            out += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
        return out;
    };
    // Sections as the simulator writes them, the key in the last one.
    const std::string section = "[KEY = graphics]\r\n" + std::string(2000, ' ') + "\r\n[END]\r\n";
    std::string longFile;
    while (longFile.size() < 300 * 1024)
        longFile += section;
    const std::string lastSection = "[KEY = game]\r\n\tmission_text_log = 1\r\n[END]\r\n";
    std::string tooLong = longFile;
    while (tooLong.size() < 1200 * 1024)
        tooLong += section;
    const std::string folder = "(a folder in its place)";
    const std::string none = "(no file)";
    struct Case {
        const char* what;
        std::string content;
        const char* next;
        const char* detail;
    };
    const Case cases[] = {
        {"a key behind 300 KB", longFile + lastSection, "", ""},
        {"a key behind the first megabyte", tooLong + lastSection, "MenuNotificationMissionTextLog",
         " bytes, far more than any the simulator writes; Vorn read its first 1 MB and found no line "
         "mission_text_log in them."},
        {"UTF-16", wide("mission_text_log = 1\r\n", false), "MenuNotificationStartupConfig",
         "This file is UTF-16 text, which Vorn cannot read"},
        {"UTF-16 big-endian", wide("mission_text_log = 1\r\n", true), "MenuNotificationStartupConfig",
         "This file is UTF-16 text"},
        {"a folder", folder, "MenuNotificationStartupConfig", "Vorn cannot read this file: it is a folder."},
        {"missing", none, "MenuNotificationStartupConfig", "This file is missing."},
        {"empty", "", "MenuNotificationMissionTextLog", "This file is empty."},
        {"empty lines", "\r\n\r\n", "MenuNotificationMissionTextLog", "This file holds only empty lines."},
        {"switched off", "mission_text_log = 0\r\n", "MenuNotificationMissionTextLog",
         "This file sets mission_text_log to 0 or to no number."},
        {"no key", "graphics = 1\r\n", "MenuNotificationMissionTextLog", "This file has no line mission_text_log."},
    };
    const std::string path = rof + "/data/startup.cfg";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path);
        if (c.content == folder)
            std::filesystem::create_directories(path);
        else if (c.content != none)
            write("RoF/data/startup.cfg", c.content);
        menu->setNextState(zel::String(""));
        testing::internal::CaptureStderr();
        enter(menu);
        const std::string out = testing::internal::GetCapturedStderr();
        menu->onLeave();
        EXPECT_EQ(next(menu), c.next);
        if (*c.next == '\0')
            continue;
        zel::HandledMenu* page = std::string(c.next) == "MenuNotificationStartupConfig" ? readPage : logPage;
        enter(page);
        EXPECT_NE(text(page, "detail").find(c.detail), std::string::npos) << text(page, "detail");
        EXPECT_EQ(text(page, "file"), "File: " + path);
        EXPECT_NE(out.find("[MenuMain] The start-up configuration " + path + ": " + text(page, "detail")),
                  std::string::npos)
            << out.substr(0, 2000);
        page->onLeave();
    }
}

// Before anything else, once, the title says what start-up found of the user
// folder: another copy of Vorn holding it or the folder of its saves, or files
// a stopped run left that start-up kept beside their names. The next entry is the title's own. The
// folder is named with the characters its name stands for where the fonts
// have them, and escapes where not.
TEST_F(MenuMainTest, FirstItSaysOnceWhatStartUpFoundInTheUserFolder)
{
    std::map<zel::String, zel::String> earlier, later;
    earlier[zel::String("volume")] = zel::String("3");
    later[zel::String("volume")] = zel::String("7");
    // "Jürgen", a direction override, a euro sign and a byte that is no UTF-8.
    const std::string letters = "J\xC3\xBCrgen \xE2\x80\xAEtxt \xE2\x82\xAC \xFF";
    const std::string drawnLetters = "J\xFCrgen \\xE2\\x80\\xAEtxt \\u20AC \\xFF";
    struct Case {
        const char* title;
        std::string held;  // what another copy holds, below the user data root
        const char* page;
        std::string data;  // the user data root, in the scratch folder
        std::string detail;
        std::string file;  // where the user folder's name stands
    };
    const Case cases[] = {
        {"another copy", "Vorn", StartupFiles::runningPage, "appdata",
         "This window writes nothing: no save, no settings and no mission.", "Folder: @/appdata/Vorn"},
        {"files kept", "", StartupFiles::keptPage, "appdata",
         "Kept: prefs.dat.kept. Not whole (damaged or cut short), set aside: "
         "Saves/pendingmission.txt.refused.",
         "In the folder: @/appdata/Vorn/"},
        {"another copy, in a folder of other letters", "Vorn", StartupFiles::runningPage, letters,
         "This window writes nothing: no save, no settings and no mission.", "Folder: @/" + drawnLetters + "/Vorn"},
        {"another copy's saves, in a folder of other letters", "Vorn/Saves", StartupFiles::sharedPage, letters,
         "This window keeps its settings, but saves no career and writes no mission while another copy saves in "
         "this folder.",
         "Folder: @/" + drawnLetters + "/Vorn/Saves"},
        {"files kept, in a folder of other letters", "", StartupFiles::keptPage, letters,
         "Kept: prefs.dat.kept. Not whole (damaged or cut short), set aside: "
         "Saves/pendingmission.txt.refused.",
         "In the folder: @/" + drawnLetters + "/Vorn/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        setEnvironment("APPDATA", folder + "/" + c.data);
        const std::string user = folder + "/" + c.data + "/Vorn";
        std::filesystem::remove_all(user);
        write(c.data + "/Vorn/prefs.dat", zel::Preferences::encode(earlier));
        write(c.data + "/Vorn/prefs.dat.new.AAAAAA", zel::Preferences::encode(later));
        write(c.data + "/Vorn/Saves/pendingmission.txt.taken.BBBBBB", "no mission");
        std::unique_ptr<testsupport::FolderHolder> first;
        if (!c.held.empty()) {
            first = std::make_unique<testsupport::FolderHolder>(testsupport::FolderHolder::copy,
                                                                folder + "/" + c.data + "/" + c.held);
            ASSERT_TRUE(first->held);
        }
        zel::HandledMenu* page = makeMenu(c.page, {"detail", "file"});
        NoticePage notice(c.page);
        MenuMain screen(nullptr);
        testing::internal::CaptureStderr();
        StartupFiles::takeUserFolder();
        menu->setNextState(zel::String(""));
        enter(menu);
        menu->onLeave();
        EXPECT_EQ(next(menu), c.page);
        enter(page);
        EXPECT_EQ(text(page, "detail"), c.detail);
        const std::size_t at = c.file.find('@');
        EXPECT_EQ(text(page, "file"), c.file.substr(0, at) + folder + c.file.substr(at + 1));
        page->onLeave();
        menu->setNextState(zel::String(""));
        enter(menu);
        menu->onLeave();
        EXPECT_EQ(next(menu), "");
        StartupFiles::release();
        testing::internal::GetCapturedStderr();
        // The other copy's folder is as it left it; this window recovers its own.
        EXPECT_EQ(std::filesystem::exists(user + "/prefs.dat.new.AAAAAA"), c.held == "Vorn");
        first.reset();
    }
}

// A start stopped before its first page stood on the screen told the player
// nothing: the next start names the same files, until a page has shown them.
TEST_F(MenuMainTest, KeptFilesAreNamedAtEveryStartUntilAPageHasShownThem)
{
    write("appdata/Vorn/Saves/pendingmission.txt.taken.BBBBBB", "no mission");
    zel::HandledMenu* page = makeMenu(StartupFiles::keptPage, {"detail", "file"});
    NoticePage notice(StartupFiles::keptPage);
    MenuMain screen(nullptr);
    testing::internal::CaptureStderr();
    std::vector<std::string> details;
    for (const bool shown : {false, true, false}) {
        StartupFiles::takeUserFolder();
        menu->setNextState(zel::String(""));
        enter(menu);
        menu->onLeave();
        if (next(menu) == StartupFiles::keptPage) {
            page->onEnter();
            page->reset();
            if (shown)
                page->onEntered();
            details.push_back(text(page, "detail"));
            page->onLeave();
        } else {
            details.push_back(next(menu));
        }
        StartupFiles::release();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string named = "Not whole (damaged or cut short), set aside: Saves/pendingmission.txt.refused.";
    EXPECT_EQ(details, (std::vector<std::string>{named, named, ""})) << log;
}

// A file the player may not read: the system's reason (root reads anything).
TEST_F(MenuMainTest, AStartupConfigurationWithoutAccessGivesTheReason)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    zel::HandledMenu* page = makeMenu("MenuNotificationStartupConfig", {"detail", "file"});
    NoticePage notice("MenuNotificationStartupConfig");
    MenuMain screen(nullptr);
    std::filesystem::permissions(rof + "/data/startup.cfg", std::filesystem::perms::none);
    testsupport::capturedLog("MenuMain", 2, [this] { enter(menu); });
    std::filesystem::permissions(rof + "/data/startup.cfg", std::filesystem::perms::owner_all);
    EXPECT_EQ(next(menu), "MenuNotificationStartupConfig");
    enter(page);
    EXPECT_EQ(text(page, "detail"), "Vorn cannot read this file: Permission denied.");
}

// Without a simulator folder the file is looked for in the working folder.
TEST_F(MenuMainTest, NoSimulatorFolderReadsTheWorkingFolder)
{
    useSimulator(false);
    MenuMain screen(nullptr);
    std::string out = enterCapturing();
    EXPECT_NE(out.find("CHECKING FILE: data\\startup.cfg\n"), std::string::npos) << out;
    EXPECT_EQ(next(menu), "MenuNotificationInstallDir");
    menu->onLeave();

    write("data/startup.cfg", "mission_text_log=1\r\n");
    menu->setNextState(zel::String(""));
    out = enterCapturing();
    EXPECT_EQ(next(menu), "");
    menu->onLeave();

    // A setting that names a folder without the simulator: not found, though
    // the folder has no start-up configuration either. The file is looked
    // for inside that folder, not beside it under a name run into its own.
    std::filesystem::remove(rof + "/bin_game/release/ROF.exe");
    std::filesystem::remove(rof + "/data/startup.cfg");
    useSimulator(true);
    menu->setNextState(zel::String(""));
    out = enterCapturing();
    EXPECT_EQ(next(menu), "MenuNotificationInstallDir") << out;
    EXPECT_NE(out.find("CHECKING FILE: " + rof + "\\data\\startup.cfg\n"), std::string::npos) << out;
}

TEST_F(MenuMainTest, ContinueLoadsTheSaveOrSaysWhyNot)
{
    const int squadron = addSquadron(102, "Bailleul");
    db->playerPilot = addPilot(squadron, "Albert Ball", 44);
    setDate(1917, 5, 6);
    ASSERT_TRUE(SaveGame::store(*db, "Saves/savegame_v03.vorn"));
    db->pilots.clear();
    db->squadrons.clear();
    setDate(1915, 12, 1);

    MenuMain screen(nullptr);
    enterCapturing();
    hit(menu, "menuButton2");
    EXPECT_EQ(next(menu), "MenuGameMain");
    ASSERT_EQ(db->pilots.size(), 1u);
    EXPECT_EQ(std::string(db->pilots[0].name), "Albert Ball");
    EXPECT_EQ(db->month, 5);

    // Other buttons leave the named menu and the career alone.
    menu->setNextState(zel::String(""));
    for (const char* other : {"menuButton1", "menuButton3"})
        hit(menu, other);
    EXPECT_EQ(next(menu), "");

    struct Case {
        const char* what;
        const char* bytes;  // nullptr: no file
        const char* next;
    };
    const Case cases[] = {
        {"no save", nullptr, "MenuNoSavedCareer"},
        {"not a save", "this is no save game", "BlackScreen"},
        {"cut short", "VORN\x02\0\0\0\x01", "BlackScreen"},
        {"empty file", "", "BlackScreen"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(saveGamePath());
        if (c.bytes)
            write("appdata/Vorn/Saves/savegame_v03.vorn", c.bytes);
        menu->setNextState(zel::String(""));
        testing::internal::CaptureStderr();
        hit(menu, "menuButton2");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(next(menu), c.next) << c.what;
    }
}

// A FIFO, a device or a folder in place of the start-up file or the save:
// the title answers at once, with the page of a file that cannot be read.
TEST_F(MenuMainTest, HostileFilesLeaveTheTitleAtOnce)
{
    MenuMain screen(nullptr);
    hostile::expectRefusedPromptly(
        rof + "/data/startup.cfg", 0,
        [this] {
            menu->setNextState(zel::String(""));
            enter(menu);
            menu->onLeave();
            return next(menu) == "MenuNotificationStartupConfig";
        },
        {hostile::fifo, hostile::deviceLink, hostile::folder});

    write("RoF/data/startup.cfg", "mission_text_log = 1\r\n");
    enter(menu);
    std::filesystem::create_directories(folder + "/appdata/Vorn/Saves");
    hostile::expectRefusedPromptly(
        saveGamePath(), std::uint64_t(1) << 30,
        [this] {
            menu->setNextState(zel::String(""));
            hit(menu, "menuButton2");
            return next(menu) == "BlackScreen";
        },
        {hostile::fifo, hostile::deviceLink, hostile::overBound});
}

// A folder where the save should be is a save that cannot be read, said with
// its reason and file on the page and in the log; no file at all is no save.
TEST_F(MenuMainTest, AFolderInPlaceOfTheSaveIsASaveThatCannotBeRead)
{
    zel::HandledMenu* page = makeMenu("BlackScreen", {"detail", "file"});
    NoticePage notice("BlackScreen");
    MenuMain screen(nullptr);
    enterCapturing();
    struct Case {
        const char* what;
        void (*prepare)(MenuMainTest&);
        const char* next;
        const char* detail;
    };
    const Case cases[] = {
        {"a folder", [](MenuMainTest& t) { std::filesystem::create_directories(t.saveGamePath()); }, "BlackScreen",
         "In its place there is a folder, not a file."},
        // Anything but a file is said as such, not as a damaged save.
        {"a pipe", [](MenuMainTest& t) { ASSERT_EQ(::mkfifo(t.saveGamePath().c_str(), 0600), 0); }, "BlackScreen",
         "In its place there is a pipe, not a file."},
        {"a damaged file", [](MenuMainTest& t) { t.write("appdata/Vorn/Saves/savegame_v03.vorn", "VORN"); },
         "BlackScreen", "Vorn's log names what is wrong with it."},
        {"nothing", [](MenuMainTest&) {}, "MenuNoSavedCareer", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(saveGamePath());
        c.prepare(*this);
        menu->setNextState(zel::String(""));
        testing::internal::CaptureStderr();
        hit(menu, "menuButton2");
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(next(menu), c.next);
        if (std::string(c.next) != "BlackScreen")
            continue;
        enter(page);
        EXPECT_EQ(text(page, "detail"), c.detail);
        EXPECT_EQ(text(page, "file"), "File: " + saveGamePath());
        if (std::string(c.detail).rfind("In its place", 0) == 0) {
            EXPECT_NE(out.find("[MenuMain] The saved career " + saveGamePath() + " cannot be read: it is a "),
                      std::string::npos)
                << out;
        }
        page->onLeave();
    }
}

// A link at the save's name that leads nowhere a file can be read, a loop
// above all, is something standing there: not "no saved career", and the
// page says it is a link.
TEST_F(MenuMainTest, ALinkInPlaceOfTheSaveIsSaidAsALink)
{
    zel::HandledMenu* page = makeMenu("BlackScreen", {"detail", "file"});
    NoticePage notice("BlackScreen");
    MenuMain screen(nullptr);
    enterCapturing();
    std::filesystem::create_directories(folder + "/appdata/Vorn/Saves");
    struct Case {
        const char* what;
        std::string target;
    };
    const Case cases[] = {
        {"a link to itself", saveGamePath()},
        {"a link to a folder", folder + "/appdata"},
        {"a link to a missing file", folder + "/appdata/moved.vorn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(saveGamePath());
        ASSERT_EQ(::symlink(c.target.c_str(), saveGamePath().c_str()), 0);
        menu->setNextState(zel::String(""));
        testing::internal::CaptureStderr();
        hit(menu, "menuButton2");
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(next(menu), "BlackScreen") << out;
        if (next(menu) != "BlackScreen")
            continue;
        enter(page);
        EXPECT_NE(text(page, "detail").find("link"), std::string::npos) << text(page, "detail");
        EXPECT_NE(out.find("[MenuMain] The saved career " + saveGamePath() + " cannot be read"), std::string::npos)
            << out;
        page->onLeave();
    }
}

// A save file the user may not read, or one too large to be a save, is named
// in the log with why it is not read: never as "no save game".
TEST_F(MenuMainTest, ASaveThatCannotBeOpenedIsLoggedWithItsReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can try as another user";
    MenuMain screen(nullptr);
    enterCapturing();
    std::filesystem::create_directories(folder + "/appdata/Vorn/Saves");
    for (const std::string& up : {folder, folder + "/appdata", folder + "/appdata/Vorn", folder + "/appdata/Vorn/Saves"})
        ASSERT_EQ(::chmod(up.c_str(), 0755), 0) << up;
    struct Case {
        const char* what;
        void (*prepare)(const std::string& save);
        const char* reason;
    };
    const Case cases[] = {
        {"no read access",
         [](const std::string& save) {
             std::ofstream(save) << "VORN";
             ::chmod(save.c_str(), 0);
         },
         "Permission denied"},
        {"far too large", [](const std::string& save) { std::filesystem::resize_file(save, std::uint64_t(1) << 30); },
         "bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(saveGamePath());
        std::ofstream(saveGamePath()).close();
        c.prepare(saveGamePath());
        const std::string said = platformtest::inChild([&]() -> std::string {
            testing::internal::CaptureStderr();
            // The saved set-user stays root, to read the capture back.
            const bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 0) == 0 &&
                                 ::setresuid(65534, 65534, 0) == 0;
            menu->setNextState(zel::String(""));
            if (dropped)
                hit(menu, "menuButton2");
            const std::string state = next(menu);
            if (::setresuid(0, 0, 0) != 0)
                return "cannot become root again";
            const std::string out = testing::internal::GetCapturedStderr();
            return dropped ? state + "\n" + out : "skip";
        });
        if (said == "skip")
            GTEST_SKIP() << "the child cannot become another user";
        EXPECT_EQ(said.substr(0, said.find('\n')), "BlackScreen") << said;
        const std::size_t line = said.find("File Saves/savegame_v03.vorn could not be read: ");
        EXPECT_NE(line, std::string::npos) << said;
        EXPECT_NE(said.find(c.reason, line), std::string::npos) << said;
        EXPECT_EQ(said.find("no save game"), std::string::npos) << said;
    }
}

// A link at the save's name whose file lies in a folder the user may not
// search leads to a file: the page must not say it leads to none.
TEST_F(MenuMainTest, ALinkToASaveBehindAClosedFolderIsNotSaidToLeadToNoFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can try as another user";
    zel::HandledMenu* page = makeMenu("BlackScreen", {"detail", "file"});
    NoticePage notice("BlackScreen");
    MenuMain screen(nullptr);
    enterCapturing();
    std::filesystem::create_directories(folder + "/appdata/Vorn/Saves");
    std::filesystem::create_directories(folder + "/closed");
    for (const std::string& up : {folder, folder + "/appdata", folder + "/appdata/Vorn", folder + "/appdata/Vorn/Saves"})
        ASSERT_EQ(::chmod(up.c_str(), 0755), 0) << up;
    std::ofstream(folder + "/closed/savegame_v03.vorn") << "VORN";
    ASSERT_EQ(::chmod((folder + "/closed").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((folder + "/closed/savegame_v03.vorn").c_str(), saveGamePath().c_str()), 0);
    const std::string said = platformtest::inChild([&]() -> std::string {
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 0) == 0 &&
                             ::setresuid(65534, 65534, 0) == 0;
        if (!dropped)
            return "skip";
        menu->setNextState(zel::String(""));
        hit(menu, "menuButton2");
        const std::string state = next(menu);
        if (state != "BlackScreen")
            return state;
        enter(page);
        return state + "\n" + text(page, "detail");
    });
    if (said == "skip")
        GTEST_SKIP() << "the child cannot become another user";
    EXPECT_EQ(said.substr(0, said.find('\n')), "BlackScreen") << said;
    EXPECT_EQ(said.find("leads to no file"), std::string::npos) << said;
}

// A link reaching a save through more links than the system follows at once
// still leads to a file: the page must not say it leads to none.
TEST_F(MenuMainTest, ALinkReachingASaveThroughTooManyLinksIsNotSaidToLeadToNoFile)
{
    zel::HandledMenu* page = makeMenu("BlackScreen", {"detail", "file"});
    NoticePage notice("BlackScreen");
    MenuMain screen(nullptr);
    enterCapturing();
    std::filesystem::create_directories(folder + "/appdata/Vorn/Saves");
    std::filesystem::create_directories(folder + "/chain");
    std::ofstream(folder + "/chain/savegame_v03.vorn") << "VORN";
    std::string target = folder + "/chain/savegame_v03.vorn";
    for (int i = 0; i < 40; ++i) {
        const std::string link = folder + "/chain/" + std::to_string(i);
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        target = link;
    }
    ASSERT_EQ(::symlink(target.c_str(), saveGamePath().c_str()), 0);
    menu->setNextState(zel::String(""));
    testing::internal::CaptureStderr();
    hit(menu, "menuButton2");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(next(menu), "BlackScreen");
    enter(page);
    EXPECT_EQ(text(page, "detail").find("leads to no file"), std::string::npos) << text(page, "detail");
}

// A mission kept beside the save comes back with the career it was written
// for; one of another career is said on the next briefing.
TEST_F(MenuMainTest, ContinueBringsBackTheMissionKeptForTheCareer)
{
    const int squadron = addSquadron(102, "Bailleul");
    const int otherSquadron = addSquadron(102, "Marieux");
    db->playerPilot = addPilot(squadron, "Albert Ball", 44);
    addPilot(squadron, "Cecil Lewis", 8);
    setDate(1917, 5, 6);
    ASSERT_TRUE(SaveGame::store(*db, "Saves/savegame_v03.vorn"));
    MissionGenerator generator;
    FlightEntry entry;
    entry.pilot = db->playerPilot;
    entry.name = zel::String("Albert Ball");
    entry.country = 102;
    entry.kills = 44;
    entry.squadron = squadron;
    entry.aircraftType = zel::String("se5a");
    generator.flights = {entry};

    struct Case {
        const char* what;
        const char* firstPilot;  // the name of the career's first pilot when the mission was kept
        int day;                 // the career's day in May 1917 when it was kept
        int squadron;            // the player's squadron when it was kept
        bool resumed;
        const char* notice;
        const char* logged;
        // A line a window added behind the mission.
        const char* behind = "";
    };
    const Case cases[] = {
        {"its own career", "Albert Ball", 6, squadron, true, "", ""},
        {"another career", "Mick Mannock", 6, squadron, false, "was for another career", ""},
        // Kept after a day of the war that was never saved.
        {"a later day", "Albert Ball", 20, squadron, false,
         "The mission of 20 May 1917 was written after your last save, of 6 May 1917, and was not kept with it",
         "was written on 20.5.1917, not for the career as saved (on 6.5.1917)"},
        // Kept after an invitation accepted on the day of the save and never
        // saved, or kept before an invitation that was saved (an earlier
        // version let the player move while a mission was kept): the words
        // hold for either.
        {"another squadron", "Albert Ball", 6, otherSquadron, false,
         "The mission of 6 May 1917 kept beside your save was written for the career as it stood otherwise than the "
         "save holds it (your pilot serves in another squadron than the one it was written for): it is not given "
         "back, and its flight is not booked.",
         "was written on 6.5.1917, not for the career as saved (on 6.5.1917, when the player's pilot served in "
         "another squadron)"},
        // A mission written into the simulator after it, while a flight booked
        // waited for a save that never came.
        {"a mission written after it and not kept", "Albert Ball", 6, squadron, true,
         "A mission of 20 May 1917 was written into the simulator but not kept beside the save, so a flight of it "
         "flown with Vorn closed is not booked.",
         "", "unkept 1917 5 20\n"},
        // Flown and booked in another window, whose save holds that log: this
        // career's own flight of it is booked here.
        {"booked into another save", "Albert Ball", 6, squadron, true, "", "", "saved missionReport(1)[0].txt\n"},
        // An earlier version's mark of a booking that no save may hold.
        {"booked by an earlier version", "Albert Ball", 6, squadron, true, "", "",
         "booked missionReport(1)[0].txt\n"},
    };
    for (const Case& c : cases) {
        setField(db->pilots[0].name, c.firstPilot);
        setDate(1917, 5, c.day);
        generator.flights.front().squadron = c.squadron;
        ASSERT_TRUE(generator.storePending(*db)) << c.what;
        const std::string kept = testsupport::readFile(PendingMission::nativePath());
        testsupport::writeFile(PendingMission::nativePath(), kept.substr(0, kept.size() - 4) + c.behind + "end\n");
        setField(db->pilots[0].name, "Albert Ball");
        setDate(1917, 5, 6);
        generator.flights.clear();
        generator.notice = zel::String("");
        MenuMain screen(&generator);
        enterCapturing();
        testing::internal::CaptureStderr();
        hit(menu, "menuButton2");
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(next(menu), "MenuGameMain") << c.what;
        if (*c.logged != '\0') {
            EXPECT_NE(out.find(c.logged), std::string::npos) << out;
            EXPECT_EQ(out.find("is booked in the career already"), std::string::npos) << out;
        }
        EXPECT_EQ(generator.resumed, c.resumed) << c.what;
        EXPECT_EQ(generator.flights.size(), c.resumed ? 1u : 0u) << c.what;
        EXPECT_NE(generator.notice.getText().find(c.notice), std::string::npos) << c.what;
        EXPECT_EQ(generator.notice.isEmpty(), *c.notice == '\0') << c.what;
        generator.flights = {entry};
        menu->onLeave();
        menu->setNextState(zel::String(""));
    }
}

} // namespace
