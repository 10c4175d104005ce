/*
 * Checks the locale numbers, folders, identifiers and link opening that the platform layer offers,
 * by arranging the process around it and comparing the answers. Tests set environment variables,
 * enter scratch folders or write small files there, then call the code and look at the returned
 * text or the captured log. Two fixtures hold shared set-up: one keeps a language table below its
 * own working folder, the other puts a recording shell script in the launcher's place. The script
 * runs in another process, so its result is awaited as a file that appears by rename.
 */
#include "platform/System.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AccountHome.h"
#include "HostileFiles.h"
#include "TestSupport.h"
#include "foundation/MD5.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/FolderLock.h"
#include "platform/WholeFile.h"
#include "platform/WindowsLocale.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScopedEnv.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::pathExists;
using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::ScopedWorkingFolder;
using testsupport::ScratchFolder;
using platformtest::waitUntil;
using testsupport::writeFile;

TEST(WindowsLocale, PosixLocalesGiveWindowsLocaleNumbers)
{
    struct LocaleCase {
        const char* posix;
        unsigned number;
    };
    // A number holds the language in its low ten bits and the territory above them: de_DE is 1031
    // = 1 * 1024 + 7, de_AT is 3079 = 3 * 1024 + 7. What follows a dot or an @ does not change it,
    // and the language matches in capitals too. A language the table lacks, such as xx or tlh,
    // gives 1033 like the C locale.
    const LocaleCase cases[] = {
        {"C", 1033},          {"POSIX", 1033},     {"", 1033},           {"C.UTF-8", 1033},
        {"en_US.UTF-8", 1033}, {"en_GB.UTF-8", 2057}, {"de_DE.UTF-8", 1031}, {"de_DE@euro", 1031},
        {"de_AT.ISO-8859-1", 3079}, {"fr_FR", 1036},  {"fr_CA.UTF-8", 3084}, {"es_ES.UTF-8", 3082},
        {"pt_BR", 1046},      {"pt_PT", 2070},     {"ru_RU.KOI8-R", 1049}, {"pl_PL", 1045},
        {"it_IT", 1040},      {"zh_TW.Big5", 1028}, {"ja_JP.eucJP", 1041},
        // A territory the table lacks falls back to the language.
        {"de_BE.UTF-8", 1031}, {"fr_MA", 1036},    {"de", 1031},
        {"DE_de", 1031},      {"xx_YY.UTF-8", 1033}, {"tlh", 1033},
    };
    for (const LocaleCase& c : cases)
        EXPECT_EQ(zel::WindowsLocale::fromPosixName(c.posix), c.number) << c.posix;
}

// Each step sets a variable of higher rank while the lower ones keep their values, so the changed
// number shows which one won: LANG gives 1036, LC_MESSAGES 1031 over it, and LC_ALL 1040 over
// both.
TEST(WindowsLocale, LcAllThenLcMessagesThenLang)
{
    // All three start unset, or the locale of the machine running the test would decide the first
    // answer.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    ScopedEnv lang("LANG", nullptr);
    EXPECT_EQ(zel::WindowsLocale::current(), 1033u);
    ::setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(zel::WindowsLocale::current(), 1036u);
    ::setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
    EXPECT_EQ(zel::WindowsLocale::current(), 1031u);
    ::setenv("LC_ALL", "", 1);
    EXPECT_EQ(zel::WindowsLocale::current(), 1031u) << "empty counts as unset";
    ::setenv("LC_ALL", "it_IT", 1);
    EXPECT_EQ(zel::WindowsLocale::current(), 1040u);
}

// "Language/langcodes.dat" in a working folder of its own, user locale German (1031).
class LanguageTable : public testing::Test {
protected:
    // The folder is built before this list runs, as it is declared first, so its path is ready for
    // the working folder. The table itself is left out; the test for a missing one relies on that.
    LanguageTable() : all("LC_ALL", "de_DE.UTF-8"), inside(folder.path)
    {
        ::mkdir((folder / "Language").c_str(), 0777);
    }

    // Replaces the table and asks again. Several tables can be tried in one process because the
    // answer follows the file as it is now, not the one first read.
    std::string languageFor(const std::string& table)
    {
        writeFile(folder / "Language/langcodes.dat", table);
        return zel::System::getLanguage().getText();
    }

    // The order of these members counts: the working folder is entered inside the scratch folder,
    // so it must be built after it and left before it goes.
    ScratchFolder folder;
    ScopedEnv all;
    ScopedWorkingFolder inside;
};

