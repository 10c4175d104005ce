// Save and load of a large career against plain fwrite/fread of the same
// bytes, and the office's save after a flight against the same save alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchStatistics.h"
#include "career/LargeCareer.h"
#include "career/Database.h"
#include "career/EntireFile.h"
#include "career/FlightEntry.h"
#include "career/PendingMission.h"
#include "career/SaveGame.h"
#include "platform/Directory.h"
#include "platform/Path.h"
#include "platform/System.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace {

const char* const saveName = "Saves/savegame_v03.vorn";

// One career for the whole run (benchcareer::fillLargeCareer).
struct LargeCareer {
    LargeCareer()
    {
        if (folder.empty())
            std::abort();

        benchcareer::fillLargeCareer(db);
        if (!SaveGame::store(db, saveName))
            std::abort();
        path = zel::Path::toNative(zel::System::getDataFolder() + saveName);
        std::FILE* file = std::fopen(path.c_str(), "rb");
        bytes.resize(static_cast<std::size_t>(size()));
        if (file == nullptr || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            std::abort();
        std::fclose(file);
        plainPath = folder + "/plain.bin";
    }

    long size() const
    {
        return static_cast<long>(72 + 360 * db.squadrons.size() + 88 * db.pilots.size() +
                                  269 * db.eventLines.size() + 1168 * db.historicalSquadrons.size() +
                                  1120 * db.historicalPilots.size());
    }

    Database db;
    testsupport::ScratchFolder scratch;
    std::string folder = scratch.path;
    testsupport::ScopedEnv appData{"APPDATA", folder};
    std::string path;
    std::string plainPath;
    std::vector<char> bytes;
};

LargeCareer& career()
{
    static LargeCareer instance;
    return instance;
}

void BM_StoreCareer(benchmark::State& state)
{
    LargeCareer& c = career();
    for (auto _ : state)
        if (!SaveGame::store(c.db, saveName))
            state.SkipWithError("store failed");
    state.SetBytesProcessed(state.iterations() * c.size());
}

void BM_LoadCareer(benchmark::State& state)
{
    LargeCareer& c = career();
    for (auto _ : state)
        if (!SaveGame::load(c.db, saveName))
            state.SkipWithError("load failed");
    state.SetBytesProcessed(state.iterations() * c.size());
}

// The floor: the same bytes with plain stdio, no temporary file, no sync.
void BM_PlainFwrite(benchmark::State& state)
{
    LargeCareer& c = career();
    for (auto _ : state) {
        std::FILE* file = std::fopen(c.plainPath.c_str(), "wb");
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), file);
        std::fclose(file);
    }
    state.SetBytesProcessed(state.iterations() * c.size());
}

// The floor of a write that survives a crash: the same bytes with stdio, then
// fsync and rename, as the save does through its temporary file.
void plainFwriteSynced(const LargeCareer& c)
{
    const std::string temporary = c.plainPath + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), file);
    std::fflush(file);
    fsync(fileno(file));
    std::fclose(file);
    std::rename(temporary.c_str(), c.plainPath.c_str());
}

void BM_PlainFwriteSynced(benchmark::State& state)
{
    LargeCareer& c = career();
    for (auto _ : state)
        plainFwriteSynced(c);
    state.SetBytesProcessed(state.iterations() * c.size());
}

void plainFread(const LargeCareer& c, std::vector<char>& buffer)
{
    std::FILE* file = std::fopen(c.path.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), file));
    std::fclose(file);
}

void BM_PlainFread(benchmark::State& state)
{
    LargeCareer& c = career();
    std::vector<char> buffer(c.bytes.size());
    for (auto _ : state)
        plainFread(c, buffer);
    state.SetBytesProcessed(state.iterations() * c.size());
}

// The goal: a load within 3 times a plain read of the same file, both timed
// in every iteration so that a busy machine slows both alike.
void BM_LoadAgainstFread(benchmark::State& state)
{
    LargeCareer& c = career();
    std::vector<char> buffer(c.bytes.size());
    benchsupport::PairedTimes times;
    for (auto _ : state)
        times.run([&] { plainFread(c, buffer); },
                  [&] {
                      if (!SaveGame::load(c.db, saveName))
                          state.SkipWithError("load failed");
                  });
    state.counters["fread_ms"] = times.first();
    state.counters["load_ms"] = times.second();
    state.counters["ratio"] = times.secondOverFirst();
}

// The goal: a store within 1.5 times a synced plain write of the same bytes.
void BM_StoreAgainstSyncedFwrite(benchmark::State& state)
{
    LargeCareer& c = career();
    benchsupport::PairedTimes times;
    for (auto _ : state)
        times.run([&] { plainFwriteSynced(c); },
                  [&] {
                      if (!SaveGame::store(c.db, saveName))
                          state.SkipWithError("store failed");
                  });
    state.counters["synced_ms"] = times.first();
    state.counters["store_ms"] = times.second();
    state.counters["store_cpu_ms"] = times.secondCpu();
    state.counters["ratio"] = times.secondOverFirst();
}

