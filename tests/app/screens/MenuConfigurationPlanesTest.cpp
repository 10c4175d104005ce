/*
 * Drives the two pages that switch aircraft types on and off, twelve types to a page, and checks
 * the button texts and the stored keys. The names on the buttons come from the static tables of
 * Aircraft, so each test fills those before it makes menus and screens. Entering a page writes its
 * texts, a click flips one type and stores it, and the helpers turn both results into strings that
 * are compared at the end. The last test cuts the tables short to see that a page then stays blank
 * and stores nothing.
 */
#include "screens/MenuConfigurationPlanes1.h"
#include "screens/MenuConfigurationPlanes2.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/screens/InviteSettingsAcesFixture.h"
#include "career/Aircraft.h"
#include "platform/Preferences.h"

namespace {

using screenstest::differences;
using screenstest::ScreenMenuTest;
using screenstest::storedPreferences;

// Gives "item1" to "item12" without the number asked to be missing. The default 0 leaves out none,
// because the numbers begin at 1.
std::vector<std::string> itemNames(int missing = 0)
{
    std::vector<std::string> names;
    for (int n = 1; n <= 12; ++n)
        if (n != missing)
            names.push_back("item" + std::to_string(n));
    return names;
}

class MenuConfigurationPlanesTest : public ScreenMenuTest {
protected:
    // Asks for all twelve names even where the menu was made without one, so a row keeps its place
    // in the list.
    std::vector<std::string> buttons(zel::HandledMenu* menu)
    {
        std::vector<std::string> shown;
        for (const std::string& name : itemNames())
            shown.push_back(name + " " + text(menu, name));
        return shown;
    }

