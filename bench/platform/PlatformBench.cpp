// Folder listing of the finish-mission screen's scan against find(1), the
// cost of a preference change, which rewrites the whole file, and of the look
// at the file once a frame while a change waits to be written.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Directory.h"
#include "platform/Preferences.h"
#include "support/ScratchFolder.h"

namespace {

// A folder made for a run, removed when it ends.
std::string makeScratchFolder(const std::string& pattern)
{
    static std::vector<std::unique_ptr<testsupport::ScratchFolder>> folders;
    folders.push_back(std::make_unique<testsupport::ScratchFolder>(pattern));
    if (folders.back()->path.empty())
        std::abort();
    return folders.back()->path;
}

// 10,000 files, 500 of them mission logs named like the simulator's.
const std::string& logFolder()
{
    static const std::string folder = [] {
        const std::string made = makeScratchFolder("/tmp/zelbenchlogsXXXXXX");
        for (int i = 0; i < 10000; ++i) {
            char name[96];
            if (i % 20 == 0)
                std::snprintf(name, sizeof name, "/missionReport(2024-01-%02d_10-%02d-%02d)[0].txt", i % 28 + 1,
                              i / 60 % 60, i % 60);
            else
                std::snprintf(name, sizeof name, "/missionReport(2024-01-%02d_10-%02d-%02d)[%d].txt", i % 28 + 1,
                              i / 60 % 60, i % 60, i % 20);
            std::string path = made + name;
            if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fputs("T:0 AType:15 VER:17\n", f);
                std::fclose(f);
            }
        }
        return made;
    }();
    return folder;
}

void ListMissionLogs(benchmark::State& state)
{
    const zel::String folder(logFolder());
    unsigned found = 0;
    for (auto _ : state) {
        zel::Directory listing;
        listing.list(folder, zel::String("*[0]*.txt"));
        found = listing.getCount();
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = found;
}
BENCHMARK(ListMissionLogs)->Unit(benchmark::kMillisecond);

void FindMissionLogs(benchmark::State& state)
{
    const std::string command = "find '" + logFolder() + "' -maxdepth 1 -name '*\\[0\\]*.txt'";
    unsigned found = 0;
    for (auto _ : state) {
        found = 0;
        std::FILE* pipe = ::popen(command.c_str(), "r");
        char line[512];
        while (std::fgets(line, sizeof line, pipe))
            ++found;
        ::pclose(pipe);
    }
    state.counters["matches"] = found;
}
BENCHMARK(FindMissionLogs)->Unit(benchmark::kMillisecond);

void SetOnePreferenceOfThousand(benchmark::State& state)
{
    static const std::string home = [] {
        const std::string made = makeScratchFolder("/tmp/zelbenchprefsXXXXXX");
        ::setenv("APPDATA", made.c_str(), 1);
        zel::Preferences::setSaveSuspended(true);
        for (int i = 0; i < 1000; ++i)
            zel::Preferences::set(zel::String("__localflag__MenuConfigurationPlanes1__") + i, zel::String("1"));
        zel::Preferences::setSaveSuspended(false);
        zel::Preferences::flush();
        return made;
    }();
    int i = 0;
    for (auto _ : state) {
        zel::Preferences::set(zel::String("__localflag__MenuConfigurationPlanes1__") + (i % 1000),
                              zel::String(i % 2 ? "1" : "0"));
        ++i;
    }
    struct stat info;
    if (::stat((home + "/Vorn/prefs.dat").c_str(), &info) == 0)
        state.counters["fileBytes"] = static_cast<double>(info.st_size);
}
BENCHMARK(SetOnePreferenceOfThousand)->Unit(benchmark::kMillisecond);

// A frame's look at prefs.dat in a copy that cannot write it (another opening
// holds the folder) and holds a change: the file stands unchanged, written
// long enough before that its times tell a change, or is missing.
void PollWhileAChangeWaits(benchmark::State& state)
{
    const bool fileThere = state.range(0) != 0;
    const std::string made = makeScratchFolder("/tmp/zelbenchpollXXXXXX");
    ::setenv("APPDATA", made.c_str(), 1);
    const std::string folder = made + "/Vorn";
    ::mkdir(folder.c_str(), 0700);
    for (int i = 0; i < 40; ++i)
        if (std::FILE* f = std::fopen((folder + "/other" + std::to_string(i)).c_str(), "wb"))
            std::fclose(f);
    if (fileThere) {
        const std::string bytes = zel::Preferences::encode({{zel::String("mapWestern"), zel::String("1")}});
        if (std::FILE* f = std::fopen((folder + "/prefs.dat").c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        ::sleep(3);
    }
    zel::Preferences::unload();
    zel::Preferences::get(zel::String("mapWestern"), zel::String(""));
    const int other = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (other < 0 || ::flock(other, LOCK_EX | LOCK_NB) != 0)
        std::abort();
    zel::Preferences::set(zel::String("mapWestern"), zel::String("0"));
    for (auto _ : state)
        zel::Preferences::poll();
    ::close(other);
    zel::Preferences::unload();
}
BENCHMARK(PollWhileAChangeWaits)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
