#pragma once

// Shared by the tests of the finish-mission and combat report screens: a
// working folder with fixture menu scripts, a user data folder, a fake
// simulator install, a small career, the flight of the generated mission,
// a settable clock and window gate, and mission logs the simulator would write.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "career/CombatReport.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/FlightEntry.h"
#include "career/MissionGenerator.h"
#include "foundation/Log.h"
#include "foundation/TickSource.h"
#include "menu/HandledMenu.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"
#include "screens/MenuGameFinishMission.h"
#include "support/LogCapture.h"
#include "support/WorkingFolderTest.h"
#include "widgets/Widget.h"

namespace finishmission {

// The text a widget holds; Widget keeps it to itself.
struct WidgetText : zel::Widget {
    static std::string of(const zel::Widget* widget)
    {
        if (widget == nullptr)
            return "(no widget)";
        return (widget->*(&WidgetText::text)).getText();
    }
};

inline std::uint32_t& ticks()
{
    static std::uint32_t now = 0;
    return now;
}

inline std::uint32_t fakeTicks()
{
    return ticks();
}

inline bool& windowOpen()
{
    static bool open = true;
    return open;
}

inline bool fakeWindowGate()
{
    return windowOpen();
}

class FinishMissionFixture : public testsupport::WorkingFolderTest<> {
protected:
    void SetUp() override
    {
        WorkingFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        setEnvironment("WINEPREFIX", folder + "/no-wine");
        setEnvironment("APPDATA", folder + "/appdata");
        wasSuspended = zel::Preferences::isSaveSuspended();
        zel::Preferences::setSaveSuspended(true);

        rof = folder + "/RoF";
        write("RoF/bin_game/release/ROF.exe", "");
        write("RoF/data/startup.cfg", "mission_text_log = 1\r\n");
        std::filesystem::create_directories(rof + "/data/Missions");
        Configuration::reset();
        write("vornsettings.ini", "rof.directory = " + rof + "\n");
        Configuration::load((folder + "/vornsettings.ini").c_str());

        ticks() = 100000;
        // The platform installs SDL's counter when it starts, which the
        // first widget or timer of a test may do: it starts before the clock.
        zel::Platform::get();
        zel::TickSource::set(&fakeTicks);
        windowOpen() = true;
        MenuGameFinishMission::setWindowGate(&fakeWindowGate);

        db = std::make_unique<Database>();
        db->year = 1915;
        db->month = 12;
        db->day = 1;
        for (int i = 0; i < 4; ++i) {
            PilotRecord pilot{};
            pilot.alive = 1;
            pilot.kills = 3;
            pilot.missions = 7;
            pilot.historicalPilot = -1;
            db->pilots.push_back(pilot);
        }
        generator = std::make_unique<MissionGenerator>();
        addFlight("Pilot A", 501, 1);
        addFlight("Pilot B", 101, 2);
        generator->playerFlightNumber = 1;
    }

    void TearDown() override
    {
        menus.clear();
        generator.reset();
        db.reset();
        Configuration::reset();
        MenuGameFinishMission::setWindowGate(nullptr);
        zel::TickSource::set(nullptr);
        zel::Preferences::setSaveSuspended(wasSuspended);
        WorkingFolderTest::TearDown();
    }


    void addFlight(const char* name, int country, int pilot)
    {
        FlightEntry flight;
        flight.pilot = pilot;
        flight.name = name;
        flight.country = country;
        flight.skill = 40;
        flight.kills = 3;
        flight.missions = 7;
        generator->flights.push_back(flight);
    }

    // A log file in the simulator's "data" folder, lines ended by CR LF.
    void writeLog(const std::string& name, const std::vector<std::string>& lines) const
    {
        std::string bytes;
        for (const std::string& line : lines)
            bytes += line + "\r\n";
        write("RoF/data/" + name, bytes);
    }

    // The listing the generator takes when it writes the mission.
    void listBefore(const std::string& rofFolder)
    {
        generator->logFolderBefore.clear();
        generator->logFolderBefore.list(zel::String((rofFolder + "/data\\").c_str()), "*[0]*.txt");
    }

    // The generated mission's flight (Pilot A, career pilot 1, German) shoots
    // down Pilot B (career pilot 2, British), lands and ends the mission.
    static std::vector<std::string> finishedMission()
    {
        return {"T:0 AType:12 ID:10 TYPE:Albatros D.II COUNTRY:501 NAME:Pilot A PID:-1",
                "T:0 AType:12 ID:11 TYPE:Common Bot COUNTRY:501 NAME: PID:10",
                "T:0 AType:10 PLID:10 PID:11",
                "T:0 AType:12 ID:20 TYPE:F.E.2b COUNTRY:101 NAME:Pilot B/5 PID:-1",
                "T:0 AType:12 ID:21 TYPE:Common Bot COUNTRY:101 NAME: PID:20",
                "T:5 AType:3 AID:10 TID:21",
                "T:9 AType:6 PID:10",
                "T:9 AType:16 BOTID:11"};
    }

    // The same flight while the player is still in the air.
    static std::vector<std::string> runningMission()
    {
        std::vector<std::string> lines = finishedMission();
        lines.resize(lines.size() - 2);
        return lines;
    }

    struct Career {
        int kills;
        int missions;
        int alive;
        bool operator==(const Career& other) const
        {
            return kills == other.kills && missions == other.missions && alive == other.alive;
        }
    };

    Career pilot(int index) const
    {
        const PilotRecord& p = db->pilots[static_cast<std::size_t>(index)];
        return {p.kills, p.missions, p.alive};
    }

    // A script-driven menu of that name with one widget per name. Layouts
    // live in a process-wide registry, so every menu gets a layout of its own.
    zel::HandledMenu* makeMenu(const std::string& name, const std::vector<std::string>& widgets)
    {
        static int layouts = 0;
        const std::string layout = name + "FinishLayout" + std::to_string(++layouts);
        std::string script = ".init:\nlayout.definelayout " + layout + "\n";
        for (const std::string& widget : widgets)
            script += "layout.definewidget " + widget + "\n";
        script += "setlayout " + layout + "\n";
        for (const std::string& widget : widgets)
            script += "addwidget " + widget + "\n";
        write("Menus/" + name + ".ini", script);
        menus.push_back(std::make_unique<zel::HandledMenu>(zel::String(name.c_str()), true));
        return menus.back().get();
    }

    static std::string text(zel::HandledMenu* menu, const std::string& widget)
    {
        return WidgetText::of(menu->getWidget(zel::String(widget.c_str())));
    }

    static std::string next(zel::HandledMenu* menu) { return menu->getNextStateName().getText(); }

    std::string rof;
    bool wasSuspended = false;
    std::unique_ptr<Database> db;
    std::unique_ptr<MissionGenerator> generator;
    std::vector<std::unique_ptr<zel::HandledMenu>> menus;
};

} // namespace finishmission
