/*
 * Compares the cost of one draw from the program's generator with std::mt19937, both seeded alike
 * and run through the same loop of 4096 draws.
 */
#include "foundation/Random.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

namespace {

constexpr int drawsPerIteration = 4096;

template <class Generator>
void drawAll(benchmark::State& state, Generator& generator)
{
    for (auto _ : state) {
        // The sum may wrap, which is harmless for an unsigned type; it only keeps the draws from
        // being optimised away.
        std::uint32_t sum = 0;
        for (int i = 0; i < drawsPerIteration; ++i)
            sum += generator();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * drawsPerIteration);
}

void ZelRandomNext(benchmark::State& state)
{
    zel::Random random(5489u);
    auto draw = [&random] { return random.next(); };
    drawAll(state, draw);
}

void StdMt19937(benchmark::State& state)
{
    std::mt19937 random(5489u);
    drawAll(state, random);
}

} // namespace

BENCHMARK(ZelRandomNext);
BENCHMARK(StdMt19937);
