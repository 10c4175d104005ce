#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include <time.h>

namespace benchsupport {

// The middle value of a benchmark's per-iteration figures: steadier than the
// mean on a machine that others share.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The thread's own processor time, in milliseconds: on a machine shared with
// other work the wall clock also counts the waits for a processor.
inline double cpuMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return 1e3 * static_cast<double>(now.tv_sec) + 1e-6 * static_cast<double>(now.tv_nsec);
}

// Milliseconds a step takes: the mean of as many runs as fill a few
// milliseconds, so that a step far shorter than a busy machine's noise is
// still timed; one run when a single one is longer.
template <class Step> double msPerRun(Step step)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int runs = 0;
    do {
        step();
        ++runs;
    } while (Clock::now() - start < std::chrono::milliseconds(5));
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / runs;
}

// Two steps timed one after the other in every iteration, so a busy machine
// slows both alike; medians in milliseconds, and of the second's time over
// the first's, by the wall clock and by the thread's processor time.
class PairedTimes {
public:
    template <class First, class Second> void run(First first, Second second)
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        const double cpuStart = cpuMilliseconds();
        first();
        const Clock::time_point middle = Clock::now();
        const double cpuMiddle = cpuMilliseconds();
        second();
        const Clock::time_point end = Clock::now();
        const double cpuEnd = cpuMilliseconds();
        firstMs.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
        secondMs.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
        ratios.push_back(secondMs.back() / firstMs.back());
        secondCpuMs.push_back(cpuEnd - cpuMiddle);
        cpuRatios.push_back((cpuEnd - cpuMiddle) / (cpuMiddle - cpuStart));
    }
    double first() const { return median(firstMs); }
    double second() const { return median(secondMs); }
    // The second's processor time, which others' work does not stretch.
    double secondCpu() const { return median(secondCpuMs); }
    double secondOverFirst() const { return median(ratios); }
    double cpuSecondOverFirst() const { return median(cpuRatios); }

private:
    std::vector<double> firstMs;
    std::vector<double> secondMs;
    std::vector<double> secondCpuMs;
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
};

// A step's wall and processor time in milliseconds: on a loaded machine
// others' work stretches the first, not the second.
struct Took {
    double wallMs = 0;
    double cpuMs = 0;
};

inline double processorMs()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

template <class Step> Took took(Step step)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = processorMs();
    step();
    Took result;
    result.cpuMs = processorMs() - cpuStart;
    result.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    return result;
}

} // namespace benchsupport