TEST_F(LanguageTable, CodeOfTheFirstLineListingTheLocaleNumber)
{
    struct TableCase {
        const char* title;
        std::string table;
        std::string expected;
    };
    // The first token of a line is the code, the rest are locale numbers. For 1031 the first table
    // passes over "en 1033 2057" and stops at "de 1031 2055 3079", giving "de". An expected "1031"
    // means that no line matched and the locale number itself came back as text. Tokens are
    // compared as text, so "01031" is no match.
    const TableCase cases[] = {
        {"LF", "en 1033 2057\nde 1031 2055 3079\n", "de"},
        {"CR LF", "en 1033 2057\r\nde 1031 2055 3079\r\n", "de"},
        {"CR", "en 1033 2057\rde 1031 2055 3079\r", "de"},
        {"blanks trimmed, case kept", "  De_x   1031  \n", "De_x"},
        {"tabs separate tokens", "de\t1031\n", "de"},
        {"quotes group and are dropped", "\"de 1\" 1031\n", "de 1"},
        {"the first of two lines wins", "first 1031\nsecond 1031\n", "first"},
        {"empty lines skipped", "\n\n\r\nde 1031\n", "de"},
        {"last line without a break never matches", "en 1033\nde 1031", "1031"},
        {"a code alone matches nothing", "1031\nde\n", "1031"},
        {"no numeric comparison", "de 01031\n", "1031"},
        {"code itself is not a locale number", "1031 2055\n", "1031"},
        {"no match", "en 1033\n", "1031"},
        {"empty table", "", "1031"},
    };
    for (const TableCase& c : cases)
        EXPECT_EQ(languageFor(c.table), c.expected) << c.title;
}

TEST_F(LanguageTable, HostileTablesAreRefusedPromptly)
{
    // The condition tells the helper what a refusal looks like here: the same locale number that
    // comes back when no line matches.
    hostile::expectRefusedPromptly(folder / "Language/langcodes.dat", zel::WholeFile::textLimit,
                                   [] { return zel::System::getLanguage() == "1031"; });
}

TEST_F(LanguageTable, MissingTableGivesTheLocaleNumberQuietly)
{
    // Having no table is an ordinary state, so the fallback must leave stderr empty as well as
    // give the right answer.
    testing::internal::CaptureStderr();
    EXPECT_EQ(zel::System::getLanguage(), "1031");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SystemFacts, UserDataFolderFollowsAppDataThenXdgThenHome)
{
    // Declared before the variables because HOME points into it.
    ScratchFolder folder;
    ScopedEnv appData("APPDATA", nullptr);
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", folder.path.c_str());
    EXPECT_EQ(zel::System::getDataFolder(), folder.path + "/.local/share/Vorn/");
    EXPECT_TRUE(pathExists(folder / ".local/share")) << "missing parents are created";
    EXPECT_FALSE(pathExists(folder / ".local/share/Vorn")) << "the folder itself is the caller's";

    ::setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
    // XDG_DATA_HOME names the data root itself, so no ".local/share" is put in between. A relative
    // value is passed over and HOME decides again.
    EXPECT_EQ(zel::System::getDataFolder(), folder.path + "/xdg/Vorn/");
    ::setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(zel::System::getDataFolder(), folder.path + "/.local/share/Vorn/");

    ::setenv("APPDATA", (folder / "appdata/").c_str(), 1);
    // XDG_DATA_HOME and HOME are still set here, so this shows APPDATA going first. Its value
    // already ends in a slash, which must not be doubled when "Vorn/" is added.
    EXPECT_EQ(zel::System::getUserDataRoot(), folder.path + "/appdata/");
    EXPECT_EQ(zel::System::getDataFolder(), folder.path + "/appdata/Vorn/");
}

