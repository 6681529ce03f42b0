// Lookups and insertions of the hash tables, with keys shaped like installer variable names.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/containers/HashString.h"
#include "support/containers/IntHashMap.h"
#include "support/containers/StringHashMap.h"

namespace {

// The names depend only on the count, so two calls with the same count return equal lists, which
// stringMapFindAbsent relies on. The multiplier spreads the numbers while keeping them distinct:
// 0, 7919, 15838 and so on.
std::vector<std::string> variableNames(int64_t count) {
    std::vector<std::string> names;
    for (int64_t i = 0; i < count; ++i) names.push_back("INSTALL_VARIABLE_" + std::to_string(i * 7919));
    return names;
}

void hashStringOfLength(benchmark::State& state) {
    std::string key(static_cast<size_t>(state.range(0)), 'k');
    for (auto _ : state) benchmark::DoNotOptimize(hashString(key.data(), key.size()));
    // Counting bytes turns the times into a throughput, so that the three key lengths can be
    // compared.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(hashStringOfLength)->Arg(8)->Arg(24)->Arg(256);

void stringMapFindPresent(benchmark::State& state) {
    std::vector<std::string> names = variableNames(state.range(0));
    StringHashMap<int32_t> map;
    for (size_t i = 0; i < names.size(); ++i) map.insert(names[i].c_str(), static_cast<int32_t>(i));
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(names[next].c_str()));
        // Wrapping by comparison keeps a division out of the timed loop. The index is used before
        // it is checked, so the count must be at least 1.
        if (++next == names.size()) next = 0;
    }
}
BENCHMARK(stringMapFindPresent)->Arg(16)->Arg(1000)->Arg(100000);

void stringMapFindAbsent(benchmark::State& state) {
    std::vector<std::string> names = variableNames(state.range(0));
    StringHashMap<int32_t> map;
    for (size_t i = 0; i < names.size(); ++i) map.insert(names[i].c_str(), static_cast<int32_t>(i));
    std::vector<std::string> absent = variableNames(state.range(0));
    // Every stored name ends in a digit, so the suffix guarantees a miss, while each key still
    // shares its whole beginning with a stored one.
    for (std::string& name : absent) name += "_X";
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(absent[next].c_str()));
        if (++next == absent.size()) next = 0;
    }
}
BENCHMARK(stringMapFindAbsent)->Arg(1000);

void stringMapFill(benchmark::State& state) {
    std::vector<std::string> names = variableNames(state.range(0));
    for (auto _ : state) {
        // A new map for each iteration puts its construction, any growth and its destruction
        // inside the timing; the names are made beforehand and stay outside it.
        StringHashMap<int32_t> map;
        for (size_t i = 0; i < names.size(); ++i) map.insert(names[i].c_str(), static_cast<int32_t>(i));
        benchmark::DoNotOptimize(map.count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(stringMapFill)->Arg(1000)->Arg(100000);

void intMapFindPresent(benchmark::State& state) {
    IntHashMap map;
    for (int32_t i = 0; i < state.range(0); ++i) map.insert(i * 31, i);
    int32_t next = 0;
    for (auto _ : state) {
        // The lookup must repeat the factor used when filling. With 100000 entries the largest key
        // is 99999 * 31 = 3099969, well within int32_t.
        benchmark::DoNotOptimize(map.find(next * 31));
        if (++next == state.range(0)) next = 0;
    }
}
BENCHMARK(intMapFindPresent)->Arg(64)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
