#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "career/Database.h"
#include "foundation/Log.h"
#include "menu/HandledMenu.h"
#include "platform/Preferences.h"
#include "platform/System.h"
#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"
#include "widgets/Widget.h"

namespace screenstest {

// The widget keeps its text to itself; tests read it through a member pointer
// named via a derived class, which is the one legal way in.
struct WidgetText : zel::Widget {
    static std::string of(zel::Widget* widget)
    {
        if (widget == nullptr)
            return "<no widget>";
        zel::String zel::Widget::*member = &WidgetText::text;
        return (widget->*member).getText();
    }
};

// "" when equal, else both, one item a line.
inline std::string differences(const std::vector<std::string>& got, const std::vector<std::string>& expected)
{
    if (got == expected)
        return "";
    std::string out = "expected:\n";
    for (const std::string& line : expected)
        out += "  " + line + "\n";
    out += "got:\n";
    for (const std::string& line : got)
        out += "  " + line + "\n";
    return out;
}

// "prefs.dat" as it is on disk, decoded.
inline std::map<zel::String, zel::String> storedPreferences()
{
    std::map<zel::String, zel::String> table;
    zel::Preferences::decode(testsupport::readFile(zel::Preferences::getFilePath().getText()), table);
    return table;
}

// A working folder and a user data folder of their own, and real script-driven
// menus made from tiny scripts that lay out the named widgets. The menus are
// driven through the state calls the state machine would deliver.
class ScreenMenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkdir((folder / "Menus").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((folder / "user").c_str(), 0755), 0);
        appData = std::make_unique<testsupport::ScopedEnv>("APPDATA", (folder / "user").c_str());
        working = std::make_unique<testsupport::ScopedWorkingFolder>(folder.path);
        zel::System::setAppName("Vorn");
        // Widgets without fonts: their text areas would complain at every update.
        zel::Log::setTagMaxLevel("TextArea", 2);
    }

    void TearDown() override
    {
        menus.clear();
        zel::Log::setTagMaxLevel("TextArea", 3);
        working.reset();
        appData.reset();
    }

    // Each widget is a name, optionally followed by a blank and the text the
    // script gives it. Widgets sit away from the pointer's rest position, so no
    // update of the tests hovers or hits one.
    zel::HandledMenu* makeMenu(const std::string& name, const std::vector<std::string>& widgets)
    {
        std::string script = ".init:\nlayout.definelayout " + name + "Layout\n";
        for (const std::string& widget : widgets)
            script += "layout.definewidget " + widget.substr(0, widget.find(' ')) +
                      "\nlayout.definewidgetposition 700 700\nlayout.definewidgetsize 20 20\n";
        script += "setlayout " + name + "Layout\n";
        for (const std::string& widget : widgets)
            script += "addwidget " + widget + "\n";
        testsupport::writeFile(folder / ("Menus/" + name + ".ini"), script);
        menus.push_back(std::make_unique<zel::HandledMenu>(name, true));
        return menus.back().get();
    }

    // onFirstEnter the first time, then onEnter and reset, as a switch does.
    void enter(zel::HandledMenu* menu)
    {
        if (entered.insert(menu).second)
            menu->onFirstEnter();
        menu->onEnter();
        menu->reset();
    }

    void leave(zel::HandledMenu* menu)
    {
        menu->onLeaving();
        menu->onLeave();
    }

    void click(zel::HandledMenu* menu, const std::string& widget)
    {
        zel::Widget* hit = menu->getWidget(widget);
        ASSERT_NE(hit, nullptr) << widget;
        menu->onEvent(hit, 1);
    }

    static std::string text(zel::HandledMenu* menu, const std::string& widget)
    {
        return WidgetText::of(menu->getWidget(widget));
    }

    // One stored value of a settings switch: what its button shows, what a
    // click stores, what the button shows then.
    struct SwitchCase {
        const char* stored;
        const char* shown;
        const char* afterClick;
        const char* shownAfter;
    };

    // For each case: store the value under key, enter the menu, click the
    // widget whose caption starts with label, leave. "" when every case held.
    template <std::size_t N>
    std::string clickSwitch(zel::HandledMenu* menu, const char* key, const std::string& widget,
                            const std::string& label, const SwitchCase (&cases)[N])
    {
        std::vector<std::string> got;
        std::vector<std::string> expected;
        for (const SwitchCase& c : cases) {
            zel::Preferences::set(key, c.stored);
            enter(menu);
            const std::string before = text(menu, widget);
            click(menu, widget);
            got.push_back(std::string("'") + c.stored + "': " + before + ", stored " +
                          storedPreferences()[key].getText() + ", " + text(menu, widget));
            expected.push_back(std::string("'") + c.stored + "': " + label + c.shown + ", stored " + c.afterClick +
                               ", " + label + c.shownAfter);
            leave(menu);
        }
        return differences(got, expected);
    }

    // The preference store loads once per process and keeps what it read, so
    // a scenario that needs it empty runs in a freshly started copy of this
    // program (gtest's "threadsafe" death tests re-execute the binary; see
    // EXPECT_IN_FRESH_PROCESS). The body gives "" when all held, else what
    // went wrong, which the child prints for the failure message.
    [[noreturn]] void finishInChild(const std::function<std::string()>& body)
    {
        const std::string problems = body();
        menus.clear();
        working.reset();
        appData.reset();
        std::system(("rm -rf '" + folder.path + "'").c_str());
        std::fputs(problems.c_str(), stderr);
        std::fflush(stderr);
        std::exit(problems.empty() ? 0 : 1);
    }

    testsupport::ScratchFolder folder;
    std::unique_ptr<testsupport::ScopedEnv> appData;
    std::unique_ptr<testsupport::ScopedWorkingFolder> working;
    std::vector<std::unique_ptr<zel::HandledMenu>> menus;
    std::set<zel::HandledMenu*> entered;
};


