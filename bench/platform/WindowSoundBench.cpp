// The input pump with nothing queued, a clear-and-swap frame of the window
// against a bare SDL program doing only that, and the mixer with 16 sounds.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Platform.h"
#include "platform/Sound.h"
#include "platform/Window.h"
#include "support/Files.h"
#include "support/WavWriter.h"

#include "BenchDisplay.h"

namespace {

void BM_EventPumpEmptyQueue(benchmark::State& state)
{
    benchsupport::Display::ensure();
    zel::Window window(1024, 768, 32, false);
    zel::Platform* platform = zel::Platform::get();
    // Handles whatever opening the window has queued, so that the timed calls below start from a
    // drained queue.
    platform->handleEvents(false);
    for (auto _ : state)
        platform->handleEvents(false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventPumpEmptyQueue);

void BM_WindowClearAndSwap(benchmark::State& state)
{
    benchsupport::Display::ensure();
    zel::Window window(1024, 768, 32, false);
    if (!window.hasVideoMode()) {
        state.SkipWithError("no video mode");
        return;
    }
    window.setSimulatedResolution(true, 1024, 768, true);
    glClearColor(0, 0, 0, 1);
    for (auto _ : state) {
        // glClear obeys the scissor test. Were it left on, only the scissor box would be cleared
        // and the frame would cost less than the bare one.
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        window.swapBuffers();
    }
    state.SetItemsProcessed(state.iterations());
}
// Wall-clock time, because a swap can wait on the display server and CPU time of this process
// would not show that wait.
BENCHMARK(BM_WindowClearAndSwap)->UseRealTime();

// The same frame written straight against SDL, with the same attributes.
void BM_BareSdlClearAndSwap(benchmark::State& state)
{
    benchsupport::Display::ensure();
    if (!benchsupport::openBareWindow()) {
        state.SkipWithError("no video mode");
        // The failed opening may already have started SDL, so this way out shuts it down as the
        // normal end does.
        SDL_Quit();
        return;
    }
    glClearColor(0, 0, 0, 1);
    SDL_Event event;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Takes and drops pending events, so the queue cannot fill up over a long run.
        while (SDL_PollEvent(&event)) {
        }
        SDL_GL_SwapBuffers();
    }
    state.SetItemsProcessed(state.iterations());
    SDL_Quit();
}
BENCHMARK(BM_BareSdlClearAndSwap)->UseRealTime();

// Writes a 16-bit stereo file of two sawtooth ramps with different steps, so the channels differ.
// A frame is four bytes, low byte first and left before right: 132300 frames give 529200 bytes of
// samples. The products stay within int up to some 40 million frames.
std::string wavFile(const std::string& path, int frames)
{
    std::string samples;
    for (int i = 0; i < frames; ++i) {
        // The unsigned step makes the shift below yield the plain high byte of a negative sample:
        // frame 0 is -10000, or 0xD8F0, stored as F0 D8.
        const auto left = static_cast<std::uint16_t>(static_cast<std::int16_t>((i * 37) % 20000 - 10000));
        const auto right = static_cast<std::uint16_t>(static_cast<std::int16_t>((i * 53) % 16000 - 8000));
        samples += static_cast<char>(left & 0xFF);
        samples += static_cast<char>(left >> 8);
        samples += static_cast<char>(right & 0xFF);
        samples += static_cast<char>(right >> 8);
    }
    testsupport::writeFile(path, testsupport::wavBytes(44100, 16, 2, samples));
    return path;
}

// One 4096-frame buffer holds 92.9 ms of sound; the mixer must take far less.
void BM_Mix16SoundsInto4096Frames(benchmark::State& state)
{
    benchsupport::Display::ensure();
    zel::Platform::get();
    const std::string path = wavFile("/tmp/zel_mix_bench.wav", 3 * 44100);
    std::vector<std::unique_ptr<zel::Sound>> sounds;
    for (int i = 0; i < 16; ++i) {
        sounds.push_back(std::make_unique<zel::Sound>(path.c_str(), 0));
        // The two levels cross over from sound to sound, from 0.3 and 0.9 for the first to 0.9 and
        // 0.3 for the last, so no two sounds share a pair.
        sounds.back()->play(true, 0.3f + 0.04f * static_cast<float>(i), 0.9f - 0.04f * static_cast<float>(i));
    }
    std::remove(path.c_str());
    SDL_PauseAudio(1); // only this loop mixes
    // Two channels of two bytes make four bytes a frame, 16384 in all.
    std::vector<std::uint8_t> buffer(4096 * 4);
    for (auto _ : state) {
        zel::Platform::mixAudio(nullptr, buffer.data(), static_cast<int>(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
    // The sounds must go first, while the platform they were played on still exists.
    sounds.clear();
    zel::Platform::destroy();
}
BENCHMARK(BM_Mix16SoundsInto4096Frames)->Unit(benchmark::kMillisecond);

} // namespace
