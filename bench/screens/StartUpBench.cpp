// Start-up to the first drawn frame of the first menu, against a bare SDL 1.2
// program that opens the same window and draws one frame, in the same run on
// the same display. Each iteration times both; the counters give both and
// their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <unistd.h>

#include "application/LoopApplication.h"
#include "application/ZelLoop.h"
#include "loop/HighLevelScheduler.h"
#include "loop/State.h"
#include "loop/StatesMachine.h"
#include "platform/Window.h"
#include "screens/ZelApp.h"
#include "support/ScopedEnv.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"

#include "BenchDisplay.h"
#include "BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

zel::LoopApplication* makeApp()
{
    return new ZelApp();
}

// Seconds from nothing to the first menu on screen; negative when no menu
// was drawn within the frame bound.
double startUpToFirstMenu()
{
    const Clock::time_point start = Clock::now();
    zel::ZelLoop::resetForTests();
    auto* loop = new zel::ZelLoop();
    bool drawn = false;
    for (int frame = 0; frame < 1000 && !drawn; ++frame) {
        loop->runOneFrame();
        const zel::State* current = zel::StatesMachine::getCurrentState();
        if (current != nullptr && current->getAlpha() > 0.0f) {
            // This frame draws the menu; the next swap puts it on screen.
            zel::HighLevelScheduler::getInstance()->renderFrame();
            zel::Window::getCurrent()->swapBuffers();
            glFinish();
            drawn = true;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    delete loop;
    delete zel::Window::getCurrent();
    return drawn ? seconds : -1.0;
}

// The same window with the attributes the engine asks for, one cleared frame.
double bareSdlFirstFrame()
{
    const Clock::time_point start = Clock::now();
    if (!benchsupport::openBareWindow()) {
        SDL_Quit();
        return -1.0;
    }
    SDL_WM_SetCaption("Vorn", nullptr);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapBuffers();
    glFinish();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    SDL_Quit();
    return seconds;
}

// The program's data folder as working folder, a user data folder of its own,
// and the log (level 7 from the start-up on) kept off the terminal.
class ProgramSetting {
public:
    ProgramSetting()
    {
        if (userFolder.path.empty() || !here.entered())
            failed = true;
    }
    ProgramSetting(const ProgramSetting&) = delete;
    ProgramSetting& operator=(const ProgramSetting&) = delete;

    bool failed = false;

private:
    testsupport::ScratchFolder userFolder;
    testsupport::ScopedEnv appData{"APPDATA", userFolder.path};
    testsupport::ScopedWorkingFolder here{ZEL_SOURCE_DIR "/data"};
    benchsupport::QuietStandardError quiet;
};

void BM_StartUpToFirstMenuAgainstBareSdl(benchmark::State& state)
{
    benchsupport::Display::ensure();
    zel::ZelLoop::setApplicationFactory(&makeApp);
    double vornTotal = 0.0;
    double bareTotal = 0.0;
    {
        ProgramSetting setting;
        if (setting.failed) {
            state.SkipWithError("no program data folder");
            return;
        }
        for (auto _ : state) {
            const double bare = bareSdlFirstFrame();
            const double vorn = startUpToFirstMenu();
            if (bare < 0.0 || vorn < 0.0) {
                state.SkipWithError(bare < 0.0 ? "no video mode" : "no menu drawn");
                break;
            }
            bareTotal += bare;
            vornTotal += vorn;
            state.SetIterationTime(vorn);
        }
    }
    zel::ZelLoop::setApplicationFactory(nullptr);
    zel::ZelLoop::resetForTests();
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && bareTotal > 0.0) {
        state.counters["vorn_ms"] = 1000.0 * vornTotal / n;
        state.counters["bare_sdl_ms"] = 1000.0 * bareTotal / n;
        state.counters["ratio"] = vornTotal / bareTotal;
    }
}
BENCHMARK(BM_StartUpToFirstMenuAgainstBareSdl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
