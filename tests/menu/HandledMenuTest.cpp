/*
 * Checks the named flags and strings a menu holds, first in memory and then across restarts of the
 * program. The in-memory tests put two menus side by side to tell shared values from those that
 * stay with one menu. The restart tests do each stage in a child process through
 * HandledMenuPrefs::run(), so a value read by a later child can only have come through the
 * preference file in the fixture's folder. A child reports back with a string: CHECK returns the
 * failed condition in it, and the parent expects it to be empty.
 */
#include "menu/HandledMenu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Preferences.h"
#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace {

using platformtest::inChild;
using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::ScratchFolder;

// Leaves the enclosing body with the line and text of the failed condition, so it fits only where
// a std::string is returned. The do/while makes it one statement, which keeps it usable after an
// if without braces.
#define CHECK(condition)                                                                                           \
    do {                                                                                                           \
        if (!(condition))                                                                                          \
            return std::string("line ") + std::to_string(__LINE__) + ": " #condition;                             \
    } while (0)

// Builds the bytes that one entry takes up in the preference file: key, then value, each as a
// four-byte count with the low byte first, the text and a closing zero byte. The count includes
// that zero, so the value "0" becomes 02 00 00 00 30 00 and an empty value 01 00 00 00 00.
std::string record(const std::string& key, const std::string& value)
{
    std::string out;
    for (const std::string& field : {key, value}) {
        const std::uint32_t count = static_cast<std::uint32_t>(field.size()) + 1;
        for (int shift = 0; shift < 32; shift += 8)
            out += static_cast<char>((count >> shift) & 0xFF);
        out += field + std::string(1, '\0');
    }
    return out;
}

TEST(HandledMenuFlags, NamesAreCaseBlindAndLocalOnesStayWithTheirMenu)
{
    zel::HandledMenu main("MenuFlagsA", true);
    zel::HandledMenu other("MenuFlagsB", true);
    main.setLocalFlag("MuSiC", true);
    EXPECT_TRUE(main.getLocalFlag("MUSIC"));
    EXPECT_FALSE(other.getLocalFlag("music"));
    // Local and global flags are kept apart even under one name, so the local music set above must
    // not show here.
    EXPECT_FALSE(main.getGlobalFlag("music"));

    other.setGlobalFlag("Sound", true);
    EXPECT_TRUE(main.getGlobalFlag("sound"));
    EXPECT_FALSE(main.getLocalFlag("sound"));

    main.setGlobalString("service", "Royal Flying Corps");
    EXPECT_EQ(other.getGlobalString("Service"), "Royal Flying Corps");
    EXPECT_EQ(other.getLocalString("Service"), "");
    EXPECT_EQ(main.getGlobalString("never set"), "");
    main.setLocalString("Pilot", "Ball");
    EXPECT_EQ(main.getLocalString("PILOT"), "Ball");
    EXPECT_EQ(other.getLocalString("pilot"), "");
}

TEST(HandledMenuFlags, TheControllerStaysAtOneAddress)
{
    zel::HandledMenu menu("MenuController", true);
    EXPECT_NE(menu.getController(), nullptr);
    EXPECT_EQ(menu.getController(), menu.getController());
}

// The preference store reads "prefs.dat" once per process, so each run of
// the program is a child of its own with the same user data folder.
class HandledMenuPrefs : public testing::Test {
protected:
    // APPDATA has to be set before inChild(), since the child takes its data folder from the
    // environment it starts with. Runs within one test share the folder, which is how a later run
    // sees what an earlier one stored.
    std::string run(const std::function<std::string()>& body)
    {
        ScopedEnv appData("APPDATA", folder.path.c_str());
        return inChild(body);
    }
    std::string prefs() const { return readFile(folder / "Vorn/prefs.dat"); }

    ScratchFolder folder;
};

