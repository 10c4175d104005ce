#pragma once

// The career program run in-process for the benchmarks: the real start-up
// from the program's data folder, a user data folder and a fake simulator of
// its own, and a player who clicks through the menus with SDL mouse events.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include "application/ZelLoop.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/FlightEntry.h"
#include "career/MissionGenerator.h"
#include "career/PlaneBlocks.h"
#include "foundation/TickSource.h"
#include "loop/State.h"
#include "loop/StatesMachine.h"
#include "menu/Menu.h"
#include "missionlog/MissionLogWriter.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "render/Canvas.h"
#include "screens/MenuGameFinishMission.h"
#include "screens/ZelApp.h"
#include "support/ScopedEnv.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"
#include "widgets/Widget.h"

#include "BenchDisplay.h"

namespace careerbench {

// Engine time moves one 60th of a second per frame, as on a display with
// vertical sync: Xvfb has none, and fades timed by the wall clock would take
// a different number of frames on every run.
inline std::uint32_t& engineTicks()
{
    static std::uint32_t ticks = 0;
    return ticks;
}

inline std::uint32_t readEngineTicks()
{
    return engineTicks();
}

// Xvfb gives the window no focus without a window manager.
inline bool windowAlwaysReady()
{
    return true;
}

inline zel::LoopApplication* makeZelApp()
{
    return new ZelApp();
}

// Resident set of the process, in bytes.
inline double residentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return 1024.0 * std::strtod(line.c_str() + 6, nullptr);
    return 0.0;
}

