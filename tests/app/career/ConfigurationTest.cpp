/*
 * Checks how Configuration reads its settings file and how it settles on the simulator's folder,
 * whether from the rof.directory setting, the install location in the Wine registry, a folder
 * above the working folder or Program Files in the prefix. A test writes its inputs to disk, calls
 * load where a setting is involved, and compares the text that get or getRofDirectory returns.
 * Configuration is used through static calls, so settings and a cached folder outlive a single
 * call, and a fresh scenario has to begin with reset.
 */
#include "career/Configuration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "platform/File.h"
#include "platform/HostileFiles.h"
#include "platform/WholeFile.h"
#include "support/ScopedEnv.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"

namespace {

// Each test gets its own folder with a fake Wine prefix (WINEPREFIX points
// there, never at the user's) and runs with that folder as working folder.
class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With an empty path the folders below would become /wine and /work at the root of the
        // file system, so the setup stops here.
        ASSERT_FALSE(folder.empty());
        prefix = folder + "/wine";
        ASSERT_EQ(std::system(("mkdir -p '" + prefix + "/drive_c' '" + folder + "/work'").c_str()), 0);
        winePrefix.emplace("WINEPREFIX", prefix);
        here.emplace(folder + "/work");
        ASSERT_TRUE(here->entered());
        Configuration::reset();
    }

    // GoogleTest calls this even when an assertion ended SetUp early; resetting an optional that
    // was never filled does nothing.
    void TearDown() override
    {
        Configuration::reset();
        here.reset();
        winePrefix.reset();
    }

    // The assertion returns from this helper only, so a test goes on after a failed script. The
    // folder is wrapped in single quotes for the shell, which allows spaces but not a single quote
    // in the path.
    static void makeSimulator(const std::string& where, bool mixedCase = false)
    {
        const std::string command = std::string("'") + ZEL_SOURCE_DIR + "/tools/make-fake-rof.sh' '" + where + "'" +
                                    (mixedCase ? " --mixed-case" : "");
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Binary mode keeps the mix of \r\n and \n exactly as given. The temporary stream is closed at
    // the end of the statement, so the bytes are on disk before load reads them.
    void writeSettings(const std::string& bytes) const
    {
        std::ofstream(folder + "/work/vornsettings.ini", std::ios::binary) << bytes;
    }

    // The location goes into the registry text unchanged, so the caller passes it already escaped:
    // the literal "C:\\\\Games" writes C:\\Games, which stands for C:\Games.
    void writeRegistry(const std::string& installLocation) const
    {
        std::ofstream reg(prefix + "/system.reg", std::ios::binary);
        reg << "WINE REGISTRY Version 2\n"
               ";; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
               "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\"
               "{1101370E-0BBC-4939-8037-2AED92A5C15C}_is1] 1700000000\n"
               "#time=1d9b0c0c0c0c0c0\n"
               "\"DisplayName\"=\"Rise of Flight\"\n"
               "\"InstallLocation\"=\""
            << installLocation << "\"\n\n";
    }

    // Declared first because folder is initialised from it, and so destroyed after the other
    // members.
    testsupport::ScratchFolder scratch;
    std::string folder = scratch.path;
    std::string prefix;
    std::optional<testsupport::ScopedEnv> winePrefix;
    std::optional<testsupport::ScopedWorkingFolder> here;
};

TEST_F(ConfigurationTest, ReadsKeysAndValues)
{
    // A line splits at its first equals sign, so "a = b = c" gives the key a and the value "b =
    // c". Spaces around both parts go but tabs stay, and a # starts a comment only at the
    // beginning of a line, not inside a value.
    writeSettings("# comment = not a setting\r\n"
                  "ROF.Directory = D:\\Sim\r\n"
                  "  # indented comment\n"
                  "motto=D:\\Sim # main\n"
                  "a = b = c\n"
                  "tabbed\t=\tvalue\n"
                  "bare\n"
                  "   \n"
                  "repeated = first\n"
                  "REPEATED = second\n");
    EXPECT_TRUE(Configuration::load("vornsettings.ini"));

    struct Case { const char* key; const char* value; };
    const Case cases[] = {
        {"rof.directory", "D:\\Sim"},
        {"ROF.DIRECTORY", "D:\\Sim"},
        {"motto", "D:\\Sim # main"},
        {"a", "b = c"},
        {"tabbed\t", "\tvalue"},
        {"repeated", "second"},
        {"# comment", "fallback"},
        {"bare", "fallback"},
        {"missing", "fallback"},
        {"", "fallback"},
        {" rof.directory", "fallback"},  // the asked key is not trimmed
    };
    for (const Case& c : cases)
        EXPECT_EQ(Configuration::get(c.key, "fallback").getText(), c.value) << "[" << c.key << "]";
}

