/*
 * Drives the page that turns two maps on and off, through clicks on a real menu, and checks the
 * button texts together with what the settings file then holds. Each test makes the menu first,
 * then the screen, which is handed no menu of its own; it enters the page, clicks and collects one
 * row of text per step. The rows are compared at the end, inside the process the test body runs
 * in, so that stored switches of one test do not reach another.
 */
#include "screens/MenuConfigurationMaps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/screens/InviteSettingsAcesFixture.h"
#include "platform/FolderHolders.h"
#include "platform/FolderLock.h"
#include "platform/Preferences.h"

namespace {

using screenstest::differences;
using screenstest::ScreenMenuTest;
using screenstest::storedPreferences;

class MenuConfigurationMapsTest : public ScreenMenuTest {
protected:
    // The two button texts and the two keys as "prefs.dat" holds them ("-" absent).
    std::string seen(zel::HandledMenu* menu)
    {
        // The stored settings are fetched again at every call, so a row shows what the last click
        // really wrote and not what the page believes.
        const auto stored = storedPreferences();
        auto value = [&stored](const char* key) {
            const auto found = stored.find(key);
            return found == stored.end() ? std::string("-") : found->second.getText();
        };
        return text(menu, "menuButton1") + " | " + text(menu, "menuButton2") + " | mapWestern=" +
               value("mapWestern") + " mapChannel=" + value("mapChannel");
    }
};

// A switch that was never stored counts as on, and entering the page stores nothing: the first row
// has "-" for both keys. The first click on a button therefore writes 0, the next one 1.
TEST_F(MenuConfigurationMapsTest, NothingStoredShowsBothOnAndEachClickFlipsOnlyItsOwnSwitch)
{
    EXPECT_IN_FRESH_PROCESS([&] {
        zel::HandledMenu* menu =
            makeMenu("MenuConfigurationMaps", {"menuButton1 FromScript", "menuButton2", "menuBack", "MenuButton1",
                                               "menuButton3"});
        MenuConfigurationMaps screen;
        std::vector<std::string> got;
        enter(menu);
        got.push_back(seen(menu));
        click(menu, "menuButton1");
        got.push_back(seen(menu));
        click(menu, "menuButton2");
        got.push_back(seen(menu));
        click(menu, "menuButton1");
        got.push_back(seen(menu));
        // Other widgets flip nothing, yet both texts are written again.
        menu->getWidget("menuButton2")->setText("scribbled");
        // These names miss a button by meaning, by letter case and by number. The scribbled text
        // is gone after the first of them, which proves the rewrite; the other two prove that
        // nothing flips.
        for (const char* other : {"menuBack", "MenuButton1", "menuButton3"}) {
            click(menu, other);
            got.push_back(seen(menu));
        }
        return differences(got, {
                                    "Western Front: On | The Channel: On | mapWestern=- mapChannel=-",
                                    "Western Front: Off | The Channel: On | mapWestern=0 mapChannel=-",
                                    "Western Front: Off | The Channel: Off | mapWestern=0 mapChannel=0",
                                    "Western Front: On | The Channel: Off | mapWestern=1 mapChannel=0",
                                    "Western Front: On | The Channel: Off | mapWestern=1 mapChannel=0",
                                    "Western Front: On | The Channel: Off | mapWestern=1 mapChannel=0",
                                    "Western Front: On | The Channel: Off | mapWestern=1 mapChannel=0",
                                });
    });
}

TEST_F(MenuConfigurationMapsTest, StoredValuesReadAsIntegersAndAClickStoresOneMinusThem)
{
    EXPECT_IN_FRESH_PROCESS([&] {
        // The reading saturates; one minus the lowest int does not fit an int.
        const SwitchCase cases[] = {
            {"yes", "Off", "1", "On"},
            {"", "Off", "1", "On"},
            {"2", "On", "-1", "On"},
            {"-1", "On", "2", "On"},
            {" 0x", "Off", "1", "On"},
            {"-99999999999", "On", "2147483649", "On"},
            {"99999999999", "On", "-2147483646", "On"},
        };
        zel::HandledMenu* menu = makeMenu("MenuConfigurationMaps", {"menuButton1", "menuButton2"});
        MenuConfigurationMaps screen;
        return clickSwitch(menu, "mapChannel", "menuButton2", "The Channel: ", cases);
    });
}

TEST_F(MenuConfigurationMapsTest, AMenuWithoutTheChannelButtonLeavesThatSwitchAlone)
{
    EXPECT_IN_FRESH_PROCESS([&] {
        // The stored 0 makes an unwanted flip visible: touching the switch would leave 1 in the
        // file.
        zel::Preferences::set("mapChannel", "0");
        zel::HandledMenu* menu = makeMenu("MenuConfigurationMaps", {"menuButton1"});
        MenuConfigurationMaps screen;
        std::vector<std::string> got;
        enter(menu);
        got.push_back(seen(menu));
        click(menu, "menuButton1");
        got.push_back(seen(menu));
        return differences(got, {
                                    "Western Front: On | <no widget> | mapWestern=- mapChannel=0",
                                    "Western Front: Off | <no widget> | mapWestern=0 mapChannel=0",
                                });
    });
}

// A switch the settings file cannot take (a copy that writes nothing, a full
// disk) holds in this window and is not kept now, and the page says so; one
// that is kept says nothing.
TEST_F(MenuConfigurationMapsTest, AChangeThatIsNotKeptIsSaid)
{
    EXPECT_IN_FRESH_PROCESS([&] {
        zel::HandledMenu* menu = makeMenu("MenuConfigurationMaps", {"menuButton1", "menuButton2", "note"});
        MenuConfigurationMaps screen;
        std::vector<std::string> got;
        // The note tells about the write to the file, so saving must not be suspended here. The
        // first click is kept and leaves the note empty.
        zel::Preferences::setSaveSuspended(false);
        enter(menu);
        click(menu, "menuButton1");
        got.push_back(text(menu, "menuButton1") + " | " + text(menu, "note"));
        const std::string others = folder / "others";
        ::mkdir(others.c_str(), 0755);
        // The holder plays the other running copy and has to outlive the second click, so it is a
        // local of the whole body. Its folder must exist before it starts.
        const testsupport::FolderHolder running(testsupport::FolderHolder::copy, others);
        zel::FolderLock::standDown(others);
        testing::internal::CaptureStderr();
        click(menu, "menuButton1");
        testing::internal::GetCapturedStderr();
        got.push_back(text(menu, "menuButton1") + " | " + text(menu, "note"));
        // The locks are given back before the rows are compared, so none is still held when the
        // body ends.
        zel::FolderLock::releaseAll();
        return differences(got, {
                                    "Western Front: Off | ",
                                    "Western Front: On | This change holds in this window, but is not kept now: "
                                    "this window writes nothing: another copy of the program is running with its "
                                    "folder.",
                                });
    });
}

} // namespace
