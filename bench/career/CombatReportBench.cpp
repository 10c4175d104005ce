// Reading and analysing a long mission log, as the finish-mission screen does
// every 8 seconds while a mission runs, against plain fread of the same files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "career/CombatReport.h"
#include "career/MissionGenerator.h"
#include "missionlog/MissionLogWriter.h"
#include "support/ScratchFolder.h"

namespace {

using benchsupport::cpuMilliseconds;
using benchsupport::median;
using benchsupport::QuietStandardError;

const int fileCount = 200;
const int lineCount = 100000;

// One generated mission for the whole run: 24 planes, 100,000 lines in 200 files.
struct GeneratedMission {
    GeneratedMission()
    {
        if (folder.empty())
            std::abort();
        std::vector<MissionLogWriter::Plane> flight;
        for (int i = 0; i < 24; ++i) {
            const bool german = i % 2 == 0;
            flight.push_back({"Pilot " + std::to_string(i), german ? 501 : 102, german ? "Albatros D.III" : "SPAD 13"});
            FlightEntry entry;
            entry.pilot = i;
            entry.name = flight.back().name;
            entry.country = flight.back().country;
            generator.flights.push_back(entry);
        }
        // Each continuation file repeats the version line.
        const int perFile = lineCount / fileCount;
        MissionLogWriter writer(flight, 11u);
        writer.generate(lineCount - (fileCount - 1));
        base = folder + "/missionReport(2017-03-10_23-26-10)[0].txt";
        if (!writer.writeFiles(base, perFile) || writer.fileCount(perFile) != fileCount)
            std::abort();
        for (int n = 0; n < fileCount; ++n)
            files.push_back(folder + "/missionReport(2017-03-10_23-26-10)[" + std::to_string(n) + "].txt");
    }