// The fallback is empty here, so the check shows that the earlier path is gone, not whether the
// key is still stored.
TEST_F(ConfigurationTest, LaterLinesEmptyASetting)
{
    for (const char* later : {"rof.directory =\n", "rof.directory\n"}) {
        Configuration::reset();
        writeSettings(std::string("rof.directory = /somewhere\n") + later);
        EXPECT_TRUE(Configuration::load("vornsettings.ini"));
        EXPECT_EQ(Configuration::get("rof.directory", "").getText(), "") << later;
    }
}

TEST_F(ConfigurationTest, MissingOrEmptyFilesStoreNothing)
{
    EXPECT_FALSE(Configuration::load("vornsettings.ini"));
    writeSettings("");
    EXPECT_FALSE(Configuration::load("vornsettings.ini"));
    EXPECT_EQ(Configuration::get("rof.directory", "none").getText(), "none");

    writeSettings("kept = 1\n");
    EXPECT_TRUE(Configuration::load("vornsettings.ini"));
    EXPECT_FALSE(Configuration::load("other.ini"));
    EXPECT_EQ(Configuration::get("kept", "").getText(), "1") << "a failed load adds to, never clears, the settings";
}

TEST_F(ConfigurationTest, HostileSettingsFilesAreRefusedPromptly)
{
    // The lambda reports a refusal only if load fails and no folder setting was stored, so a load
    // that fails after storing that key does not pass.
    hostile::expectRefusedPromptly(folder + "/work/vornsettings.ini", zel::WholeFile::textLimit, [] {
        return !Configuration::load("vornsettings.ini") && Configuration::get("rof.directory", "none") == "none";
    });
}

TEST_F(ConfigurationTest, ShippedSettingsFileLeavesTheFolderToTheSearch)
{
    // The load must succeed, which tells a file without a folder value from a file that could not
    // be read.
    EXPECT_TRUE(Configuration::load(std::string(ZEL_SOURCE_DIR) + "/data/vornsettings.ini"));
    EXPECT_EQ(Configuration::get("rof.directory", "").getText(), "");
}

TEST_F(ConfigurationTest, SettingWithALinuxPath)
{
    makeSimulator(folder + "/Rise of Flight");
    writeSettings("rof.directory = " + folder + "/Rise of Flight\n");
    Configuration::load("vornsettings.ini");
    const std::string found = Configuration::getRofDirectory().getText();
    EXPECT_EQ(found, folder + "/Rise of Flight\\");
    // The joined path mixes both separators, as in ".../Rise of Flight\data\startup.cfg", and
    // File::exists has to resolve it.
    EXPECT_TRUE(zel::File::exists(found + "data\\startup.cfg")) << "the callers append Windows paths";
}

// When the simulator is found, the backslash is added without looking at the end of the setting,
// hence "/rof/\".
TEST_F(ConfigurationTest, SettingThatEndsInASeparatorIsJoinedWithAnother)
{
    makeSimulator(folder + "/rof");
    writeSettings("rof.directory = " + folder + "/rof/\n");
    Configuration::load("vornsettings.ini");
    EXPECT_EQ(Configuration::getRofDirectory().getText(), folder + "/rof/\\");
}

TEST_F(ConfigurationTest, SettingWithAWindowsPathInsideThePrefix)
{
    makeSimulator(prefix + "/drive_c/Games/Rise of Flight", true);
    writeSettings("rof.directory = C:\\Games\\Rise of Flight\n");
    Configuration::load("vornsettings.ini");
    // The drive C: becomes drive_c of the prefix and the inner backslashes become slashes; only
    // the appended separator is a backslash.
    EXPECT_EQ(Configuration::getRofDirectory().getText(), prefix + "/drive_c/Games/Rise of Flight\\");
}

