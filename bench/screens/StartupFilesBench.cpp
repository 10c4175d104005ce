// Start-up's recovery with files planted beside the save, against the same
// start-up with the save alone, in another user folder: both are timed in
// every iteration, so a busy machine slows both alike, and the ratio is what
// the planted files cost a start.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "BenchStatistics.h"
#include "BenchSupport.h"
#include "LockTable.h"
#include "career/Database.h"
#include "career/LargeCareer.h"
#include "career/SaveGame.h"
#include "platform/FolderHolders.h"
#include "platform/FolderLock.h"
#include "screens/StartupFiles.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

const char* const saveName = "Saves/savegame_v03.vorn";

enum Planted {
    sparseGiB,       // one left file of 1 GiB, nearly all holes
    wholeSaves,      // 300 left saves, each another career
    copiesOfTheSave, // 300 left files, each the save's bytes again
    manyDamaged,     // 3000 small left files, each of other bytes, none whole
};

// A user folder with a save of a large career.
std::string userFolderWithASave(const std::string& root)
{
    ::setenv("APPDATA", root.c_str(), 1);
    Database db;
    benchcareer::fillLargeCareer(db);
    if (!SaveGame::store(db, saveName))
        std::abort();
    return root + "/Vorn/Saves";
}

class Plants {
public:
    explicit Plants(Planted planted)
        : saves(userFolderWithASave(planted_.path)), cleanSaves(userFolderWithASave(clean.path))
    {
        fs::create_directories(pristine.path);
        if (planted == sparseGiB) {
            const int file = ::open((pristine / "0").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (file < 0 || ::ftruncate(file, off_t(1) << 30) != 0 || ::pwrite(file, "x", 1, 12345) != 1)
                std::abort();
            ::close(file);
            return;
        }
        if (planted == manyDamaged) {
            for (int i = 0; i < 3000; ++i)
                std::ofstream(pristine / std::to_string(i), std::ios::binary) << "damaged " << i;
            return;
        }
        ::setenv("APPDATA", pristine.path.c_str(), 1);
        Database db;
        benchcareer::fillLargeCareer(db);
        for (int i = 0; i < 300; ++i) {
            if (planted == wholeSaves) {
                db.day = 1 + i % 28;
                db.month = 1 + i / 28 % 12;
                if (!SaveGame::store(db, saveName))
                    std::abort();
                fs::rename(pristine / "Vorn/Saves/savegame_v03.vorn", pristine / std::to_string(i));
                fs::remove(pristine / "Vorn/Saves/savegame_v03.vorn.bak");
            } else {
                fs::copy_file(saves + "/savegame_v03.vorn", pristine / std::to_string(i));
            }
        }
        fs::remove_all(pristine / "Vorn");
    }

    // The planted files, back as a killed run's left files, and nothing the
    // last start kept.
    void plant() const
    {
        for (const auto& entry : fs::directory_iterator(saves))
            if (entry.path().filename() != "savegame_v03.vorn")
                fs::remove(entry.path());
        int n = 0;
        for (const auto& entry : fs::directory_iterator(pristine.path)) {
            char suffix[7];
            for (int i = 0, v = n++; i < 6; ++i, v /= 26)
                suffix[i] = static_cast<char>('A' + v % 26);
            suffix[6] = '\0';
            fs::create_hard_link(entry.path(), saves + "/savegame_v03.vorn.new." + suffix);
        }
    }

    void startWithPlants() const { start(planted_.path); }
    void startClean() const { start(clean.path); }

private:
    static void start(const std::string& root)
    {
        ::setenv("APPDATA", root.c_str(), 1);
        StartupFiles::takeUserFolder();
        StartupFiles::release();
    }

    testsupport::ScratchFolder planted_;
    testsupport::ScratchFolder clean;
    testsupport::ScratchFolder pristine;
    std::string saves;
    std::string cleanSaves;
};

void BM_StartBesidePlantedAgainstAlone(benchmark::State& state)
{
    const benchsupport::QuietStandardError quiet;
    const Plants plants(static_cast<Planted>(state.range(0)));
    benchsupport::PairedTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        plants.plant();
        state.ResumeTiming();
        times.run([&] { plants.startClean(); }, [&] { plants.startWithPlants(); });
    }
    state.counters["alone_ms"] = times.first();
    state.counters["planted_ms"] = times.second();
    state.counters["ratio"] = times.secondOverFirst();
}

BENCHMARK(BM_StartBesidePlantedAgainstAlone)
    ->ArgName("planted")
    ->Arg(sparseGiB)
    ->Arg(wholeSaves)
    ->Arg(copiesOfTheSave)
    ->Arg(manyDamaged)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A second copy's start, which finds the user folder held by the first and
// stands down, with the system's lock table full of other processes' flocks
// against the same start with the table empty, alternately.
void BM_SecondCopyStartWithFullLockTable(benchmark::State& state)
{
    const benchsupport::QuietStandardError quiet;
    const testsupport::ScratchFolder root;
    ::setenv("APPDATA", root.path.c_str(), 1);
    fs::create_directories(root / "Vorn");
    const testsupport::FolderHolder first(testsupport::FolderHolder::copy, root / "Vorn");
    if (!first.held)
        std::abort();
    benchsupport::LockTable table(static_cast<int>(state.range(0)));
    const auto startMs = [] {
        return benchsupport::msPerRun([] {
            StartupFiles::takeUserFolder();
            if (!zel::FolderLock::hasStoodDown())
                std::abort();
            StartupFiles::release();
        });
    };
    std::vector<double> emptyMs, fullMs, ratios;
    for (auto _ : state) {
        state.PauseTiming();
        table.empty();
        state.ResumeTiming();
        emptyMs.push_back(startMs());
        state.PauseTiming();
        table.fill();
        state.ResumeTiming();
        fullMs.push_back(startMs());
        ratios.push_back(fullMs.back() / emptyMs.back());
    }
    state.counters["empty_ms"] = benchsupport::median(emptyMs);
    state.counters["full_ms"] = benchsupport::median(fullMs);
    state.counters["ratio"] = benchsupport::median(ratios);
}

BENCHMARK(BM_SecondCopyStartWithFullLockTable)
    ->ArgName("locks")
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

} // namespace