// Without HOME the account's home from the user database takes its place;
// with no home at all the files go to the working folder, and where they go
// is said at the level a player's log shows, once.
TEST(SystemFacts, WithoutHomeTheAccountsHomeElseTheWorkingFolderWhichIsSaid)
{
    ScratchFolder folder;
    ScopedEnv appData("APPDATA", nullptr);
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    {
        // The replaced account home lasts for this block, so that the empty one below starts after
        // it has ended.
        platformtest::ScopedAccountHome account(folder / "account");
        EXPECT_EQ(zel::System::getDataFolder(), folder.path + "/account/.local/share/Vorn/");
        EXPECT_TRUE(pathExists(folder / "account/.local/share"));
    }
    // An empty path stands for an account that has no home.
    platformtest::ScopedAccountHome none("");
    ScopedWorkingFolder inside(folder.path);
    ASSERT_TRUE(inside.entered());
    char real[4096];
    // The log names the resolved path, which can differ from the scratch path where a symbolic
    // link is involved. The buffer has room for PATH_MAX, 4096 on Linux, as realpath requires.
    ASSERT_NE(::realpath(".", real), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(zel::System::getDataFolder(), "./Vorn/");
    const std::vector<std::string> said = testsupport::logLines(testing::internal::GetCapturedStderr());
    // An assertion that stops the test, since the next lines read the first element.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].substr(0, 3), " w ") << said[0];
    // The full stop and blank after the name make sure that the path ends at "Vorn" and goes no
    // deeper.
    EXPECT_NE(said[0].find(std::string(real) + "/Vorn. "), std::string::npos) << said[0];
    testing::internal::CaptureStderr();
    EXPECT_EQ(zel::System::getDataFolder(), "./Vorn/");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "said once";
}

// Whatever puts the files below the working folder (APPDATA set to a path
// that is not absolute, a Windows one among them; no home at all) is said
// at the level a player's log shows, naming where they go; nothing lands
// there unsaid.
TEST(SystemFacts, FilesBelowTheWorkingFolderAreSaidWhereTheyGo)
{
    struct Case {
        const char* title;
        const char* appData; // null: unset
        const char* home;    // null: unset; the account has no home
        const char* folder;
        const char* place; // below the working folder
    };
    // "C:\Users..." does not begin with a slash, so here it is a relative path: it is returned
    // with its backslashes, but the log names the place with slashes. A relative HOME or a bare
    // tilde is not used at all, and the result is "./Vorn/" as with no home.
    const Case cases[] = {
        {"APPDATA relative", "appdata", "/home/set", "appdata/Vorn/", "/appdata/Vorn. "},
        {"APPDATA a Windows path", "C:\\Users\\pilot\\AppData", "/home/set", "C:\\Users\\pilot\\AppData/Vorn/",
         "/C:/Users/pilot/AppData/Vorn. "},
        {"HOME relative", nullptr, "relative", "./Vorn/", "/Vorn. "},
        {"HOME an unexpanded tilde", nullptr, "~", "./Vorn/", "/Vorn. "},
    };
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    platformtest::ScopedAccountHome none("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A new folder for each case gives each a new place to be said. The last two cases both
        // return "./Vorn/" and still expect a line each, so remembering the returned text alone
        // would not be enough to decide what was said before.
        ScratchFolder folder;
        ScopedEnv appData("APPDATA", c.appData);
        ScopedEnv home("HOME", c.home);
        ScopedWorkingFolder inside(folder.path);
        ASSERT_TRUE(inside.entered());
        char real[4096];
        ASSERT_NE(::realpath(".", real), nullptr);
        testing::internal::CaptureStderr();
        EXPECT_EQ(zel::System::getDataFolder(), c.folder);
        const std::vector<std::string> said = testsupport::logLines(testing::internal::GetCapturedStderr());
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].substr(0, 3), " w ") << said[0];
        EXPECT_NE(said[0].find(std::string(real) + c.place), std::string::npos) << said[0];
    }
}

TEST(SystemFacts, FixedPlatformAnswers)
{
    // These answers are the same on whatever system the tests run. The device name below depends
    // on the machine, so it is just required not to be empty.
    EXPECT_EQ(zel::System::getPlatformName(), "windows");
    EXPECT_EQ(zel::System::getDeviceType(), "pc");
    EXPECT_EQ(zel::System::getDeviceModel(), "unknown");
    EXPECT_EQ(zel::System::getCountry(), "");
    EXPECT_EQ(zel::System::getAppVersion(), "");
    EXPECT_FALSE(zel::System::shouldSkipFrame());
    EXPECT_FALSE(zel::System::getDeviceName().isEmpty());
}

TEST(SystemFacts, DeviceIdentifierHashesTheProductId)
{
    ScratchFolder prefix;
    // The prefix is where system.reg is looked for. Backslashes are doubled inside that file and
    // once more for the C++ literal, hence four in a row below.
    ScopedEnv wine("WINEPREFIX", prefix.path.c_str());
    // Found only at the second location, as on most Windows installs.
    writeFile(prefix / "system.reg",
              "WINE REGISTRY Version 2\n\n"
              "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1\n\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n\n"
              "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion] 1\n\"ProductId\"=\"00371-OEM-8992671-00524\"\n");
    EXPECT_EQ(zel::System::getMachineId(), "00371-OEM-8992671-00524");
    EXPECT_EQ(zel::makeDeviceId(), zel::String("win-") + zel::md5Hex(zel::String("00371-OEM-8992671-00524")));
    EXPECT_EQ(zel::System::getMachineIdHash(), zel::md5Hex(zel::String("00371-OEM-8992671-00524")));
    // Four characters of "win-" and 32 hex digits of the MD5 sum make 36.
    EXPECT_EQ(zel::makeDeviceId().length(), 36);
}