// The callers append relative paths such as "data\\startup.cfg": a folder
// without the simulator needs its separator as much as one with it.
TEST_F(ConfigurationTest, SettingWithoutSimulatorIsKeptAndCached)
{
    struct Case { const char* setting; const char* folder; };
    // Without a simulator the separator is added only where none is present: "/later" gains a
    // backslash, while "/later/" and "/later\" stay as they are.
    const Case cases[] = {
        {"/later", "/later\\"},
        {"/later/", "/later/"},
        {"/later\\", "/later\\"},
    };
    for (const Case& c : cases) {
        Configuration::reset();
        writeSettings("rof.directory = " + folder + c.setting + "\n");
        Configuration::load("vornsettings.ini");
        EXPECT_EQ(Configuration::getRofDirectory().getText(), folder + c.folder) << c.setting;
    }
    makeSimulator(folder + "/later");
    EXPECT_EQ(Configuration::getRofDirectory().getText(), folder + "/later\\") << "cached, not searched again";
}

TEST_F(ConfigurationTest, RegistryInstallLocation)
{
    struct Case { const char* value; const char* found; };
    // The trailing backslash of the first value is converted with the rest of the path into a
    // slash, and nothing is added. The second value has none, so a backslash is appended.
    const Case cases[] = {
        {"C:\\\\Games\\\\RoF\\\\", "/drive_c/Games/RoF/"},
        {"C:\\\\Games\\\\RoF", "/drive_c/Games/RoF\\"},
    };
    makeSimulator(prefix + "/drive_c/Games/RoF");
    for (const Case& c : cases) {
        Configuration::reset();
        writeRegistry(c.value);
        EXPECT_EQ(Configuration::getRofDirectory().getText(), prefix + c.found) << c.value;
    }
}

TEST_F(ConfigurationTest, SimulatorInTheWorkingFolderIsNotCached)
{
    makeSimulator(folder + "/work");
    // A simulator in the working folder gives the empty text, the same answer as finding nothing,
    // because relative paths already work from there.
    EXPECT_EQ(Configuration::getRofDirectory().getText(), "");
    ASSERT_EQ(std::system(("rm -rf '" + folder + "/work/bin_game'").c_str()), 0);
    makeSimulator(prefix + "/drive_c/Program Files/Rise of Flight");
    EXPECT_EQ(Configuration::getRofDirectory().getText(), prefix + "/drive_c/Program Files/Rise of Flight/")
        << "the empty result was not cached";
}

TEST_F(ConfigurationTest, RelativeCandidates)
{
    struct Case { const char* workIn; const char* found; };
    // The search climbs one parent at a time, up to three, and returns the relative path rather
    // than an absolute one.
    const Case cases[] = {
        {"/work/sub", "..\\"},
        {"/work/sub/sub", "..\\..\\"},
        {"/work/sub/sub/sub", "..\\..\\..\\"},
    };
    makeSimulator(folder + "/work");
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "/work/sub/sub/sub/sub'").c_str()), 0);
    for (const Case& c : cases) {
        Configuration::reset();
        ASSERT_EQ(chdir((folder + c.workIn).c_str()), 0);
        EXPECT_EQ(Configuration::getRofDirectory().getText(), c.found) << c.workIn;
    }
    Configuration::reset();
    ASSERT_EQ(chdir((folder + "/work/sub/sub/sub/sub").c_str()), 0);
    EXPECT_EQ(Configuration::getRofDirectory().getText(), "") << "four levels up is too far";
}

TEST_F(ConfigurationTest, ProgramFilesOfThePrefix)
{
    makeSimulator(prefix + "/drive_c/Program Files/Rise of Flight");
    EXPECT_EQ(Configuration::getRofDirectory().getText(), prefix + "/drive_c/Program Files/Rise of Flight/");
    makeSimulator(prefix + "/drive_c/Program Files (x86)/Rise of Flight");
    EXPECT_EQ(Configuration::getRofDirectory().getText(), prefix + "/drive_c/Program Files/Rise of Flight/")
        << "cached";
    // Both folders exist by now, so only dropping the cached answer lets the order of the
    // candidates show.
    Configuration::reset();
    EXPECT_EQ(Configuration::getRofDirectory().getText(), prefix + "/drive_c/Program Files (x86)/Rise of Flight/")
        << "the (x86) folder comes first";
}

// An empty result is not remembered, so a simulator installed between two calls is found without a
// reset.
TEST_F(ConfigurationTest, NothingFoundSearchesAgainNextTime)
{
    EXPECT_EQ(Configuration::getRofDirectory().getText(), "");
    EXPECT_EQ(Configuration::getRofDirectory().getText(), "");
    makeSimulator(prefix + "/drive_c/Program Files (x86)/Rise of Flight", true);
    EXPECT_EQ(Configuration::getRofDirectory().getText(), prefix + "/drive_c/Program Files (x86)/Rise of Flight/");
}

} // namespace
