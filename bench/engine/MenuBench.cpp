// A standard menu of 200 labelled buttons made from a layout, entered through
// the state machine: the CPU time of its update (every widget polls the
// pointer) and of its render (background fill, widgets, text areas) per
// frame, and the heap allocations each makes per frame once entered, counted
// by the program's replaced operator new.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "application/ZelLoop.h"
#include "layout/LayoutHandler.h"
#include "loop/StatesMachine.h"
#include "menu/StandardMenu.h"
#include "platform/Window.h"
#include "render/ImageHandler.h"

#include "AllocationCounter.h"
#include "BenchLoop.h"
#include "support/BmpWriter.h"
#include "support/ScratchFolder.h"

namespace {

const std::string& benchFolder()
{
    static const testsupport::ScratchFolder folder;
    if (folder.path.empty())
        std::abort();
    return folder.path;
}

// A one-colour BMP, two pixels larger each way than the image it gives once
// its texel margin is off.
std::string writeBitmap(const char* name, int width, int height)
{
    const std::string bitmap = benchFolder() + "/" + name;
    testsupport::writeBmp24(bitmap, width, height, [](int, int) { return testsupport::Bgr{120, 80, 40}; });
    return bitmap;
}

std::string writeButtonBitmap()
{
    static const std::string bitmap = writeBitmap("menubutton.bmp", 130, 34);
    return bitmap;
}

std::string writeBackgroundBitmap()
{
    static const std::string bitmap = writeBitmap("background.bmp", 1026, 770);
    return bitmap;
}

// The program's image flags, set at its start-up.
void setImageFlags()
{
    zel::ImageHandler::setDefaultImageFlags(0xAF);
}

// Buttons of 128 x 32 in ten columns and twenty rows, as a script's "init"
// block would describe them.
class BenchMenu : public zel::StandardMenu {
public:
    explicit BenchMenu(int count) : StandardMenu("BenchMenu", true)
    {
        const std::string bitmap = writeButtonBitmap();
        zel::ImageHandler::getInstance()->loadBitmap(bitmap.c_str(), 2, 1, 1.0f);
        zel::LayoutHandler::defineLayout("benchmenu");
        zel::LayoutHandler::defineFont((benchsupport::sourceRoot() + "/data/Fonts/DejaVuSans-14.fnt").c_str(), 0);
        for (int i = 0; i < count; ++i) {
            const zel::String name = zel::String("button") + i;
            zel::LayoutHandler::defineWidget(name, 1);
            zel::LayoutHandler::defineWidgetPosition(4 + (i % 10) * 102, 4 + (i / 10) * 38);
            zel::LayoutHandler::defineWidgetSize(96, 32);
            zel::LayoutHandler::defineWidgetImage(bitmap.c_str(), 1 | 8);
            zel::LayoutHandler::defineWidgetText(zel::String("Item ") + i);
            addWidget(name, "", "");
        }
        setLayout("benchmenu");
    }
};

// The loop runs until the menu is entered and its fade has ended.
bool enter(zel::ZelLoop& loop, BenchMenu& menu)
{
    for (int frame = 0; frame < 2000; ++frame) {
        loop.runOneFrame();
        if (zel::StatesMachine::getCurrentState() == &menu &&
            zel::StatesMachine::getTransitionPhase() == zel::StatesMachine::PHASE_IDLE &&
            zel::StatesMachine::getStateCallCount() == 0 && menu.getAlpha() >= 1.0f)
            break;
        ::usleep(1000);
    }
    return zel::StatesMachine::getCurrentState() == &menu;
}

enum class Step { UPDATE, RENDER };

void runMenu(benchmark::State& state, Step step)
{
    benchsupport::BenchLoop loop("BenchMenu", &setImageFlags);
    if (!loop.hasVideoMode()) {
        state.SkipWithError("no video mode");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const bool background = state.range(1) != 0;
    BenchMenu menu(count);
    if (background) {
        const std::string bitmap = writeBackgroundBitmap();
        zel::ImageHandler::getInstance()->loadBitmap(bitmap.c_str(), 2, 1, 1.0f);
        menu.setMenuOverlay(bitmap.c_str(), 1, 1);
    }
    if (!enter(loop.get(), menu) || (count > 0 && menu.getWidget("button0") == nullptr) ||
        (background && menu.getBackgroundImage() == nullptr)) {
        state.SkipWithError("menu not entered");
        return;
    }
    // A few frames more so textures and text layouts exist.
    loop.runFrames(5);

    std::uint64_t counted = 0;
    for (auto _ : state) {
        const std::uint64_t before = benchsupport::allocationCount();
        if (step == Step::UPDATE) {
            menu.update();
        } else {
            menu.render();
        }
        counted += benchsupport::allocationCount() - before;
        if (step == Step::RENDER) {
            // Show the frame so commands do not pile up; not part of the
            // menu's own time.
            state.PauseTiming();
            benchsupport::BenchLoop::window()->swapBuffers();
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(counted) / static_cast<double>(state.iterations()));
    state.counters["widgets"] = count;
    state.counters["background"] = background ? 1 : 0;
}

void BM_MenuUpdate(benchmark::State& state)
{
    runMenu(state, Step::UPDATE);
}

void BM_MenuRender(benchmark::State& state)
{
    runMenu(state, Step::RENDER);
}

// Arguments: widgets, and 1 for a background image (0: the menu fills the
// frame black).
BENCHMARK(BM_MenuUpdate)->Args({200, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuRender)->Args({0, 0})->Args({200, 0})->Args({0, 1})->Args({200, 1})->Unit(benchmark::kMicrosecond);

} // namespace