struct PilotFacts {
    std::string name;  // ISO 8859-1 bytes
    int kills;
    int missions;
    bool alive;
};

// A hand-built career: squadrons with the given pilots, historical squadrons by
// id text when a name should be proper. The player flies in the first squadron
// added, in its first slot.
class CareerScreenTest : public ScreenMenuTest {
protected:
    void SetUp() override
    {
        ScreenMenuTest::SetUp();
        db = std::make_unique<Database>();
        db->year = 1917;
        db->month = 11;
        db->day = 10;
        db->nextInvitationYear = 1917;
        db->nextInvitationMonth = 11;
        db->invitingSquadron = -2;
        db->lastInvitingSquadron = -2;
    }

    void TearDown() override
    {
        db.reset();
        ScreenMenuTest::TearDown();
    }

    template <std::size_t N>
    static void setText(char (&field)[N], const std::string& text)
    {
        std::memset(field, 0, N);
        std::memcpy(field, text.data(), std::min(text.size(), N - 1));
    }

    int addHistorical(const std::string& idText)
    {
        HistoricalSquadronRecord record{};
        setText(record.idText, idText);
        for (std::int32_t& line : record.eventLines)
            line = -1;
        db->historicalSquadrons.push_back(record);
        return static_cast<int>(db->historicalSquadrons.size()) - 1;
    }

    int addSquadron(int country, int historical, const std::vector<PilotFacts>& pilots)
    {
        SquadronRecord squadron{};
        squadron.country = static_cast<std::uint16_t>(country);
        squadron.historicalSquadron = static_cast<std::int16_t>(historical);
        for (std::int32_t& slot : squadron.roster)
            slot = -1;
        const int index = static_cast<int>(db->squadrons.size());
        for (const PilotFacts& facts : pilots) {
            PilotRecord pilot{};
            setText(pilot.name, facts.name);
            pilot.squadron = index;
            pilot.country = static_cast<std::uint16_t>(country);
            pilot.alive = facts.alive ? 1 : 0;
            pilot.kills = static_cast<std::uint16_t>(facts.kills);
            pilot.missions = static_cast<std::uint16_t>(facts.missions);
            pilot.historicalPilot = -1;
            squadron.roster[squadron.rosterCount++] = static_cast<std::int32_t>(db->pilots.size());
            db->pilots.push_back(pilot);
        }
        db->squadrons.push_back(squadron);
        return index;
    }

    std::unique_ptr<Database> db;
};

} // namespace screenstest

#define EXPECT_IN_FRESH_PROCESS(...)                                                                               \
    do {                                                                                                           \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                            \
        EXPECT_EXIT(finishInChild(__VA_ARGS__), testing::ExitedWithCode(0), "");                                   \
    } while (0)
