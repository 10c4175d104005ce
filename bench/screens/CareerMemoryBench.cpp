// Resident memory of the career program (VmRSS) after start-up and after
// career cycles: each cycle makes a new career, writes, flies and books its
// first mission, shows the report, returns to the hub and saves on the way
// back to the title. A new career replaces the old one, so after the first
// cycle (every menu entered once, its pictures and fonts loaded) memory should
// grow by no more than the career data. The software renderer's threads free
// and touch again several megabytes of their own from frame to frame, so the
// resident set moves by a few megabytes either way; the heap in use (malloc's
// own count) shows growth exactly, and is printed after every cycle.
// Two things grow by design up to a bound: the state machine's history (128
// switches, some ten cycles) and the logs the report remembers as booked (8).
// The listings of the simulator's log folder grow with the folder, so each
// cycle takes its log out again: what grows then is the program's own.
// Run it alone (--benchmark_filter=CareerMemory): other benchmarks of the
// program leave their heap behind.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <malloc.h>

#include "foundation/AddressSanitizer.h"
#ifdef ZEL_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

#include "CareerProgram.h"

namespace {

constexpr int cycles = 20;

struct Memory {
    double resident = 0.0;
    double heapInUse = 0.0;
    double careerData = 0.0;
};

// The records of the career in memory; the historical tables are read anew
// with each career.
double careerBytes()
{
    const Database* db = Database::instance;
    if (db == nullptr)
        return 0.0;
    return static_cast<double>(db->pilots.capacity() * sizeof(PilotRecord) +
                               db->squadrons.capacity() * sizeof(SquadronRecord) +
                               db->historicalPilots.capacity() * sizeof(HistoricalPilotRecord) +
                               db->historicalSquadrons.capacity() * sizeof(HistoricalSquadronRecord) +
                               db->eventLines.capacity() * sizeof(EventLineRecord));
}

// The sanitizer's allocator replaces malloc, whose statistics then read zero.
double heapInUse()
{
#ifdef ZEL_ADDRESS_SANITIZER
    return static_cast<double>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
#endif
}

Memory measure()
{
    return {careerbench::residentBytes(), heapInUse(), careerBytes()};
}

void BM_CareerMemoryOverCycles(benchmark::State& state)
{
    using careerbench::megabytes;
    for (auto _ : state) {
        careerbench::CareerProgram program;
        if (program.failed()) {
            std::printf("%s\n", program.report().c_str());
            state.SkipWithError(program.error.c_str());
            return;
        }
        const Memory startUp = measure();
        Memory first;
        Memory tenth;
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            const double before = heapInUse();
            if (!program.careerCycle(cycle)) {
                std::printf("cycle %d: %s\n", cycle, program.report().c_str());
                state.SkipWithError(program.error.c_str());
                return;
            }
            program.removeFlownLogs();
            const double after = heapInUse();
            std::printf("Cycle %2d: heap in use %.3f MB (%+.1f kB)\n", cycle, megabytes(after),
                        (after - before) / 1024.0);
            if (cycle == 1)
                first = measure();
            if (cycle == cycles / 2)
                tenth = measure();
        }
        const Memory last = measure();
        state.counters["rss_startup_MB"] = megabytes(startUp.resident);
        state.counters["rss_cycle1_MB"] = megabytes(first.resident);
        state.counters["rss_cycle20_MB"] = megabytes(last.resident);
        state.counters["heap_cycle1_MB"] = megabytes(first.heapInUse);
        state.counters["heap_cycle20_MB"] = megabytes(last.heapInUse);
        state.counters["career_data_MB"] = megabytes(last.careerData);
        std::printf("Resident memory (VmRSS): %.1f MB after start-up, %.1f MB after cycle 1, %.1f MB after cycle %d "
                    "(%+.1f MB)\n",
                    megabytes(startUp.resident), megabytes(first.resident), megabytes(last.resident), cycles,
                    megabytes(last.resident - first.resident));
        std::printf("Heap in use: %.2f MB after start-up, %.2f MB after cycle 1, %.2f MB after cycle %d (%+.3f MB; "
                    "%+.1f kB a cycle over cycles %d to %d)\n",
                    megabytes(startUp.heapInUse), megabytes(first.heapInUse), megabytes(last.heapInUse), cycles,
                    megabytes(last.heapInUse - first.heapInUse),
                    (last.heapInUse - tenth.heapInUse) / 1024.0 / (cycles - cycles / 2), cycles / 2, cycles);
        std::printf("Career data: %.2f MB after cycle 1, %.2f MB after cycle %d\n", megabytes(first.careerData),
                    megabytes(last.careerData), cycles);
    }
}
BENCHMARK(BM_CareerMemoryOverCycles)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