TEST_F(HandledMenuPrefs, StoredFlagsAndStringsSurviveARestart)
{
    // Asserted rather than expected, because the second run has nothing to restore when this one
    // fails.
    ASSERT_EQ(run([] {
                  zel::HandledMenu main("MenuMain", true);
                  main.setLocalFlag("Music", true);
                  main.storeLocalFlag("MUSIC");
                  main.setGlobalFlag("western", false);
                  main.storeGlobalFlag("Western");
                  main.setGlobalString("Service", "Aviation Militaire");
                  main.storeGlobalString("service");
                  main.setLocalString("Name", "  Jean Navarre ");
                  main.storeLocalString("name");
                  // Set but not stored: gone after the restart.
                  main.setGlobalFlag("unsaved", true);
                  return std::string();
              }),
              "");
    // The records stand in key order, not in the order of the store calls: western was stored
    // second, yet comes first. Flag and string names are in lower case whatever the call used,
    // while the menu's name inside a local key keeps its capitals.
    EXPECT_EQ(prefs(), record("__globalflag__western", "0") +
                           record("__globalstring__service", "Aviation Militaire") +
                           record("__localflag__MenuMain__music", "1") +
                           record("__localstring__MenuMain__name", "  Jean Navarre "));

    EXPECT_EQ(run([] {
                  zel::HandledMenu main("MenuMain", true);
                  zel::HandledMenu other("MenuGameMain", true);
                  // The opposite of the stored value, so the false checked below can only come
                  // from the restore.
                  main.setGlobalFlag("western", true);
                  main.restoreLocalFlag("music");
                  main.restoreGlobalFlag("Western");
                  main.restoreGlobalString("SERVICE");
                  main.restoreLocalString("Name");
                  main.restoreGlobalFlag("unsaved");
                  other.setLocalFlag("music", true);
                  other.restoreLocalFlag("Music");
                  CHECK(main.getLocalFlag("Music"));
                  CHECK(!main.getGlobalFlag("western"));
                  CHECK(other.getGlobalString("service") == "Aviation Militaire");
                  CHECK(main.getLocalString("name") == "  Jean Navarre ");
                  CHECK(!main.getGlobalFlag("unsaved"));
                  // Another menu's key differs, and a restore overwrites.
                  CHECK(!other.getLocalFlag("music"));
                  return std::string();
              }),
              "");
}

struct RestoreCase {
    const char* stored; // null: never stored
    bool flag;
};

TEST_F(HandledMenuPrefs, AFlagRestoresFromTheLeadingNumberOfItsText)
{
    // The text is read as a number and a nonzero one means true: "2" gives true, while "abc" has
    // no leading digits, counts as 0 and gives false.
    const std::vector<RestoreCase> cases = {
        {"1", true}, {"0", false}, {"2", true}, {"abc", false}, {"", false}, {nullptr, false},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "never stored");
        EXPECT_EQ(run([&c] {
                      if (c.stored)
                          zel::Preferences::set("__localflag__MenuMain__music", c.stored);
                      zel::HandledMenu main("MenuMain", true);
                      // Starts from the wrong value, so a restore that did nothing would be
                      // noticed.
                      main.setLocalFlag("music", !c.flag);
                      main.restoreLocalFlag("Music");
                      CHECK(main.getLocalFlag("music") == c.flag);
                      return std::string();
                  }),
                  "");
    }
}

TEST_F(HandledMenuPrefs, StoringWhatWasNeverSetWritesTheDefaults)
{
    EXPECT_EQ(run([] {
                  zel::HandledMenu main("MenuMain", true);
                  main.storeGlobalFlag("Never");
                  main.storeLocalString("Nothing");
                  main.setGlobalString("kept", "x");
                  // No record exists for this name, and the restore then replaces "x" with an
                  // empty string instead of leaving it alone.
                  main.restoreGlobalString("kept");
                  CHECK(main.getGlobalString("kept") == "");
                  return std::string();
              }),
              "");
    // Only the two stored names have records; setting and restoring kept adds none.
    EXPECT_EQ(prefs(), record("__globalflag__never", "0") + record("__localstring__MenuMain__nothing", ""));
}

} // namespace
