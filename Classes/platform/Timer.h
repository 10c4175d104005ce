#pragma once

#include <cstdint>

namespace zel {

// Millisecond stopwatch over the engine's tick count (SDL's counter once the
// platform has started; tests install their own through zel::TickSource).
// All differences are taken modulo 2^32, so a wrap of the counter is harmless.
class Timer {
public:
    Timer();
    virtual ~Timer();

    void reset();
    void pause();
    void resume();
    std::uint32_t getMilliseconds() const;
    float getSeconds() const;
    // Time since the previous lap (or construction); a reset does not move the mark.
    std::uint32_t lap();
    float lapSeconds();
    bool isPaused() const;

    void delay(std::uint32_t milliseconds);
    // Sleeps at the end of a frame so that frames last about 1000 / fps ms,
    // smoothing the sleep over frames. fps 0 does nothing.
    void limitFrameRate(std::uint32_t framesPerSecond);

    static std::uint32_t getTicks();
    static int getYear();
    static int getMonth();
    static int getDay();
    static int getHour();
    static int getMinute();
    static int getSecond();

    // What delay and the limiter sleep with: SDL_Delay, or a test's recorder.
    // nullptr restores SDL_Delay.
    using SleepFunction = void (*)(std::uint32_t milliseconds);
    static void setSleepFunction(SleepFunction sleep);

private:
    std::uint32_t startTick = 0;
    std::uint32_t accumulated = 0;
    bool paused = false;
    bool limiterStarted = false;
    std::uint32_t limiterFrameMark = 0;
    std::int32_t limiterDelay = 0;
    std::uint32_t lapMark = 0;
};

} // namespace zel
