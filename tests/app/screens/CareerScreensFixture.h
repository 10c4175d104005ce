#pragma once

// Shared by the tests of the hub, mission start, title, new career and roster
// screens: a working folder with fixture menu scripts, a user data folder, a
// fake simulator install and a hand-built career.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/career/CareerRecords.h"
#include "career/Aircraft.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "foundation/Log.h"
#include "menu/HandledMenu.h"
#include "platform/Preferences.h"
#include "support/LogCapture.h"
#include "support/WorkingFolderTest.h"
#include "widgets/Widget.h"

namespace careerscreens {

// The text a widget holds; Widget keeps it to itself.
struct WidgetText : zel::Widget {
    static std::string of(const zel::Widget* widget)
    {
        if (widget == nullptr)
            return "(no widget)";
        return (widget->*(&WidgetText::text)).getText();
    }
};

// Public throughout, so that table cases can prepare the fixture.
class CareerScreensFixture : public testsupport::WorkingFolderTest<> {
public:
    void SetUp() override
    {
        WorkingFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        // No Wine prefix: the simulator is found only where a test puts it.
        setEnvironment("WINEPREFIX", folder + "/no-wine");
        setEnvironment("APPDATA", folder + "/appdata");

        rof = folder + "/RoF";
        std::filesystem::create_directories(rof + "/bin_game/release");
        std::filesystem::create_directories(rof + "/data/Missions");
        write("RoF/bin_game/release/ROF.exe", "");
        write("RoF/data/startup.cfg", "mission_text_log = 1\r\n");
        useSimulator(true);

        // Nothing the tests set reaches a prefs.dat.
        wasSuspended = zel::Preferences::isSaveSuspended();
        zel::Preferences::setSaveSuspended(true);
        setPreference("mapWestern", "1");
        setPreference("mapChannel", "1");

        db = std::make_unique<Database>();
    }

    void TearDown() override
    {
        menus.clear();
        db.reset();
        Configuration::reset();
        // Switches cannot be removed again; "1" is what a missing one means.
        setPreference("mapWestern", "1");
        setPreference("mapChannel", "1");
        for (const zel::String& type : Aircraft::typeIds)
            zel::Preferences::set(type, zel::String("1"));
        zel::Preferences::setSaveSuspended(wasSuspended);
        WorkingFolderTest::TearDown();
    }

    // With false no simulator folder is found: no setting, an empty Wine
    // prefix and nothing in the candidate folders.
    void useSimulator(bool found)
    {
        Configuration::reset();
        write("vornsettings.ini", found ? "rof.directory = " + rof + "\n" : std::string("# nothing\n"));
        Configuration::load((folder + "/vornsettings.ini").c_str());
    }

    std::string saveGamePath() const { return folder + "/appdata/Vorn/Saves/savegame_v03.vorn"; }

    static void setPreference(const char* key, const char* value)
    {
        zel::Preferences::set(zel::String(key), zel::String(value));
    }

    // A script-driven menu of that name with one widget per name, each
    // carrying the script text "script <name>". Layouts live in a process-wide
    // registry, so every menu gets a layout of its own.
    zel::HandledMenu* makeMenu(const std::string& name, const std::vector<std::string>& widgets)
    {
        static int layouts = 0;
        const std::string layout = name + "Layout" + std::to_string(++layouts);
        std::string script = ".init:\nlayout.definelayout " + layout + "\n";
        for (const std::string& widget : widgets)
            script += "layout.definewidget " + widget + "\nlayout.definewidgettext script_" + widget + "\n";
        script += "setlayout " + layout + "\n";
        for (const std::string& widget : widgets)
            script += "addwidget " + widget + "\n";
        write("Menus/" + name + ".ini", script);
        menus.push_back(std::make_unique<zel::HandledMenu>(zel::String(name.c_str()), true));
        return menus.back().get();
    }

    // The state calls of an entry, as the state machine makes them.
    static void enter(zel::HandledMenu* menu)
    {
        menu->onEnter();
        menu->reset();
        menu->onEntered();
    }

    static std::string text(zel::HandledMenu* menu, const std::string& widget)
    {
        return WidgetText::of(menu->getWidget(zel::String(widget.c_str())));
    }

    static void hit(zel::HandledMenu* menu, const std::string& widget)
    {
        zel::Widget* target = menu->getWidget(zel::String(widget.c_str()));
        ASSERT_NE(target, nullptr) << widget;
        menu->onEvent(target, 1);
    }

    static std::string next(zel::HandledMenu* menu) { return menu->getNextStateName().getText(); }

    // ---- a hand-built career --------------------------------------------

    int addHistoricalSquadron(const std::string& id)
    {
        HistoricalSquadronRecord record{};
        setField(record.name, id);
        setField(record.idText, id);
        for (std::int32_t& slot : record.eventLines)
            slot = -1;
        db->historicalSquadrons.push_back(record);
        return static_cast<int>(db->historicalSquadrons.size()) - 1;
    }

    int addSquadron(int country, const std::string& town, int historical = -1, int channelMap = 0)
    {
        SquadronRecord squadron{};
        setField(squadron.idText, std::to_string(country));
        setField(squadron.baseTown, town);
        squadron.country = static_cast<std::uint16_t>(country);
        squadron.historicalSquadron = static_cast<std::int16_t>(historical);
        squadron.channelMap = static_cast<std::uint8_t>(channelMap);
        squadron.active = 1;
        squadron.baseX = 100000.0f;
        squadron.baseY = 50.0f;
        squadron.baseZ = 60000.0f;
        for (std::int32_t& slot : squadron.roster)
            slot = -1;
        db->squadrons.push_back(squadron);
        return static_cast<int>(db->squadrons.size()) - 1;
    }

    int addPilot(int squadron, const std::string& name, int kills = 0, bool alive = true, int missions = 0,
                 int skill = 3)
    {
        return appendPilot(*db, squadron, name, alive, skill, kills, missions);
    }

    void setDate(int year, int month, int day)
    {
        db->year = year;
        db->month = month;
        db->day = day;
    }


    std::string rof;
    bool wasSuspended = false;
    std::unique_ptr<Database> db;
    std::vector<std::unique_ptr<zel::HandledMenu>> menus;
};

} // namespace careerscreens