    // Every key "prefs.dat" holds, as key=value.
    static std::string stored()
    {
        // Each pair ends with a space, so an expected text does too, as in "dh2=0 ". With nothing
        // stored the result is empty. The pairs come in the order of the keys, not in the order of
        // the clicks.
        std::string out;
        for (const auto& entry : storedPreferences())
            out += entry.first.getText() + "=" + entry.second.getText() + " ";
        return out;
    }
};

TEST_F(MenuConfigurationPlanesTest, EachScreenShowsItsTwelveTypesOnWithNothingStored)
{
    EXPECT_IN_FRESH_PROCESS([&] {
        Aircraft::initNameTable();
        std::vector<std::string> widgets = itemNames();
        // The plain "item1" at the front is swapped for an entry with a second word, now at the
        // end of the list. The page must still find it as "item1", wherever it stands in the menu.
        widgets.push_back("item1 FromScript");
        widgets.erase(widgets.begin());
        zel::HandledMenu* first = makeMenu("MenuConfigurationPlanes1", widgets);
        zel::HandledMenu* second = makeMenu("MenuConfigurationPlanes2", itemNames());
        MenuConfigurationPlanes1 entente;
        MenuConfigurationPlanes2 german;
        enter(first);
        enter(second);
        std::vector<std::string> got = buttons(first);
        const std::vector<std::string> more = buttons(second);
        // Twelve rows of the first page, twelve of the second and one for the file make 25. The
        // last one is empty after its label: showing the defaults does not store them.
        got.insert(got.end(), more.begin(), more.end());
        got.push_back("stored: " + stored());
        return differences(got, {
                                    "item1 Airco DH2: On",
                                    "item2 Nieuport 11: On",
                                    "item3 Nieuport 17: On",
                                    "item4 SPAD VII Early: On",
                                    "item5 Sopwith Pup: On",
                                    "item6 Sopwith Triplane: On",
                                    "item7 SE5a: On",
                                    "item8 SPAD VII Late: On",
                                    "item9 Sopwith Camel: On",
                                    "item10 SPAD XIII: On",
                                    "item11 Nieuport 28: On",
                                    "item12 Sopwith Dolphin: On",
                                    "item1 Fokker E. III: On",
                                    "item2 Halberstadt D. II: On",
                                    "item3 Albatros D. II: On",
                                    "item4 Albatros D. II Late: On",
                                    "item5 Albatros D. III: On",
                                    "item6 Albatros D. Va: On",
                                    "item7 Pfalz D. IIIa: On",
                                    "item8 Fokker Dr. I: On",
                                    "item9 Fokker D. VII: On",
                                    "item10 Pfalz D. XII: On",
                                    "item11 Fokker D. VIIf: On",
                                    "item12 Fokker D. VIII: On",
                                    "stored: ",
                                });
    });
}

TEST_F(MenuConfigurationPlanesTest, AClickStoresTheClickedTypesSwitchOnly)
{
    EXPECT_IN_FRESH_PROCESS([&] {
        Aircraft::initNameTable();
        zel::HandledMenu* first = makeMenu("MenuConfigurationPlanes1", itemNames());
        zel::HandledMenu* second = makeMenu("MenuConfigurationPlanes2", itemNames());
        MenuConfigurationPlanes1 entente;
        MenuConfigurationPlanes2 german;
        std::vector<std::string> got;
        enter(first);
        // Two clicks on one button go from the unstored default to 0 and then to 1. The key stays
        // in the file afterwards instead of being removed when the default is back.
        click(first, "item1");
        got.push_back(text(first, "item1") + " | " + stored());
        click(first, "item1");
        got.push_back(text(first, "item1") + " | " + stored());
        leave(first);
        enter(second);
        // "item10", "item11" and "item12" all begin with "item1", so a match on the beginning of
        // the name would flip the wrong type. Four clicks must give four different keys, and dh2=1
        // from the other page must stay as it was.
        for (const char* item : {"item1", "item10", "item11", "item12"})
            click(second, item);
        got.push_back(text(second, "item1") + " | " + text(second, "item12") + " | " + stored());
        return differences(
            got, {
                     "Airco DH2: Off | dh2=0 ",
                     "Airco DH2: On | dh2=1 ",
                     "Fokker E. III: Off | Fokker D. VIII: Off | dh2=1 fokkerd7f=0 fokkerd8=0 fokkere3=0 pfalzd12=0 ",
                 });
    });
}

TEST_F(MenuConfigurationPlanesTest, NamesOffByAnyCharacterToggleNothingButTheTextsAreRewritten)
{
    EXPECT_IN_FRESH_PROCESS([&] {
        Aircraft::initNameTable();
        std::vector<std::string> widgets = itemNames();
        // A wrong capital, a leading zero, the numbers just below and just above the range, and a
        // name without a number. Reading "item01" as the number 1 would flip the first type, and
        // stored() would then no longer be empty.
        for (const char* other : {"Item1", "item01", "item0", "item13", "menuBack"})
            widgets.push_back(other);
        zel::HandledMenu* menu = makeMenu("MenuConfigurationPlanes1", widgets);
        MenuConfigurationPlanes1 screen;
        enter(menu);
        std::vector<std::string> got;
        for (const char* other : {"Item1", "item01", "item0", "item13", "menuBack"}) {
            // Scribbled again before every click, so that each row proves the rewrite by itself.
            menu->getWidget("item4")->setText("scribbled");
            click(menu, other);
            got.push_back(std::string(other) + ": " + text(menu, "item4") + " | " + stored());
        }
        return differences(got, {
                                    "Item1: SPAD VII Early: On | ",
                                    "item01: SPAD VII Early: On | ",
                                    "item0: SPAD VII Early: On | ",
                                    "item13: SPAD VII Early: On | ",
                                    "menuBack: SPAD VII Early: On | ",
                                });
    });
}

TEST_F(MenuConfigurationPlanesTest, StoredValuesReadAsIntegersAndAClickStoresOneMinusThem)
{
    EXPECT_IN_FRESH_PROCESS([&] {
        Aircraft::initNameTable();
        // The columns are the stored text, the word shown, the text stored after a click and the
        // word shown then. "-2147483649" lies one below the lowest int and is read as -2147483648;
        // one minus that is 2147483649. A stored "-1" gives 2, which is still on.
        const SwitchCase cases[] = {
            {"yes", "Off", "1", "On"},
            {"", "Off", "1", "On"},
            {"2", "On", "-1", "On"},
            {"-1", "On", "2", "On"},
            {"0", "Off", "1", "On"},
            {"-2147483649", "On", "2147483649", "On"},
        };
        zel::HandledMenu* menu = makeMenu("MenuConfigurationPlanes2", itemNames());
        MenuConfigurationPlanes2 screen;
        return clickSwitch(menu, "fokkerdr1", "item8", "Fokker Dr. I: ", cases);
    });
}

TEST_F(MenuConfigurationPlanesTest, AMissingButtonLeavesItsTypeAloneAndTheOthersWork)
{
    EXPECT_IN_FRESH_PROCESS([&] {
        Aircraft::initNameTable();
        // Stored as 0 so that a flip of the type without a button would show as 1. The neighbour
        // item11 is clicked to show that the gap does not shift or stop the other buttons.
        zel::Preferences::set("sopdolphin", "0");
        zel::HandledMenu* menu = makeMenu("MenuConfigurationPlanes1", itemNames(12));
        MenuConfigurationPlanes1 screen;
        enter(menu);
        click(menu, "item11");
        return differences({text(menu, "item11"), text(menu, "item12"), stored()},
                           {"Nieuport 28: Off", "<no widget>", "nieuport28=0 sopdolphin=0 "});
    });
}

TEST_F(MenuConfigurationPlanesTest, ShortAircraftTablesAreNeverIndexed)
{
    EXPECT_IN_FRESH_PROCESS([&] {
        std::vector<std::string> got;
        // The lengths the two tables are cut to, kept apart so that either can be the short one.
        struct Sizes {
            std::size_t ids;
            std::size_t names;
        };
        // The two pages need 24 entries between them. With 12 and 12 the first page would have
        // enough for itself, yet both pages stay blank and log it. The pairs 24/23 and 23/24 show
        // that one short table is enough for that.
        const Sizes cases[] = {{0, 0}, {12, 12}, {23, 23}, {24, 23}, {23, 24}, {24, 24}};
        for (const Sizes sizes : cases) {
            // The round before left the tables cut, so they are filled again before the new
            // lengths are set.
            Aircraft::initNameTable();
            Aircraft::typeIds.resize(sizes.ids);
            Aircraft::displayNames.resize(sizes.names);
            zel::HandledMenu* first = makeMenu("MenuConfigurationPlanes1", itemNames());
            zel::HandledMenu* second = makeMenu("MenuConfigurationPlanes2", itemNames());
            // Held by pointer so that the screens can be destroyed by hand before their menus,
            // further down in the same round.
            auto entente = std::make_unique<MenuConfigurationPlanes1>();
            auto german = std::make_unique<MenuConfigurationPlanes2>();
            testing::internal::CaptureStderr();
            enter(first);
            enter(second);
            click(first, "item1");
            click(second, "item12");
            const std::string log = testing::internal::GetCapturedStderr();
            // The log is searched for each page's name, which tells which of the two complained.
            // The bar before "logged" has no space in front, because stored() ends with one when
            // it holds anything.
            got.push_back(std::to_string(sizes.ids) + "/" + std::to_string(sizes.names) + ": " +
                          text(first, "item1") + " | " + text(second, "item12") + " | " + stored() + "| logged " +
                          (log.find("MenuConfigurationPlanes1") != std::string::npos ? "yes" : "no") +
                          (log.find("MenuConfigurationPlanes2") != std::string::npos ? " yes" : " no"));
            // Both pages are left first, then the screens go, and the menus are dropped last, so
            // the next round can make menus of the same names. The settings need no clearing: the
            // sole round that stores anything is the last.
            leave(first);
            leave(second);
            entente.reset();
            german.reset();
            menus.clear();
            entered.clear();
        }
        return differences(got, {
                                    "0/0:  |  | | logged yes yes",
                                    "12/12:  |  | | logged yes yes",
                                    "23/23:  |  | | logged yes yes",
                                    "24/23:  |  | | logged yes yes",
                                    "23/24:  |  | | logged yes yes",
                                    "24/24: Airco DH2: Off | Fokker D. VIII: Off | dh2=0 fokkerd8=0 | logged no no",
                                });
    });
}

} // namespace
