/*
 * Compares lookups in a std::map keyed by the program's own string with the same map keyed by
 * std::string. The key texts and the lookup order are each built once from fixed seeds and shared,
 * so both maps hold the same keys and are probed in the same sequence. Only the lookups are timed.
 */
#include "foundation/String.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int keyCount = 10000;

// Keys shaped like the tables' real ones: a shared prefix (as in "__localflag__"
// + menu + "__" + name) followed by a varying tail, so comparisons run past the
// first bytes.
const std::vector<std::string>& keyTexts()
{
    static const std::vector<std::string> texts = [] {
        std::mt19937 generator(12345);
        std::vector<std::string> made;
        made.reserve(keyCount);
        for (int i = 0; i < keyCount; ++i) {
            std::string key = (i % 3 == 0) ? "__localflag__MenuGameMain__" : (i % 3 == 1) ? "layout.widget" : "tile";
            const int tail = 4 + static_cast<int>(generator() % 12);
            for (int j = 0; j < tail; ++j) {
                key.push_back(static_cast<char>('a' + generator() % 26));
            }
            // The index at the end makes each key unique, since only letters stand before it, so
            // the map ends up with all 10,000 entries.
            key += std::to_string(i);
            made.push_back(key);
        }
        return made;
    }();
    return texts;
}

// Lookup order differs from insertion order, so the tree is walked, not streamed.
const std::vector<int>& lookupOrder()
{
    static const std::vector<int> order = [] {
        std::vector<int> made(keyCount);
        for (int i = 0; i < keyCount; ++i) {
            made[i] = i;
        }
        std::shuffle(made.begin(), made.end(), std::mt19937(99));
        return made;
    }();
    return order;
}

template <class Key>
void lookUpEveryKey(benchmark::State& state)
{
    const std::vector<std::string>& texts = keyTexts();
    std::map<Key, int> table;
    std::vector<Key> probes;
    probes.reserve(texts.size());
    for (int i = 0; i < keyCount; ++i) {
        table.emplace(Key(texts[i]), i);
    }
    for (int index : lookupOrder()) {
        // Probes are built ahead as separate keys, so the timed loop includes no conversion from
        // std::string.
        probes.push_back(Key(texts[index]));
    }
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const Key& probe : probes) {
            // Dereferenced without a check against end(), because every probe is made from a text
            // that was also inserted.
            sum += table.find(probe)->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keyCount);
}

void BM_StdStringMapLookup(benchmark::State& state) { lookUpEveryKey<std::string>(state); }
void BM_ZelStringMapLookup(benchmark::State& state) { lookUpEveryKey<zel::String>(state); }

// Nine repetitions are run and only their aggregates, such as the mean and median, are reported.
BENCHMARK(BM_StdStringMapLookup)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ZelStringMapLookup)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
