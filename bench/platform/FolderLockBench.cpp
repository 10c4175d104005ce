// A refused take of a folder another process holds, with the system's lock
// table full of other processes' flocks against the same take with the table
// empty: both are timed in every iteration, so a busy machine slows both
// alike, and the ratio is what a full table costs a refused take.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "BenchStatistics.h"
#include "BenchSupport.h"
#include "LockTable.h"
#include "platform/FolderHolders.h"
#include "platform/FolderLock.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::FolderHolder;

double refusedTakeMs(const std::string& folder)
{
    return benchsupport::msPerRun([&] {
        if (zel::FolderLock::take(folder).state != zel::FolderLock::State::heldElsewhere)
            std::abort();
    });
}

void BM_RefusedTakeWithFullLockTable(benchmark::State& state)
{
    const benchsupport::QuietStandardError quiet;
    const testsupport::ScratchFolder scratch;
    const FolderHolder holder(static_cast<FolderHolder::Kind>(state.range(0)), scratch.path);
    if (!holder.held)
        std::abort();
    benchsupport::LockTable table(static_cast<int>(state.range(1)));
    std::vector<double> emptyMs, fullMs, ratios;
    long lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        table.empty();
        state.ResumeTiming();
        emptyMs.push_back(refusedTakeMs(scratch.path));
        state.PauseTiming();
        table.fill();
        lines = benchsupport::LockTable::lines();
        state.ResumeTiming();
        fullMs.push_back(refusedTakeMs(scratch.path));
        ratios.push_back(fullMs.back() / emptyMs.back());
    }
    state.counters["empty_ms"] = benchsupport::median(emptyMs);
    state.counters["full_ms"] = benchsupport::median(fullMs);
    state.counters["ratio"] = benchsupport::median(ratios);
    state.counters["table_lines"] = static_cast<double>(lines);
}

BENCHMARK(BM_RefusedTakeWithFullLockTable)
    ->ArgNames({"holder", "locks"})
    ->Args({FolderHolder::copy, 40000})
    ->Args({FolderHolder::otherProgram, 40000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

} // namespace
