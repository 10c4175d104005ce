// The finish-mission screen's poll every 8 seconds, in a simulator folder of
// 20,000 logs of earlier missions: with nothing new, with a change of the
// folder before every poll (each poll lists it and looks every entry up in
// the earlier listing), and with a new log of 100,000 planes whose mission
// still runs (it books nothing). Each poll against a listing of the folder
// in the same iteration, and against the frame budget. Then the reading of a
// log of many planes, at a tenth of the size and at the size, against plain
// reads of its bytes: a linear cost grows tenfold.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "career/CombatReport.h"
#include "career/Configuration.h"
#include "career/MissionGenerator.h"
#include "foundation/TickSource.h"
#include "missionlog/MissionLogWriter.h"
#include "platform/Directory.h"
#include "screens/MenuGameFinishMission.h"
#include "support/ScratchFolder.h"

namespace {

using benchsupport::cpuMilliseconds;
using benchsupport::median;
using benchsupport::QuietStandardError;

using Clock = std::chrono::steady_clock;

constexpr double frameBudgetMs = 1000.0 / 60.0;
constexpr int oldLogCount = 20000;
constexpr int planeCount = 100000;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A log of that many planes, its mission still running: spawns, take-offs and
// a fifth as many hits again. Split as the simulator splits it.
std::string writePlanesLog(const std::string& base, int planes)
{
    std::vector<MissionLogWriter::Plane> flight;
    flight.reserve(static_cast<std::size_t>(planes));
    for (int i = 0; i < planes; ++i) {
        const bool german = i % 2 == 0;
        flight.push_back({"Pilot " + std::to_string(i), german ? 501 : 102, german ? "Albatros D.III" : "SPAD 13"});
    }
    MissionLogWriter writer(flight, 29u);
    writer.generate(3 * planes + planes / 5, false);
    if (!writer.writeFiles(base, 100000))
        std::abort();
    return base;
}

// A fake simulator folder for the whole run: its "data" folder holds the old
// logs, and the settings name it.
struct SimulatorFolder {
    SimulatorFolder()
    {
        if (root.empty())
            std::abort();
        const std::string rof = root + "/RoF";
        if (std::system(("mkdir -p '" + rof + "/bin_game/release' '" + rof + "/data/Missions'").c_str()) != 0)
            std::abort();
        std::ofstream(rof + "/bin_game/release/ROF.exe") << "x";
        data = rof + "/data";
        for (int i = 0; i < oldLogCount; ++i) {
            char name[96];
            std::snprintf(name, sizeof name, "/missionReport(2016-%02d-%02d_%05d)[0].txt", 1 + i % 12, 1 + i % 28, i);
            std::ofstream(data + name) << "T:0 AType:15 VER:18\r\nT:1 AType:0 GDate:1916.5.1\r\n";
        }
        std::ofstream(root + "/vornsettings.ini") << "rof.directory = " << rof << "\n";
        Configuration::reset();
        Configuration::load((root + "/vornsettings.ini").c_str());
        // The listing the generator takes when it writes the mission.
        logFolderBefore = zel::Directory((data + "\\").c_str(), "*[0]*.txt");
        if (logFolderBefore.getCount() != static_cast<unsigned>(oldLogCount))
            std::abort();
    }
    testsupport::ScratchFolder scratch;
    std::string root = scratch.path;
    std::string data;
    zel::Directory logFolderBefore;
};

SimulatorFolder& simulator()
{
    static SimulatorFolder folder;
    return folder;
}

std::uint32_t ticks = 0;

// Puts the folder's time seconds into the past, as if its last entry had been
// made then: a listing stands only while that time stays.
void ageFolder(const std::string& folder, int seconds)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - seconds, 0}};
    if (::utimensat(AT_FDCWD, folder.c_str(), times, 0) != 0)
        std::abort();
}