// The same with a file standing at the backup's name, as after every new
// career: another career's save (0), or a file of the largest size a save
// may have that holds none (1). A store looks at the backup's first bytes
// only, whatever its size: the goal is the one above.
void BM_StoreBesideABackupAgainstSyncedFwrite(benchmark::State& state)
{
    LargeCareer& c = career();
    const std::string backup = c.path + ".bak";
    if (state.range(0) == 0) {
        std::vector<char> other = c.bytes;
        // Another career: the first pilot made with it of another name.
        other[44 + 360 * c.db.squadrons.size()] ^= 1;
        std::FILE* file = std::fopen(backup.c_str(), "wb");
        if (file == nullptr || std::fwrite(other.data(), 1, other.size(), file) != other.size())
            std::abort();
        std::fclose(file);
    } else {
        std::FILE* file = std::fopen(backup.c_str(), "wb");
        if (file == nullptr || std::fclose(file) != 0 ||
            ::truncate(backup.c_str(), static_cast<off_t>(SaveGame::largestFile)) != 0)
            std::abort();
    }
    benchsupport::PairedTimes times;
    for (auto _ : state)
        times.run([&] { plainFwriteSynced(c); },
                  [&] {
                      if (!SaveGame::store(c.db, saveName))
                          state.SkipWithError("store failed");
                  });
    std::remove(backup.c_str());
    state.counters["synced_ms"] = times.first();
    state.counters["store_ms"] = times.second();
    state.counters["store_cpu_ms"] = times.secondCpu();
    state.counters["ratio"] = times.secondOverFirst();
}

// A kept mission of the size a real one has beside the large career: its
// flight, a log folder listing of some hundreds of names, the mission's text.
struct KeptMission {
    // savedLogs: the logs of earlier flights named behind the mission, as a
    // career of that many booked flights carries them.
    explicit KeptMission(LargeCareer& c, int savedLogs = 0) : career(c)
    {
        for (int pilot : {0, 1, 2, 12, 13, 14}) {
            const PilotRecord& record = c.db.pilots[static_cast<std::size_t>(pilot)];
            FlightEntry entry;
            entry.pilot = pilot;
            entry.name = zel::String(record.name);
            entry.country = record.country;
            entry.squadron = record.squadron;
            entry.aircraftType = zel::String("albatrosd2");
            flights.push_back(entry);
        }
        zel::Directory listing;
        for (int i = 0; i < 600; ++i) {
            zel::Directory::Entry entry;
            entry.name = zel::String("missionReport(1917-04-" + std::to_string(10 + i / 100) + "_10-" +
                                     std::to_string(10 + i % 50) + "-00)[" + std::to_string(i % 3) + "].txt");
            listing.add(entry);
        }
        EntireFile mission;
        for (int i = 0; i < 400; ++i)
            mission.insertLine(mission.getLineCount(), zel::String("  XPos = 95543.1;"));
        if (!PendingMission::store(c.db, PendingMission::recordOf(c.db, flights, mission, listing)))
            std::abort();
        bytes = testsupport::readFile(PendingMission::nativePath());
        std::string behind;
        for (int i = 0; i < savedLogs; ++i)
            behind += "saved missionReport(1916-" + std::to_string(10 + i % 3) + "-" + std::to_string(10 + i % 19) +
                      "_" + std::to_string(10 + i / 57) + "-00-00)[0].txt\n";
        bytes = bytes.substr(0, bytes.size() - std::string("end\n").size()) + behind + "end\n";
        testsupport::writeFile(PendingMission::nativePath(), bytes);
        c.db.pending.bytes = bytes;
        held = c.db.pending;
    }

    // The kept file, and what the window holds of it, as before a booking.
    void reset()
    {
        testsupport::writeFile(PendingMission::nativePath(), bytes);
        career.db.pending = held;
    }

    LargeCareer& career;
    std::vector<FlightEntry> flights;
    PendingHeld held;
    std::string bytes;
};

KeptMission& keptMission()
{
    static KeptMission instance(career());
    return instance;
}

// Three hundred flights booked: a career flown through the war.
KeptMission& keptMissionOfALongCareer()
{
    static KeptMission instance(career(), 300);
    return instance;
}

// Named, so that tools/instructions.sh counts each in one profile.
__attribute__((noinline)) bool saveAlone(LargeCareer& c)
{
    return SaveGame::store(c.db, saveName);
}

__attribute__((noinline)) bool saveWithABooking(LargeCareer& c, const std::vector<FlightEntry>& flights)
{
    PendingMission::noteBooked(c.db, flights, "missionReport(1917-05-06_10-00-00)[0].txt");
    return SaveGame::store(c.db, saveName) && PendingMission::markSaved(c.db);
}

// The goal: the office's save with a booking waiting (the store, then the
// kept mission's file told the log) within 1.25 times the same save without
// one, both timed in every iteration so that a busy machine slows both alike.
void saveWithABookingAgainstWithout(benchmark::State& state, KeptMission& kept)
{
    LargeCareer& c = career();
    benchsupport::PairedTimes times;
    for (auto _ : state) {
        kept.reset();
        times.run(
            [&] {
                if (!saveAlone(c))
                    state.SkipWithError("save failed");
            },
            [&] {
                if (!saveWithABooking(c, kept.flights))
                    state.SkipWithError("save with a booking failed");
            });
    }
    state.counters["save_ms"] = times.first();
    state.counters["booking_ms"] = times.second();
    state.counters["ratio"] = times.secondOverFirst();
    state.counters["cpu_ratio"] = times.cpuSecondOverFirst();
}

void BM_SaveWithABookingAgainstWithout(benchmark::State& state)
{
    saveWithABookingAgainstWithout(state, keptMission());
}

// The same goal where the kept file names the logs of a long career: what
// the save adds must not grow with the flights booked before.
void BM_LongCareerBookedSaveAgainstSaveAlone(benchmark::State& state)
{
    saveWithABookingAgainstWithout(state, keptMissionOfALongCareer());
}

BENCHMARK(BM_StoreCareer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFwrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFwriteSynced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCareer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAgainstFread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreAgainstSyncedFwrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreBesideABackupAgainstSyncedFwrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithABookingAgainstWithout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongCareerBookedSaveAgainstSaveAlone)->Unit(benchmark::kMillisecond);

} // namespace