inline double megabytes(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

class CareerProgram {
public:
    CareerProgram()
    {
        benchsupport::Display::ensure();
        if (folder.empty()) {
            error = "no temporary folder";
            return;
        }
        rof = folder + "/rof";
        const std::string make = "'" ZEL_SOURCE_DIR "/tools/make-fake-rof.sh' '" + rof + "'";
        if (std::system(make.c_str()) != 0) {
            error = "make-fake-rof.sh failed";
            return;
        }
        std::ofstream(folder + "/vornsettings.ini") << "rof.directory = " << rof << "\n";
        appData.emplace("APPDATA", folder + "/user");
        // An empty prefix: the registry of the machine's own Wine must not lead anywhere.
        winePrefix.emplace("WINEPREFIX", folder + "/prefix");
        here.emplace(ZEL_SOURCE_DIR "/data");
        if (!here->entered()) {
            error = "no program data folder";
            return;
        }
        // The program logs at level 7; keep it in a file, shown when a step fails.
        savedError = ::dup(2);
        const int logFile = ::open((folder + "/vorn.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(logFile, 2);
        ::close(logFile);

        zel::ZelLoop::resetForTests();
        zel::ZelLoop::setApplicationFactory(&makeZelApp);
        loop = new zel::ZelLoop();
        // The window is up and the platform has installed SDL's counter; go on
        // from its reading so running timers see no jump.
        engineTicks() = zel::Timer::getTicks();
        zel::TickSource::set(&readEngineTicks);
        // Before any screen asks for the simulator folder, which is then cached.
        Configuration::load(zel::String((folder + "/vornsettings.ini").c_str()));
        if (Configuration::getRofDirectory().getText().rfind(rof, 0) != 0) {
            error = "the fake simulator folder was not taken: \"" + Configuration::getRofDirectory().getText() + "\"";
            return;
        }
        MenuGameFinishMission::setWindowGate(&windowAlwaysReady);
        waitFor("MenuMain");
    }

    ~CareerProgram()
    {
        if (loop != nullptr) {
            delete loop;
            delete zel::Window::getCurrent();
        }
        MenuGameFinishMission::setWindowGate(nullptr);
        zel::TickSource::set(nullptr);
        zel::ZelLoop::setApplicationFactory(nullptr);
        zel::ZelLoop::resetForTests();
        Configuration::reset();
        if (savedError >= 0) {
            ::dup2(savedError, 2);
            ::close(savedError);
        }
        here.reset();
    }

    CareerProgram(const CareerProgram&) = delete;
    CareerProgram& operator=(const CareerProgram&) = delete;

    bool failed() const { return !error.empty(); }

    // The failure and the end of the program's log.
    std::string report() const
    {
        std::ifstream in(folder + "/vorn.log", std::ios::binary);
        std::stringstream log;
        log << in.rdbuf();
        const std::string text = log.str();
        return error + "\n--- end of the program's log:\n" + (text.size() > 4000 ? text.substr(text.size() - 4000) : text);
    }

    // One frame as the main loop runs it.
    void frame()
    {
        engineTicks() += 17;
        loop->runOneFrame();
    }

    // The least a frame does: the swap and a cleared screen.
    static void emptyFrame()
    {
        zel::Window::getCurrent()->swapBuffers();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The engine's frame when no state is shown.
    static void engineEmptyFrame()
    {
        zel::Window* window = zel::Window::getCurrent();
        window->swapBuffers();
        window->getCanvas()->fillOpaque(0);
    }

    // Runs frames until the menu is current, its switch is over and its hooks
    // are delivered; a bounded number, since nothing paces the loop.
    bool waitFor(const char* menu)
    {
        for (int i = 0; i < 2000; ++i) {
            const zel::State* current = zel::StatesMachine::getCurrentState();
            if (current != nullptr && current->getName() == menu &&
                zel::StatesMachine::getTransitionPhase() == zel::StatesMachine::PHASE_IDLE &&
                zel::StatesMachine::getStateCallCount() == 0)
                return true;
            frame();
        }
        const zel::State* current = zel::StatesMachine::getCurrentState();
        error = std::string("never reached ") + menu + ", stayed on " +
                (current != nullptr ? current->getName().getText() : std::string("no menu"));
        return false;
    }

    // A left click in the middle of the widget of the current menu, as the
    // player makes it: press, a frame, release, a frame.
    bool click(const char* widgetName)
    {
        zel::Menu* menu = dynamic_cast<zel::Menu*>(zel::StatesMachine::getCurrentState());
        zel::Widget* widget = menu != nullptr ? menu->getWidget(zel::String(widgetName)) : nullptr;
        if (widget == nullptr || !widget->isEnabled()) {
            error = std::string("no enabled ") + widgetName + " on the current menu";
            return false;
        }
        const int x = widget->getX() + widget->getWidth() / 2;
        const int y = widget->getY() + widget->getHeight() / 2;
        pushMotion(x, y);
        pushButton(true);
        frame();
        frame();
        pushButton(false);
        frame();
        return true;
    }

    // From the title to the hub of a new French career from December 1915.
    bool newCareer()
    {
        return click("menuButton1") && waitFor("MenuNewService") && click("menuButton1") && waitFor("MenuNewYear") &&
               click("menuButton1") && waitFor("MenuNewCareer") && click("menuButton4") && waitFor("MenuGameMain");
    }

    // Title to title: a new career, its first mission written, flown (a log
    // from the log generator), booked, reported, back to the hub, saved on the
    // way back to the title.
    bool careerCycle(int number)
    {
        if (!newCareer() || !toStartMission())
            return false;

        Database& db = *Database::instance;
        const std::size_t player = static_cast<std::size_t>(db.playerPilot);
        const int missionsBefore = db.pilots[player].missions;
        if (!flyMission(number))
            return false;
        if (!click("menuButton4") || !waitFor("MenuGameCombatReport"))
            return false;
        if (Database::instance->pilots[player].missions != missionsBefore + 1) {
            error = "the mission was not booked";
            return false;
        }
        return click("menuBack") && waitFor("MenuGameMain") && click("menuBack") && waitFor("MenuMain");
    }

    // Takes the flown logs out of the simulator's folder, as a player clearing
    // it would: the folder's listings then stay the same size from cycle to cycle.
    void removeFlownLogs()
    {
        std::error_code ignored;
        for (const auto& file : std::filesystem::directory_iterator(rof + "/data", ignored))
            if (file.path().filename().string().rfind("missionReport(", 0) == 0)
                std::filesystem::remove(file.path(), ignored);
    }

    zel::ZelLoop* loop = nullptr;
    std::string error;

private:
    // "Next Mission"; an invitation on the way is declined.
    bool toStartMission()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!click("menuButton1"))
                return false;
            for (int i = 0; i < 2000; ++i) {
                const zel::State* current = zel::StatesMachine::getCurrentState();
                const bool idle = zel::StatesMachine::getTransitionPhase() == zel::StatesMachine::PHASE_IDLE &&
                                  zel::StatesMachine::getStateCallCount() == 0;
                if (current != nullptr && idle && current->getName() == "MenuGameStartMission")
                    return true;
                if (current != nullptr && idle && current->getName() == "MenuGameInvite") {
                    if (!click("menuButton4") || !waitFor("MenuGameMain"))
                        return false;
                    break;
                }
                frame();
            }
        }
        error = "the mission start screen was never reached";
        return false;
    }

    // The simulator's part: a finished log of the planes the mission file holds.
    bool flyMission(int number)
    {
        const MissionGenerator* generator = MissionGenerator::instance;
        if (generator == nullptr || generator->flights.size() < 2) {
            error = "no mission was written";
            return false;
        }
        std::vector<MissionLogWriter::Plane> planes;
        for (const FlightEntry& entry : generator->flights) {
            // Named as the mission file names them: aces carry their kills after a slash.
            zel::String name = PlaneBlocks::quotable(entry.name);
            if (entry.kills > 4)
                name = name + "/" + entry.kills;
            planes.push_back({name.getText(), entry.country, entry.aircraftType.getText()});
        }
        MissionLogWriter writer(planes, static_cast<std::uint32_t>(number));
        writer.generate(400 + 100 * static_cast<int>(planes.size()));
        char name[96];
        std::snprintf(name, sizeof name, "/data/missionReport(1915-12-01_%02d-%02d-00)[0].txt", 8 + number / 60,
                      number % 60);
        if (!writer.writeFiles(rof + name, 250)) {
            error = std::string("the mission log could not be written: ") + name;
            return false;
        }
        return true;
    }

    static void pushMotion(int x, int y)
    {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = static_cast<Uint16>(x);
        event.motion.y = static_cast<Uint16>(y);
        SDL_PushEvent(&event);
    }

    static void pushButton(bool down)
    {
        SDL_Event event = {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.button = SDL_BUTTON_LEFT;
        SDL_PushEvent(&event);
    }

    testsupport::ScratchFolder scratch;
    std::string folder = scratch.path;
    std::string rof;
    std::optional<testsupport::ScopedEnv> appData;
    std::optional<testsupport::ScopedEnv> winePrefix;
    std::optional<testsupport::ScopedWorkingFolder> here;
    int savedError = -1;
};

} // namespace careerbench