// Polls as the screen does while the player flies: the window is there and 8
// seconds pass between polls. The first poll after entering is not timed: it
// is where a new log is read the first time. With a change before every
// poll, each poll lists the folder again and looks every entry up in the
// earlier listing.
void poll(benchmark::State& state, bool newLog, bool changeEachPoll)
{
    SimulatorFolder& folder = simulator();
    const std::string logBase = folder.data + "/missionReport(2017-03-10_23-26-10)[0].txt";
    if (newLog)
        writePlanesLog(logBase, planeCount);
    ageFolder(folder.data, 60);
    QuietStandardError quiet;
    zel::TickSource::set([] { return ticks; });
    MenuGameFinishMission::setWindowGate([] { return true; });
    std::vector<double> pollMs;
    std::vector<double> pollCpuMs;
    std::vector<double> listingCpuMs;
    std::vector<double> ratios;
    {
        // No flight: the logs are read and mapped to nobody.
        MissionGenerator generator;
        generator.logFolderBefore = folder.logFolderBefore;
        MenuGameFinishMission screen(&generator);
        screen.onEnter();
        screen.update();
        int change = 0;
        zel::Directory listing;
        for (auto _ : state) {
            if (changeEachPoll)
                ageFolder(folder.data, 60 + ++change % 2);
            ticks += MenuGameFinishMission::pollPeriodMilliseconds + 1;
            const Clock::time_point start = Clock::now();
            const double cpuStart = cpuMilliseconds();
            screen.update();
            pollCpuMs.push_back(cpuMilliseconds() - cpuStart);
            pollMs.push_back(millisecondsSince(start));
            const double listed = cpuMilliseconds();
            listing.clear();
            listing.list((folder.data + "\\").c_str(), "*[0]*.txt");
            benchmark::DoNotOptimize(listing.getCount());
            listingCpuMs.push_back(cpuMilliseconds() - listed);
            ratios.push_back(pollCpuMs.back() / listingCpuMs.back());
        }
    }
    MenuGameFinishMission::setWindowGate(nullptr);
    zel::TickSource::set(nullptr);
    if (newLog)
        std::system(("rm -f '" + folder.data + "/missionReport(2017-03-10_23-26-10)'*").c_str());
    state.counters["poll_ms"] = median(pollMs);
    state.counters["poll_cpu_ms"] = median(pollCpuMs);
    state.counters["listing_cpu_ms"] = median(listingCpuMs);
    state.counters["poll_per_listing"] = median(ratios);
    state.counters["poll_per_frame"] = median(pollMs) / frameBudgetMs;
}

void pollAmongOldLogs(benchmark::State& state)
{
    poll(state, false, false);
}
BENCHMARK(pollAmongOldLogs)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void pollAmongOldLogsAfterEachChange(benchmark::State& state)
{
    poll(state, false, true);
}
BENCHMARK(pollAmongOldLogsAfterEachChange)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void pollWithALogOfManyPlanesThatBooksNothing(benchmark::State& state)
{
    poll(state, true, false);
}
BENCHMARK(pollWithALogOfManyPlanesThatBooksNothing)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The bytes of the log's files through fread in 64 KB blocks.
std::size_t freadLog(const std::string& base, std::vector<char>& buffer)
{
    const std::string stem = base.substr(0, base.rfind("[0]"));
    std::size_t bytes = 0;
    for (int n = 0;; ++n) {
        std::FILE* file = std::fopen((stem + "[" + std::to_string(n) + "].txt").c_str(), "rb");
        if (file == nullptr)
            return bytes;
        std::size_t got;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
            bytes += got;
        std::fclose(file);
    }
}

// Both sizes in every iteration, so a busy machine slows both alike; the
// medians of the read at each size, of its ratio to fread of the same bytes,
// and of the growth from the small log to the large one.
void readLogsOfManyPlanes(benchmark::State& state)
{
    SimulatorFolder& folder = simulator();
    const int sizes[2] = {planeCount / 10, planeCount};
    std::string bases[2];
    for (int s = 0; s < 2; ++s)
        bases[s] = writePlanesLog(folder.root + "/planes" + std::to_string(sizes[s]) + "[0].txt", sizes[s]);
    QuietStandardError quiet;
    CombatReport report(nullptr);
    std::vector<char> buffer(1 << 16);
    std::vector<double> readMs[2];
    std::vector<double> perFread[2];
    std::vector<double> growth;
    std::size_t entries = 0;
    for (auto _ : state) {
        for (int s = 0; s < 2; ++s) {
            const Clock::time_point start = Clock::now();
            report.clear();
            report.loadLog(bases[s].c_str());
            readMs[s].push_back(millisecondsSince(start));
            entries = report.getEntries().size();
            const Clock::time_point read = Clock::now();
            benchmark::DoNotOptimize(freadLog(bases[s], buffer));
            perFread[s].push_back(readMs[s].back() / millisecondsSince(read));
        }
        growth.push_back(readMs[1].back() / readMs[0].back());
    }
    if (entries != static_cast<std::size_t>(planeCount))
        state.SkipWithError("the log did not read as one entry a plane");
    state.counters["small_ms"] = median(readMs[0]);
    state.counters["large_ms"] = median(readMs[1]);
    state.counters["small_per_fread"] = median(perFread[0]);
    state.counters["large_per_fread"] = median(perFread[1]);
    state.counters["growth"] = median(growth);
}
BENCHMARK(readLogsOfManyPlanes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
