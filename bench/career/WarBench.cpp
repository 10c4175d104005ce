// The war between missions: a new career in December 1915 stepped through to
// November 1918 as the combat report screen steps it, and the engagements of
// the mission simulator.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "career/Aircraft.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/MissionSimulator.h"
#include "career/SquadronSimulator.h"
#include "career/War.h"
#include "platform/Preferences.h"

namespace {

// One step of the war must fit in the main loop's frame budget.
constexpr double frameBudgetMs = 0.85 * 1000.0 / 60.0;

void enterProgramData()
{
    static const bool entered = [] {
        const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "data";
        if (chdir(data.c_str()) != 0)
            std::abort();
        zel::Preferences::setSaveSuspended(true);
        Aircraft::initNameTable();
        return true;
    }();
    (void)entered;
}

double peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_WarFromDecember1915ToNovember1918(benchmark::State& state)
{
    enterProgramData();
    const int service = static_cast<int>(state.range(0));
    double worstStepMs = 0.0;
    double warMs = 0.0;
    double months = 0.0;
    long steps = 0;
    unsigned seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        Database db;
        MissionGenerator generator;
        db.random = zel::Random(seed);
        SquadronSimulator::random = zel::Random(seed + 1);
        delete generator.random;
        generator.random = new zel::Random(seed + 2);
        ++seed;
        {
            benchsupport::QuietConsole quiet;
            War::newCareer(db, service);
        }
        state.ResumeTiming();

        const int startMonths = db.year * 12 + db.month - 1;
        while (db.year < 1918 || (db.year == 1918 && db.month < 11)) {
            const auto begin = std::chrono::steady_clock::now();
            SquadronSimulator::simulateSquadrons();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            worstStepMs = std::max(worstStepMs, ms);
            warMs += ms;
            ++steps;
        }
        months += db.year * 12 + db.month - 1 - startMonths;
        benchmark::DoNotOptimize(db.pilots.data());
    }
    state.counters["ms_per_month"] = warMs / months;
    state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
    state.counters["avg_step_ms"] = warMs / static_cast<double>(steps);
    state.counters["worst_step_ms"] = worstStepMs;
    state.counters["frame_budget_ms"] = frameBudgetMs;
    state.counters["peak_MiB"] = peakMemoryMiB();
}
BENCHMARK(BM_WarFromDecember1915ToNovember1918)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// One attacker against fifteen planes of the other side: every target draw but
// the attacker's own index resolves an engagement in full (15 in 16). The fight
// is taken back after each one, so nobody leaves it.
void BM_MissionSimulatorEngagements(benchmark::State& state)
{
    MissionSimulator simulator;
    simulator.random = zel::Random(7);
    for (int i = 0; i < 16; ++i) {
        CombatReportEntry entry;
        entry.country = i == 0 ? 102 : 501;
        entry.skill = i % 11;
        entry.careerKills = i;
        entry.careerMissions = i * 5;
        entry.careerPilot = -1;
        simulator.participants.push_back(entry);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(simulator.resolveEngagement(0));
        for (CombatReportEntry& entry : simulator.participants) {
            entry.damage = 0.0f;
            entry.injury = 0.0f;
            entry.shotDown = 0;
            entry.finishedMission = 0;
            entry.dead = 0;
            entry.pilotKilled = 0;
        }
        simulator.participants[0].kills.clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MissionSimulatorEngagements);

} // namespace
