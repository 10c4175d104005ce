// Entering the new career screen and confirming it: the career is made on
// entry and the war run to the start on "menuButton4", both inside one frame,
// the longest a player meets. Run with the program's career data and a menu
// of the screen's widgets, for a December 1915 and an October 1918 start.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "BenchSupport.h"
#include "career/Aircraft.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/SquadronSimulator.h"
#include "foundation/Log.h"
#include "menu/HandledMenu.h"
#include "platform/Preferences.h"
#include "screens/MenuNewCareer.h"
#include "support/ScratchFolder.h"
#include "widgets/Widget.h"

namespace {

// A working folder holding the menu script and, through a link, the
// program's career data; the user data folder beside it.
void enterWorkingFolder()
{
    static const testsupport::ScratchFolder working;
    static const bool entered = [] {
        if (working.path.empty())
            std::abort();
        const std::filesystem::path folder = working.path;
        const std::filesystem::path data =
            std::filesystem::canonical(std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "data");
        std::filesystem::create_directory_symlink(data / "Data", folder / "Data");
        std::filesystem::create_directories(folder / "Menus");
        std::ofstream(folder / "Menus" / "MenuNewCareer.ini")
            << ".init:\nlayout.definelayout BenchNewCareer\n"
               "layout.definewidget menuButton1\nlayout.definewidget menuButton2\n"
               "layout.definewidget menuButton3\nlayout.definewidget menuButton4\n"
               "setlayout BenchNewCareer\n"
               "addwidget menuButton1\naddwidget menuButton2\naddwidget menuButton3\naddwidget menuButton4\n";
        setenv("APPDATA", (folder / "appdata").c_str(), 1);
        if (chdir(folder.c_str()) != 0)
            std::abort();
        zel::Preferences::setSaveSuspended(true);
        Aircraft::initNameTable();
        return true;
    }();
    (void)entered;
}

void BM_EnterNewCareerAndConfirm(benchmark::State& state)
{
    enterWorkingFolder();
    zel::Log::setDefaultMaxLevel(1);
    const int year = static_cast<int>(state.range(0));
    const int month = static_cast<int>(state.range(1));

    // As in the program: the database, then the screens, the mission start
    // screen's generator among them.
    Database db;
    MissionGenerator generator;
    zel::HandledMenu menu(zel::String("MenuNewCareer"), true);
    MenuNewCareer screen(nullptr);
    menu.setGlobalString(zel::String("service"), zel::String("2"));
    menu.setGlobalString(zel::String("startYear"), zel::String(year));
    menu.setGlobalString(zel::String("startMonth"), zel::String(month));

    unsigned seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        db.random = zel::Random(seed);
        SquadronSimulator::random = zel::Random(seed + 1);
        delete generator.random;
        generator.random = new zel::Random(seed + 2);
        screen.random = zel::Random(seed + 3);
        ++seed;
        benchsupport::QuietConsole quiet;
        state.ResumeTiming();

        menu.onEnter();
        menu.reset();
        menu.onEntered();
        menu.onEvent(menu.getWidget(zel::String("menuButton4")), 1);

        state.PauseTiming();
        if (menu.getNextStateName() != "MenuGameMain" || db.year != year || db.month != month)
            state.SkipWithError("the career did not reach its start");
        menu.onLeave();
        menu.setNextState(zel::String(""));
        state.ResumeTiming();
    }
    state.counters["pilots"] = static_cast<double>(db.pilots.size());
}

BENCHMARK(BM_EnterNewCareerAndConfirm)
    ->ArgNames({"year", "month"})
    ->Args({1915, 12})
    ->Args({1918, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