TEST(SystemFacts, WithoutWineTheMachineIdFileStandsIn)
{
    // A prefix without system.reg, so no product id can be found and the file in /etc has to
    // answer.
    ScratchFolder empty;
    ScopedEnv wine("WINEPREFIX", empty.path.c_str());
    std::string expected = readFile("/etc/machine-id");
    // Keeps the first line without its end. If there is no line break, find gives npos and the
    // whole text stays.
    expected = expected.substr(0, expected.find('\n'));
    EXPECT_EQ(zel::System::getMachineId().getText(), expected);
    EXPECT_EQ(zel::makeDeviceId(), zel::String("win-") + zel::md5Hex(zel::String(expected)));
}

// A launcher that records its arguments, one per line, in place of xdg-open.
class UrlLauncher : public testing::Test {
protected:
    // The script writes to args.tmp and then renames it, so once "args" exists it is complete. It
    // prints "$0" before the arguments, which is why expected texts begin with the launcher's
    // path. The list of states is static and outlives a test, so it is emptied here.
    UrlLauncher() : launcherVariable("ZEL_URL_LAUNCHER", (folder / "launcher").c_str())
    {
        writeFile(folder / "launcher",
                  "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + folder.path +
                      "/args.tmp\"\nmv \"" + folder.path + "/args.tmp\" \"" + folder.path + "/args\"\n");
        ::chmod((folder / "launcher").c_str(), 0755);
        zel::System::setStateSwitch(&UrlLauncher::recordState);
        switchedTo().clear();
    }
    ~UrlLauncher() override { zel::System::setStateSwitch(nullptr); }

    // The hook is a plain function pointer with no room for an object, so the names are kept in a
    // static list that the static function can reach.
    static std::vector<std::string>& switchedTo()
    {
        static std::vector<std::string> names;
        return names;
    }
    static void recordState(const zel::String& name) { switchedTo().push_back(name.getText()); }

    // The launcher's arguments, or "" when it did not run within the time limit.
    std::string launchedWith()
    {
        if (!waitUntil([this] { return pathExists(folder / "args"); }))
            return "";
        // The file is removed once read; otherwise a second launch in the same test would find the
        // first one's arguments and not wait for its own.
        const std::string args = readFile(folder / "args");
        ::unlink((folder / "args").c_str());
        return args;
    }

    ScratchFolder folder;
    ScopedEnv launcherVariable;
};

TEST_F(UrlLauncher, AddressIsTheOneArgumentWithoutAShell)
{
    // The blank, "&", "$(...)", ";", backquotes and quotes would all mean something to a shell.
    // Arriving on one line unchanged shows that none was involved, and a "pwned" file would show
    // that the command in it had run.
    const std::string address = "https://example.org/a b?x=1&y=$(touch " + folder.path + "/pwned);`id`'\"";
    zel::System::openURL(zel::String(address), true);
    EXPECT_EQ(launchedWith(), folder.path + "/launcher\n" + address + "\n");
    EXPECT_FALSE(pathExists(folder / "pwned"));
    EXPECT_TRUE(switchedTo().empty());
}

TEST_F(UrlLauncher, StateNameAfterThreeStarsIsSwitchedToFirst)
{
    zel::System::openURL(zel::String("http://rof.example/news***MenuMain"), true);
    EXPECT_EQ(launchedWith(), folder.path + "/launcher\nhttp://rof.example/news\n");
    EXPECT_EQ(switchedTo(), std::vector<std::string>{"MenuMain"});

    // Everything after the first "***" names the state, the second one included.
    zel::System::openURL(zel::String("http://a.example***B***C"), false);
    EXPECT_EQ(launchedWith(), folder.path + "/launcher\nhttp://a.example\n");
    // The list still holds "MenuMain" from the first link, so the last entry is the one to look
    // at.
    EXPECT_EQ(switchedTo().back(), "B***C");
}

