// Reading the program's historical and custom career data and advancing history
// day by day over the whole war, against reading the same files with plain fread.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "career/Database.h"
#include "career/HistoricalData.h"

namespace {

// Relative paths: they resolve only after ProgramData has changed the working folder.
const char* const dataFolders[4] = {"Data/Historical/Squadrons", "Data/Custom/Squadrons", "Data/Historical/Pilots",
                                    "Data/Custom/Pilots"};

// The program data lives beside the sources; the database reads it from the
// working folder, as the program does.
struct ProgramData {
    ProgramData()
    {
        // Two levels up from the folder of this source: "/src/bench/career/HistoryBench.cpp" leads
        // to "/src/data". The path is fixed at compile time, so the sources must still be there
        // when the bench runs.
        const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "data";
        if (chdir(data.c_str()) != 0)
            std::abort();
        for (const char* folder : dataFolders) {
            // With an error code the iterator of a folder that cannot be opened is simply empty
            // instead of throwing, so that folder adds no files. Subfolders are not entered.
            std::error_code missing;
            for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
                if (entry.is_regular_file())
                    files.push_back(entry.path().string());
        }
    }

    std::vector<std::string> files;
};

ProgramData& programData()
{
    // Built on the first call, so the working folder changes once, whichever benchmark runs first.
    static ProgramData instance;
    return instance;
}

void BM_LoadHistoricalData(benchmark::State& state)
{
    // Called for its change of folder, which must come before the load.
    programData();
    Database db;
    for (auto _ : state) {
        HistoricalData::load(db);
        benchmark::DoNotOptimize(db.eventLines.data());
    }
    state.counters["files"] = static_cast<double>(programData().files.size());
    state.counters["lines"] = static_cast<double>(db.eventLines.size());
}
BENCHMARK(BM_LoadHistoricalData)->Unit(benchmark::kMillisecond);

void BM_FreadSameFiles(benchmark::State& state)
{
    const ProgramData& data = programData();
    std::vector<char> buffer(1 << 16);
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Reset in each pass, so the counter reports the bytes of one pass and not their sum over
        // the iterations.
        bytes = 0;
        for (const std::string& path : data.files) {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            if (file == nullptr) {
                state.SkipWithError("cannot open a data file");
                return;
            }
            std::size_t got;
            // The last block of a file may be short: 150,000 bytes come as 65,536, 65,536 and
            // 18,928, and the next call returns 0 and ends the loop.
            while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
                bytes += got;
            std::fclose(file);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["files"] = static_cast<double>(data.files.size());
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FreadSameFiles)->Unit(benchmark::kMillisecond);

// A career of the historical squadrons and generated ones up to 400, twelve
// pilots each, the player in the first; three pilots die every day.
void startCareer(Database& db)
{
    // The benchmark uses one database for all its iterations, so the squadrons and pilots of the
    // previous run must go first.
    db.squadrons.clear();
    db.pilots.clear();
    HistoricalData::load(db);
    const std::uint16_t generated[3] = {101, 102, 501};
    for (int s = 0; s < 400; ++s) {
        SquadronRecord squadron{};
        const bool historical = s < static_cast<int>(db.historicalSquadrons.size());
        if (historical)
            zel::String(db.historicalSquadrons[s].idText).copyTo(squadron.idText, sizeof squadron.idText);
        // A historical squadron's country is the number in the first three characters of its id,
        // so an id starting with "501" gives 501. Generated ones take turns by index: s = 301
        // leaves remainder 1 and gets 102.
        squadron.country = historical ? static_cast<std::uint16_t>(zel::String(squadron.idText).left(3).toInt())
                                      : generated[s % 3];
        squadron.historicalSquadron = static_cast<std::int16_t>(historical ? s : -1);
        // Zero would be a valid pilot index, so the zeroed roster has to be marked empty with -1.
        for (std::int32_t& slot : squadron.roster)
            slot = -1;
        for (int p = 0; p < 12; ++p) {
            PilotRecord pilot{};
            std::snprintf(pilot.name, sizeof pilot.name, "Pilot %d", s * 12 + p);
            pilot.squadron = s;
            pilot.alive = 1;
            pilot.country = squadron.country;
            pilot.historicalPilot = -1;
            // The size before the push is the index the pilot is about to get. Counting from an
            // empty list, pilot 5 of squadron 2 gets 2 * 12 + 5 = 29, the number in its name.
            squadron.roster[p] = static_cast<std::int32_t>(db.pilots.size());
            db.pilots.push_back(pilot);
        }
        squadron.rosterCount = 12;
        db.squadrons.push_back(squadron);
    }
    db.playerPilot = 0;
}

void BM_AdvanceHistoryWholeWar(benchmark::State& state)
{
    programData();
    Database db;
    std::size_t joined = 0;
    for (auto _ : state) {
        state.PauseTiming();
        startCareer(db);
        // Both generators restart from fixed seeds outside the timed part, so each iteration draws
        // from the same sequences and the timings stay comparable.
        db.random.seed(17);
        std::mt19937 deaths(23);
        state.ResumeTiming();
        int monthLength[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        for (int year = 1915; year <= 1918; ++year) {
            monthLength[2] = year == 1916 ? 29 : 28;
            // The war ends here after 30 November 1918: 365 + 366 + 365 + 334 = 1,430 days, each
            // with one call of advanceHistory.
            for (int month = 1; month <= 12 && !(year == 1918 && month > 11); ++month)
                for (int day = 1; day <= monthLength[month]; ++day) {
                    for (int k = 0; k < 3; ++k) {
                        const SquadronRecord& squadron = db.squadrons[deaths() % db.squadrons.size()];
                        // The remainder stays within the twelve slots startCareer filled. A draw
                        // may hit a pilot who is already dead, so three is the most that die in a
                        // day.
                        db.pilots[squadron.roster[deaths() % 12]].alive = 0;
                    }
                    // The date goes in through the database, since advanceHistory takes no
                    // arguments, so it must be set before the call.
                    db.year = year;
                    db.month = month;
                    db.day = day;
                    db.advanceHistory();
                }
        }
        joined = 0;
        for (const HistoricalPilotRecord& ace : db.historicalPilots)
            joined += ace.joined;
    }
    state.counters["aces"] = static_cast<double>(db.historicalPilots.size());
    state.counters["joined"] = static_cast<double>(joined);
    state.counters["pilots"] = static_cast<double>(db.pilots.size());
}
BENCHMARK(BM_AdvanceHistoryWholeWar)->Unit(benchmark::kMillisecond);

} // namespace