    testsupport::ScratchFolder scratch;
    std::string folder = scratch.path;
    std::string base;
    std::vector<std::string> files;
    MissionGenerator generator;
};

GeneratedMission& mission()
{
    static GeneratedMission generated;
    return generated;
}

// The one report of the finish-mission screen, kept for the whole run as the
// screen keeps it. Its buffers grow on the first read; a fresh report per
// benchmark run would time that growth (page faults of tens of MB) over and
// over instead of the reads every 8 seconds.
CombatReport& screenReport()
{
    static CombatReport report(&mission().generator.flights);
    static const bool warm = report.loadLog(mission().base);
    (void)warm;
    return report;
}

void readAndAnalyse(benchmark::State& state)
{
    GeneratedMission& m = mission();
    benchsupport::QuietStandardError quiet;
    CombatReport& report = screenReport();
    std::size_t lines = 0;
    for (auto _ : state) {
        report.clear();
        if (!report.loadLog(m.base))
            state.SkipWithError("the generated mission did not read as finished");
        lines = report.getParsedLines().size();
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(readAndAnalyse)->Unit(benchmark::kMillisecond);

// The analysis alone, on the lines read once: what the reading above adds to it.
void analyseReadLog(benchmark::State& state)
{
    GeneratedMission& m = mission();
    benchsupport::QuietStandardError quiet;
    CombatReport& report = screenReport();
    report.clear();
    report.loadLog(m.base);
    for (auto _ : state)
        benchmark::DoNotOptimize(report.analyse());
    state.counters["lines"] = static_cast<double>(report.getParsedLines().size());
}
BENCHMARK(analyseReadLog)->Unit(benchmark::kMillisecond);

// The bytes of the files through fread in 64 KB blocks; 0 when one cannot be opened.
std::size_t freadAll(const std::vector<std::string>& files, std::vector<char>& buffer)
{
    std::size_t bytes = 0;
    for (const std::string& name : files) {
        std::FILE* file = std::fopen(name.c_str(), "rb");
        if (file == nullptr)
            return 0;
        std::size_t got;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
            bytes += got;
        std::fclose(file);
    }
    return bytes;
}

void plainFread(benchmark::State& state)
{
    GeneratedMission& m = mission();
    std::vector<char> buffer(1 << 16);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = freadAll(m.files, buffer);
        if (bytes == 0) {
            state.SkipWithError("cannot open a log file");
            break;
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(plainFread)->Unit(benchmark::kMillisecond);

// The medians of a report's time, a plain read's time of its files and their
// ratio, by the wall clock and by the thread's processor time.
struct AgainstFread {
    double reportMs;
    double freadMs;
    double ratio;
    double cpuRatio;
};

// Both in every iteration, so a busy machine slows both alike.
AgainstFread timeAgainstFread(benchmark::State& state, CombatReport& report, const std::string& base,
                              const std::vector<std::string>& files)
{
    using Clock = std::chrono::steady_clock;
    std::vector<char> buffer(1 << 16);
    std::vector<double> reportMs;
    std::vector<double> freadMs;
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const double cpuStart = cpuMilliseconds();
        report.clear();
        if (!report.loadLog(base))
            state.SkipWithError("the generated mission did not read as finished");
        const Clock::time_point read = Clock::now();
        const double cpuRead = cpuMilliseconds();
        benchmark::DoNotOptimize(freadAll(files, buffer));
        const Clock::time_point end = Clock::now();
        const double cpuEnd = cpuMilliseconds();
        reportMs.push_back(std::chrono::duration<double, std::milli>(read - start).count());
        freadMs.push_back(std::chrono::duration<double, std::milli>(end - read).count());
        ratios.push_back(reportMs.back() / freadMs.back());
        cpuRatios.push_back((cpuRead - cpuStart) / (cpuEnd - cpuRead));
    }
    const AgainstFread medians{median(reportMs), median(freadMs), median(ratios), median(cpuRatios)};
    state.counters["report_ms"] = medians.reportMs;
    state.counters["fread_ms"] = medians.freadMs;
    state.counters["ratio"] = medians.ratio;
    state.counters["cpu_ratio"] = medians.cpuRatio;
    return medians;
}

// The goal is a ratio of 3 at most, of the processor time as of the wall clock.
void readAndAnalyseAgainstFread(benchmark::State& state)
{
    GeneratedMission& m = mission();
    benchsupport::QuietStandardError quiet;
    timeAgainstFread(state, screenReport(), m.base, m.files);
}
BENCHMARK(readAndAnalyseAgainstFread)->Unit(benchmark::kMillisecond);

// A log of many planes, as a server's multiplayer missions write them: 1x is
// 1,000 planes, 10x and 100x ten and a hundred times as many, every plane
// with the same few lines. The first 24 planes are the generated flight's.
struct ScaledMission {
    explicit ScaledMission(int scale)
    {
        if (folder.empty())
            std::abort();
        const int planes = 1000 * scale;
        std::vector<MissionLogWriter::Plane> flight;
        for (int i = 0; i < planes; ++i) {
            const bool german = i % 2 == 0;
            flight.push_back({"Pilot " + std::to_string(i), german ? 501 : 102, german ? "Albatros D.III" : "SPAD 13"});
        }
        MissionLogWriter writer(flight, 17u);
        writer.generate(8 * planes);
        base = folder + "/missionReport(2017-03-10_23-26-10)[0].txt";
        const int perFile = 5000;
        if (!writer.writeFiles(base, perFile))
            std::abort();
        for (int n = 0; n < writer.fileCount(perFile); ++n)
            files.push_back(folder + "/missionReport(2017-03-10_23-26-10)[" + std::to_string(n) + "].txt");
    }

    testsupport::ScratchFolder scratch;
    std::string folder = scratch.path;
    std::string base;
    std::vector<std::string> files;
};

// The report against a plain read of the same files, both in every
// iteration: a report that grows no faster than its log keeps the same
// ratio at every size.
void scaledLogAgainstFread(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    // Its generator holds the flight of the first 24 planes, which the report maps.
    mission();
    const ScaledMission scaled(scale);
    benchsupport::QuietStandardError quiet;
    CombatReport report(&mission().generator.flights);
    report.loadLog(scaled.base);
    const AgainstFread medians = timeAgainstFread(state, report, scaled.base, scaled.files);
    state.counters["planes"] = 1000.0 * scale;
    state.counters["lines"] = static_cast<double>(report.getParsedLines().size());
    std::printf("%dx log (%d planes): report %.1f ms, plain read %.2f ms, ratio %.1f (processor time %.1f)\n", scale,
                1000 * scale, medians.reportMs, medians.freadMs, medians.ratio, medians.cpuRatio);
}
BENCHMARK(scaledLogAgainstFread)->Arg(1)->Arg(10)->Arg(100)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
