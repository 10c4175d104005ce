// An empty frame (clear and swap) through the main loop, against a bare SDL
// program doing the same in the same run and on the same display. The loop
// clears with the canvas's fill, which draws a rectangle over the cleared
// picture, so each side runs both with that fill and with a buffer clear alone.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "loop/State.h"
#include "loop/StatesMachine.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "render/Canvas.h"

#include "BenchDisplay.h"
#include "BenchLoop.h"

namespace {

// Clears the frame as the program's blank screen does (a fill: clear, then an
// opaque black rectangle over the picture), or with the buffer clear alone.
class EmptyState : public zel::State {
public:
    explicit EmptyState(bool fill) : zel::State("Empty", 0), fill(fill) {}
    void render() override
    {
        zel::Canvas* canvas = benchsupport::BenchLoop::window()->getCanvas();
        if (fill)
            canvas->fillOpaque(0);
        else
            canvas->clear();
    }
    void update() override {}
    void reset() override {}
    void onFirstEnter() override {}
    void onEnter() override {}
    void onEntered() override {}
    void onLeaving() override {}
    void onLeave() override {}
    void onPause() override {}
    void onContinue() override {}
    void onEvent(zel::Widget*, int) override {}

private:
    bool fill;
};

// Argument 1: the frame is cleared with a fill; 0: with a buffer clear.
void BM_LoopEmptyFrame(benchmark::State& state)
{
    EmptyState empty(state.range(0) != 0);
    benchsupport::BenchLoop loop("Empty");
    if (!loop.hasVideoMode()) {
        state.SkipWithError("no video mode");
        return;
    }
    // Past the blank frames and the first state's start.
    loop.runFrames(20);
    for (auto _ : state)
        loop.get().runOneFrame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoopEmptyFrame)->Arg(1)->Arg(0)->UseRealTime();

// The same frame written straight against SDL, with the same attributes.
// Argument 1: cleared as the loop's fill does it (buffer clear, an opaque
// black quad over the picture, a depth clear); 0: the buffer clear alone.
void BM_BareSdlEmptyFrame(benchmark::State& state)
{
    benchsupport::Display::ensure();
    const bool fill = state.range(0) != 0;
    if (!benchsupport::openBareWindow()) {
        state.SkipWithError("no video mode");
        SDL_Quit();
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1024, 768, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    SDL_Event event;
    for (auto _ : state) {
        while (SDL_PollEvent(&event)) {
        }
        SDL_GL_SwapBuffers();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (fill) {
            glColor4f(0, 0, 0, 1);
            glBegin(GL_TRIANGLE_STRIP);
            glVertex2f(0, 0);
            glVertex2f(1025, 0);
            glVertex2f(0, 769);
            glVertex2f(1025, 769);
            glEnd();
            glClear(GL_DEPTH_BUFFER_BIT);
        }
    }
    state.SetItemsProcessed(state.iterations());
    SDL_Quit();
}
BENCHMARK(BM_BareSdlEmptyFrame)->Arg(1)->Arg(0)->UseRealTime();

} // namespace