TEST_F(UrlLauncher, OnlyWebAddressesAreOpened)
{
    const std::string refused[] = {
        "***MenuMain", "file:///etc/passwd", "-h", "javascript:alert(1)", "ftp://example.org",
        "http://example.org/\nrm -rf", std::string("http://example.org/\0x", 21), "http://a\x7f", "",
    };
    for (const std::string& link : refused) {
        SCOPED_TRACE(link);
        testing::internal::CaptureStderr();
        zel::System::openURL(zel::String(link), true);
        // Refused before any launcher starts, so nothing is left to wait for.
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Not opened, not a web address"), std::string::npos);
    }
    // The state switch still happens for a link whose address part is refused.
    EXPECT_EQ(switchedTo(), std::vector<std::string>{"MenuMain"});

    // The scheme is recognised in capitals, yet the address reaches the launcher as it was
    // written.
    zel::System::openURL(zel::String("HTTPS://Example.org"), true);
    EXPECT_EQ(launchedWith(), folder.path + "/launcher\nHTTPS://Example.org\n");
}

// The program ignores SIGPIPE, and an ignored signal stays ignored across
// exec: the launcher, and the browser after it, must get the default back.
TEST_F(UrlLauncher, TheLauncherDoesNotInheritTheIgnoredSigpipe)
{
    // Replaces the fixture's script; the execute permission was set by the constructor. "$$" is
    // the shell's own process number, so the line printed is the mask of ignored signals that the
    // launcher itself started with.
    writeFile(folder / "launcher", "#!/bin/sh\nsed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > \"" + folder.path +
                                       "/args.tmp\"\nmv \"" + folder.path + "/args.tmp\" \"" + folder.path + "/args\"\n");
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction saved = {};
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &saved), 0);
    zel::System::openURL(zel::String("http://example.org"), true);
    // Put back before the checks, as a failing assertion leaves the test at once and would leave
    // the signal ignored for the tests after it.
    sigaction(SIGPIPE, &saved, nullptr);
    const std::string ignored = launchedWith();
    ASSERT_FALSE(ignored.empty());
    const unsigned long long mask = std::stoull(ignored, nullptr, 16);
    // Signal n is bit n - 1 of the hexadecimal mask: SIGPIPE is 13 on Linux, so bit 12, 0x1000,
    // must be clear.
    EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << ignored;
}

// The launcher, and the browser it starts and that may outlive the program,
// inherit nothing but the standard streams: not a folder's descriptor, which
// would keep its lock after the program ended, not a file being written, not
// a descriptor opened without close-on-exec (a socket, a file opened for
// writing).
TEST_F(UrlLauncher, TheLauncherInheritsOnlyTheStandardStreams)
{
    // The long listing shows what each descriptor points to, a path or "socket:" with a number.
    // The shell may hold its own script open, so the test looks for particular names and does not
    // count entries.
    writeFile(folder / "launcher", "#!/bin/sh\nls -l /proc/$$/fd > \"" + folder.path + "/args.tmp\"\nmv \"" +
                                       folder.path + "/args.tmp\" \"" + folder.path + "/args\"\n");
    const std::string held = folder / "held";
    ASSERT_EQ(::mkdir(held.c_str(), 0777), 0);
    ASSERT_EQ(zel::FolderLock::take(held).state, zel::FolderLock::State::held);
    // Its temporary file lies in the held folder, so the search for that folder's path below finds
    // this descriptor as well as the lock's.
    zel::AtomicFile writing{zel::String(held + "/prefs.dat")};
    zel::File written(zel::String(folder / "written.txt"), 1);
    // Made without SOCK_CLOEXEC, so exec alone would pass it on; it has to be closed on the way to
    // the launcher.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    zel::System::openURL(zel::String("http://example.org"), true);
    const std::string inherited = launchedWith();
    ::close(socket);
    // The lock is let go before the assertions, so that a failure does not keep it for later tests
    // in this process.
    zel::FolderLock::releaseAll();
    ASSERT_FALSE(inherited.empty());
    for (const std::string& opened : {held, std::string("socket:"), folder / "written.txt"})
        EXPECT_EQ(inherited.find(opened), std::string::npos) << opened << " in\n" << inherited;
}

TEST_F(UrlLauncher, AMissingLauncherIsReportedNotFatal)
{
    // Covers the fixture's value for this test; being a local, it is undone before the fixture's
    // own variable.
    ScopedEnv missing("ZEL_URL_LAUNCHER", (folder / "no-such-launcher").c_str());
    testing::internal::CaptureStderr();
    zel::System::openURL(zel::String("http://example.org"), true);
    // The log is taken directly after the call with no waiting, so openURL must have learned of
    // the failed start and reported it before it returns.
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Cannot start"), std::string::npos) << log;
}

} // namespace
