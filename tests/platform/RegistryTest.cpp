/*
 * Checks that registry values are read from the text files of a Wine prefix as a Windows program
 * would receive them. The fixture writes a system.reg and a user.reg into a scratch folder; each
 * test points WINEPREFIX or HOME at a folder and then asks Registry for machine or user strings.
 * Whatever is absent, malformed or too long is expected back as an empty string, so a caller sees
 * one kind of failure. The last test leaves the files aside and checks the mapping of Windows
 * paths that InstallLocation relies on.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "AccountHome.h"
#include "HostileFiles.h"
#include "TestSupport.h"
#include "platform/WinePrefix.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::ScratchFolder;
using testsupport::writeFile;

// Spelled with "SOFTWARE" while the file says "Software", so each lookup through it also depends
// on matching without regard to case.
const char* const uninstallKey =
    "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{1101370E-0BBC-4939-8037-2AED92A5C15C}_is1";

// A Wine prefix with registry files as Wine writes them: doubled backslashes
// in key names, escaped strings, typed values, continued hex lines.
class WineRegistry : public testing::Test {
protected:
    // The first key ends its lines with a bare newline and the uninstall key with carriage return
    // and newline, so both endings must parse within one file. WINEPREFIX is left alone here; each
    // test sets it for itself.
    void SetUp() override
    {
        // The two lengths sit on either side of the limit: 1022 characters come back whole, while
        // 1023 give an empty string and not a shortened one.
        const std::string long1022(1022, 'a');
        const std::string long1023(1023, 'b');
        writeFile(prefix / "system.reg",
                  "WINE REGISTRY Version 2\n"
                  ";; All keys relative to \\\\Machine\n"
                  "\n"
                  "#arch=win64\n"
                  "\n"
                  "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion] 1700000000\n"
                  "#time=1da0b1c2d3e4f50\n"
                  "\"CurrentVersion\"=\"6.1\"\n"
                  "\"ProductId\"=\"12345-OEM-1234567-12345\"\n"
                  "\"RegisteredOwner\"=\"Quote \\\"Owner\\\" and back\\\\slash\"\n"
                  "\n"
                  "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\"
                  "{1101370E-0BBC-4939-8037-2AED92A5C15C}_is1] 1700000001\r\n"
                  "#time=1da0b1c2d3e4f51\r\n"
                  "\"InstallLocation\"=\"C:\\\\Program Files (x86)\\\\Rise of Flight\\\\\"\r\n"
                  "\"Umlaut\"=\"Gr\\x00fc\\x00dfe\"\r\n"
                  "\"Expand\"=str(2):\"%ProgramFiles%\\\\x\"\r\n"
                  "\"Multi\"=str(7):\"first\\0second\\0\"\r\n"
                  "\"Number\"=dword:00000041\r\n"
                  "\"Zero\"=dword:00000100\r\n"
                  "\"HexText\"=hex(2):41,00,42,00,\\\r\n"
                  "  43,00,00,00\r\n"
                  "\"Binary\"=hex:01,02,00,03\r\n"
                  "@=\"default value\"\r\n"
                  "\"Long1022\"=\"" + long1022 + "\"\r\n"
                  "\"Long1023\"=\"" + long1023 + "\"\r\n"
                  "\"Escapes\"=\"tab\\there\\nnew\"\r\n"
                  "\r\n"
                  "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Other] 1700000002\n"
                  "\"InstallLocation\"=\"D:\\\\Games\\\\Other\"\n"
                  "\"Broken\"=\"no closing quote\n");
        // Holds a key that system.reg lacks, so a lookup that opens the wrong file shows up.
        writeFile(prefix / "user.reg",
                  "WINE REGISTRY Version 2\n"
                  ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
                  "\n"
                  "[Software\\\\Wine] 1700000000\n"
                  "\"Version\"=\"win10\"\n");
    }

    ScratchFolder prefix;
};

TEST_F(WineRegistry, MachineStringsAsWindowsWouldReturnThem)
{
    ScopedEnv wine("WINEPREFIX", prefix.path.c_str());
    const std::string nt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    // Holds std::string because some expected paths are built from the prefix, whose place is
    // known only at run time.
    struct ValueCase {
        std::string key;
        std::string value;
        std::string expected;
    };
    // Escapes are undone and text comes back as UTF-8: \x00fc becomes C3 BC and \x00df becomes C3
    // 9F. The literal is split before "e" because the compiler would otherwise take that letter
    // into the hex escape. A str(2) value keeps its %ProgramFiles% unexpanded, a str(7) list
    // yields its first string, an empty value name reads the "@" line, and a value without its
    // closing quote counts as absent. A backslash at the end of the key path does no harm.
    const ValueCase cases[] = {
        // Key paths and value names match without regard to case.
        {nt, "productid", "12345-OEM-1234567-12345"},
        {"software\\microsoft\\WINDOWS NT\\currentversion\\", "ProductId", "12345-OEM-1234567-12345"},
        {nt, "RegisteredOwner", "Quote \"Owner\" and back\\slash"},
        // A Windows folder comes back as the folder inside the prefix.
        {uninstallKey, "InstallLocation", prefix.path + "/drive_c/Program Files (x86)/Rise of Flight/"},
        {std::string(uninstallKey).replace(std::string(uninstallKey).find("{"), std::string::npos, "Other"),
         "InstallLocation", prefix.path + "/dosdevices/d:/Games/Other"},
        {uninstallKey, "Umlaut", "Gr\xC3\xBC\xC3\x9F" "e"},
        {uninstallKey, "Expand", "%ProgramFiles%\\x"},
        {uninstallKey, "Multi", "first"},
        {uninstallKey, "Number", "A"},
        {uninstallKey, "Zero", ""},
        {uninstallKey, "HexText", "ABC"},
        {uninstallKey, "Binary", "\x01\x02"},
        {uninstallKey, "", "default value"},
        {uninstallKey, "Long1022", std::string(1022, 'a')},
        {uninstallKey, "Long1023", ""},
        {uninstallKey, "Escapes", "tab\there\nnew"},
        // Not there: a missing value, a value of another key, a key that is
        // only a prefix of one, the key without its Wow6432Node part.
        {uninstallKey, "DisplayName", ""},
        {nt, "InstallLocation", ""},
        {"SOFTWARE\\Microsoft", "ProductId", ""},
        {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{1101370E-0BBC-4939-8037-2AED92A5C15C}_is1",
         "InstallLocation", ""},
        {"Software\\Wine", "Version", ""},
        {std::string(uninstallKey).replace(std::string(uninstallKey).find("{"), std::string::npos, "Other"),
         "Broken", ""},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(zel::Registry::getMachineString(zel::String(c.key), zel::String(c.value)).getText(), c.expected)
            << c.key << " / " << c.value;
    }
}

// User lookups must stay within user.reg: the uninstall key exists in system.reg alone and so
// gives nothing here.
TEST_F(WineRegistry, UserStringsComeFromUserReg)
{
    ScopedEnv wine("WINEPREFIX", prefix.path.c_str());
    EXPECT_EQ(zel::Registry::getUserString(zel::String("Software\\Wine"), zel::String("version")), "win10");
    EXPECT_EQ(zel::Registry::getUserString(zel::String(uninstallKey), zel::String("InstallLocation")), "");
}

TEST(Registry, HostileFilesInPlaceOfARegistryFileAreRefusedPromptly)
{
    ScratchFolder prefix;
    ScopedEnv wine("WINEPREFIX", prefix.path.c_str());
    // The lambda tells the helper what refusal looks like to a caller, an empty string. The cast
    // makes the shift a 64-bit one.
    hostile::expectRefusedPromptly(prefix / "system.reg", std::uint64_t(1) << 30, [] {
        return zel::Registry::getMachineString(zel::String(uninstallKey), zel::String("InstallLocation")) == "";
    });
}

TEST_F(WineRegistry, DefaultPrefixIsDotWineInHome)
{
    ScratchFolder home;
    ::mkdir((home / ".wine").c_str(), 0777);
    // Only user.reg is copied, which is enough: a prefix needs no system.reg for user strings.
    testsupport::writeFile(home / ".wine/user.reg", testsupport::readFile(prefix / "user.reg"));
    // WINEPREFIX has to be out of the way, since the lookup turns to .wine under HOME when no
    // prefix is named.
    ScopedEnv wine("WINEPREFIX", nullptr);
    ScopedEnv homeVariable("HOME", home.path.c_str());
    EXPECT_EQ(zel::Registry::getUserString(zel::String("Software\\Wine"), zel::String("Version")), "win10");
}

TEST(Registry, WithoutAPrefixEveryValueIsEmpty)
{
    // The first lookup names a prefix folder that does not exist. The inner scope ends that
    // setting before the second lookup, which has no prefix named at all.
    ScratchFolder empty;
    {
        ScopedEnv wine("WINEPREFIX", (empty / "nothing").c_str());
        EXPECT_EQ(zel::Registry::getMachineString(zel::String(uninstallKey), zel::String("InstallLocation")), "");
    }
    ScopedEnv wine("WINEPREFIX", nullptr);
    ScopedEnv home("HOME", nullptr);
    // Clearing HOME is not enough by itself, as a home folder can also come from the account.
    platformtest::ScopedAccountHome account("");
    EXPECT_EQ(zel::Registry::getMachineString(zel::String(uninstallKey), zel::String("InstallLocation")), "");
}

TEST(Registry, UnterminatedAndOverlongLinesAreReadSafely)
{
    ScratchFolder prefix;
    // Three faults in one body: a value far over the length limit, a good value right behind it,
    // and a last line that ends after one hex digit with no newline. "After" must still be found,
    // which shows that reading picks up again at the next line.
    std::string body = "[A] 1\n\"Huge\"=\"" + std::string(200000, 'x') + "\"\n\"After\"=\"ok\"\n\"Cut\"=hex:4";
    writeFile(prefix / "system.reg", body);
    ScopedEnv wine("WINEPREFIX", prefix.path.c_str());
    EXPECT_EQ(zel::Registry::getMachineString(zel::String("A"), zel::String("Huge")), "");
    EXPECT_EQ(zel::Registry::getMachineString(zel::String("A"), zel::String("After")), "ok");
    EXPECT_EQ(zel::Registry::getMachineString(zel::String("A"), zel::String("Cut")), "");
}

// The type in "hex(...)" is a 32-bit number; a longer one names no type.
TEST(Registry, ValueTypesBeyondThirtyTwoBitsAreRefused)
{
    ScratchFolder prefix;
    // ffffffff still fits into 32 bits; as an unknown type its bytes 41,42 are taken raw and give
    // "AB". 100000001 needs 33 bits: cut to 32 it would become type 1 and read as "A", so the
    // empty result proves it was refused. Type 1 is text in UTF-16, which is why 41,00,42,00 gives
    // "AB"; read raw it would stop at the first zero with "A".
    writeFile(prefix / "system.reg", "[A] 1\n\"Wide\"=hex(ffffffff):41,42\n\"Wider\"=hex(100000001):41,00\n"
                                     "\"Text\"=hex(00000001):41,00,42,00\n");
    ScopedEnv wine("WINEPREFIX", prefix.path.c_str());
    EXPECT_EQ(zel::Registry::getMachineString(zel::String("A"), zel::String("Wide")), "AB");
    EXPECT_EQ(zel::Registry::getMachineString(zel::String("A"), zel::String("Wider")), "");
    EXPECT_EQ(zel::Registry::getMachineString(zel::String("A"), zel::String("Text")), "AB");
}

TEST(WinePrefix, WindowsFoldersMapIntoThePrefix)
{
    // The slash at the end must not be doubled in the mapped paths.
    ScopedEnv wine("WINEPREFIX", "/games/wine/");
    struct MapCase {
        const char* windows;
        const char* linux;
    };
    // Drive C goes to drive_c and another letter to dosdevices under its lower-case name, with
    // backslashes turned and a closing separator kept. Without a drive letter followed by a
    // separator the text passes through untouched, backslashes included, so "RoF\data" and a bare
    // "C:" come back as given.
    const MapCase cases[] = {
        {"C:\\Program Files\\Rise of Flight", "/games/wine/drive_c/Program Files/Rise of Flight"},
        {"c:/Program Files/", "/games/wine/drive_c/Program Files/"},
        {"E:\\RoF", "/games/wine/dosdevices/e:/RoF"},
        {"/home/pilot/RoF", "/home/pilot/RoF"},
        {"RoF\\data", "RoF\\data"},
        {"C:", "C:"},
    };
    for (const MapCase& c : cases)
        EXPECT_EQ(zel::WinePrefix::toLinuxPath(zel::String(c.windows)), c.linux) << c.windows;
}

} // namespace
