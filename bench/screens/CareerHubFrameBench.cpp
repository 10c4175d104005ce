// Frame time on the career hub: the real program's "MenuGameMain" with its
// screen, script and theme, idle after a new career, under the software
// renderer. Each iteration times one hub frame, one empty frame (the swap and
// a clear) and, for reference, the engine's frame without a state (which fills
// a black rectangle over the clear), in the same window; each ends with
// glFinish, so the renderer's deferred work counts in the frame that made it.
// On a busy machine the swap dominates them all and varies a lot, hence the
// median of the differences beside the means.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "CareerProgram.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double frameBudgetMs = 1000.0 / 60.0;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    return values[middle];
}

// Sum of the mean red, green and blue of the frame just drawn: a hub that
// draws nothing would make the figures meaningless.
int brightnessOfDrawnFrame()
{
    const int width = zel::Window::getCurrent()->getRealWidth();
    const int height = zel::Window::getCurrent()->getRealHeight();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    double sum = 0.0;
    for (unsigned char value : pixels)
        sum += value;
    return static_cast<int>(3.0 * sum / static_cast<double>(pixels.size()));
}

void BM_CareerHubFrameAgainstEmptyFrame(benchmark::State& state)
{
    std::vector<double> hubFrames;
    std::vector<double> emptyFrames;
    std::vector<double> engineEmptyFrames;
    {
        careerbench::CareerProgram program;
        if (program.failed() || !program.newCareer()) {
            std::printf("%s\n", program.report().c_str());
            state.SkipWithError(program.error.c_str());
            return;
        }
        // Textures and glyphs are loaded and the driver's caches warm.
        for (int i = 0; i < 120; ++i)
            program.frame();
        glFinish();
        if (brightnessOfDrawnFrame() < 150) {
            state.SkipWithError("the hub draws nothing");
            return;
        }
        std::printf("Renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

        for (auto _ : state) {
            const Clock::time_point hubStart = Clock::now();
            program.frame();
            glFinish();
            const double hub = millisecondsSince(hubStart);

            const Clock::time_point emptyStart = Clock::now();
            careerbench::CareerProgram::emptyFrame();
            glFinish();
            emptyFrames.push_back(millisecondsSince(emptyStart));

            const Clock::time_point engineEmptyStart = Clock::now();
            careerbench::CareerProgram::engineEmptyFrame();
            glFinish();
            engineEmptyFrames.push_back(millisecondsSince(engineEmptyStart));

            hubFrames.push_back(hub);
            state.SetIterationTime(hub / 1000.0);
        }
        if (zel::StatesMachine::getCurrentState()->getName() != "MenuGameMain")
            state.SkipWithError("the hub was left while timing");
    }
    if (hubFrames.empty())
        return;
    double hubTotal = 0.0;
    double emptyTotal = 0.0;
    double engineEmptyTotal = 0.0;
    std::vector<double> extras;
    for (std::size_t i = 0; i < hubFrames.size(); ++i) {
        hubTotal += hubFrames[i];
        emptyTotal += emptyFrames[i];
        engineEmptyTotal += engineEmptyFrames[i];
        extras.push_back(hubFrames[i] - emptyFrames[i]);
    }
    const double n = static_cast<double>(hubFrames.size());
    const double hubMs = hubTotal / n;
    const double emptyMs = emptyTotal / n;
    const double engineEmptyMs = engineEmptyTotal / n;
    const double extraMs = hubMs - emptyMs;
    const double extraMedian = median(extras);
    state.counters["hub_ms"] = hubMs;
    state.counters["empty_ms"] = emptyMs;
    state.counters["hub_extra_ms"] = extraMs;
    state.counters["hub_extra_median_ms"] = extraMedian;
    state.counters["extra_pct_of_16.7ms"] = 100.0 * extraMs / frameBudgetMs;
    state.counters["engine_empty_ms"] = engineEmptyMs;
    std::printf("Career hub frame %.3f ms, empty frame %.3f ms, the engine's frame without a state %.3f ms "
                "(medians %.3f, %.3f and %.3f ms)\n",
                hubMs, emptyMs, engineEmptyMs, median(hubFrames), median(emptyFrames), median(engineEmptyFrames));
    std::printf("The hub costs %.3f ms more than the empty frame, %.1f%% of the %.1f ms frame (goal at most 10%%); "
                "median of the differences %.3f ms, %.1f%%\n",
                extraMs, 100.0 * extraMs / frameBudgetMs, frameBudgetMs, extraMedian,
                100.0 * extraMedian / frameBudgetMs);
}
BENCHMARK(BM_CareerHubFrameAgainstEmptyFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

} // namespace
