/*
 * Measures elapsed time as the ticks since startTick plus what earlier runs left in accumulated;
 * laps and the frame limiter are built on that same reading, so a pause freezes them too. The
 * limiter and delay sleep through one replaceable function shared by all timers. The date and time
 * getters are separate and read the local wall clock at each call.
 */
#include "platform/Timer.h"

#include <SDL.h>
#include <ctime>

#include "foundation/TickSource.h"
#include "foundation/WallClock.h"

namespace zel {
namespace {

void sdlSleep(std::uint32_t milliseconds)
{
    SDL_Delay(milliseconds);
}

Timer::SleepFunction& sleeper()
{
    static Timer::SleepFunction current = &sdlSleep;
    return current;
}

std::tm now()
{
    return WallClock::local();
}

} // namespace

Timer::Timer()
{
    reset();
    // Called only to set the lap mark, so it must follow the reset that fixes startTick.
    lap();
}

Timer::~Timer() = default;

void Timer::reset()
{
    startTick = getTicks();
    accumulated = 0;
    paused = false;
}

void Timer::pause()
{
    if (paused)
        return;
    // Read before paused is set, since a paused timer returns the old accumulated.
    accumulated = getMilliseconds();
    paused = true;
}

void Timer::resume()
{
    if (!paused)
        return;
    // A fresh start leaves the pause out: 300 ms run, 1000 paused and 50 more give 350.
    startTick = getTicks();
    paused = false;
}

std::uint32_t Timer::getMilliseconds() const
{
    if (paused)
        return accumulated;
    return getTicks() - startTick + accumulated;
}

float Timer::getSeconds() const
{
    return static_cast<float>(getMilliseconds() / 1000.0);
}

std::uint32_t Timer::lap()
{
    const std::uint32_t elapsed = getMilliseconds() - lapMark;
    lapMark = getMilliseconds();
    return elapsed;
}

float Timer::lapSeconds()
{
    return static_cast<float>(lap() / 1000.0);
}

bool Timer::isPaused() const
{
    return paused;
}

void Timer::delay(std::uint32_t milliseconds)
{
    sleeper()(milliseconds);
}

void Timer::limitFrameRate(std::uint32_t framesPerSecond)
{
    if (framesPerSecond == 0)
        return;
    // The first call has no earlier frame to measure from, so it only sets the mark.
    if (!limiterStarted) {
        limiterStarted = true;
        limiterFrameMark = getMilliseconds();
        return;
    }
    // At 60 fps this is 16 ms, so the deadline is 6 ms after the mark. A reading 4 ms in leaves
    // 12, and with a previous delay of 0 the sleep is 6.
    const std::uint32_t frameTime = static_cast<std::uint32_t>(1000.0 / framesPerSecond);
    const std::uint32_t frameEnd = limiterFrameMark + frameTime;
    const std::uint32_t deadline = frameEnd - 10u;
    double next;
    if (getMilliseconds() < deadline) {
        // The clock may pass the frame's end between the two readings: the
        // remainder is then clamped to 0, never a negative sleep.
        const std::int32_t remaining = static_cast<std::int32_t>(frameEnd - getMilliseconds());
        next = 0.5 * limiterDelay + 0.5 * (remaining > 0 ? remaining : 0);
    } else {
        // A late frame still sleeps a little, so the limiter never starves.
        next = 0.5 * limiterDelay + 5.0;
    }
    limiterDelay = static_cast<std::int32_t>(next);
    delay(static_cast<std::uint32_t>(limiterDelay));
    // Marked after the sleep, so the next frame's time starts here.
    limiterFrameMark = getMilliseconds();
}

std::uint32_t Timer::getTicks()
{
    return TickSource::get();
}

int Timer::getYear()
{
    return now().tm_year + 1900;
}

int Timer::getMonth()
{
    // tm_mon counts from 0, so January is 1 here.
    return now().tm_mon + 1;
}

int Timer::getDay()
{
    return now().tm_mday;
}

int Timer::getHour()
{
    return now().tm_hour;
}

int Timer::getMinute()
{
    return now().tm_min;
}

int Timer::getSecond()
{
    return now().tm_sec;
}

void Timer::setSleepFunction(SleepFunction sleep)
{
    sleeper() = sleep ? sleep : &sdlSleep;
}

} // namespace zel
