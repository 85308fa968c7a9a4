// The item pass alone: whole item sequences of N items from the starting
// tables, through the plain pass and through each supported kernel: 32-bit in
// pairs and one item at a time, 16-bit (narrow) one item at a time, and
// applyItems as the driver calls it (choice, narrow pass, widening).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <string>

#include "bench_input.h"
#include "driver/item_pass/cost_tables.h"
#include "driver/item_pass/item_pass.h"
#include "driver/item_pass/item_pass_kernels.h"
#include "driver/item_pass/item_pass_targets.h"
#include "driver/item_pass/item_pass_testing.h"

namespace kelb::bench {
namespace {

// Shared by the benchmarks below, so each iteration has to restore the starting values before its
// first item. Item counts may go up to TABLE_LAST_INDEX.
alignas(64) std::int32_t costTable[TABLE_LAST_INDEX + 1];
alignas(64) std::int32_t bestTable[TABLE_LAST_INDEX + 1];
alignas(64) std::uint16_t narrowCost[NARROW_TABLE_SLOTS];
alignas(64) std::uint16_t narrowBest[NARROW_TABLE_SLOTS];
CostTables tables;

// Times pass(values, itemCount) from the starting tables (entry 0 at 0, the
// others unreached), as many times as the run needs.
template <typename Entry, typename Pass>
void measure(benchmark::State& state, Entry* cost, Entry* best, Pass pass) {
  const auto itemCount = static_cast<std::int32_t>(state.range(0));
  const std::vector<std::int32_t> values = benchItemValues(itemCount);
  for (auto _ : state) {
    cost[0] = best[0] = 0;
    for (std::int32_t i = 1; i <= itemCount; ++i) cost[i] = best[i] = static_cast<Entry>(UNREACHED_COST);
    pass(values, itemCount);
    benchmark::DoNotOptimize(best);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * itemCount);
}

// Each item alone, j = 1 to N.
template <typename Entry, typename Value>
void oneByOne(benchmark::State& state, Entry* cost, Entry* best, void (*apply)(Entry*, Entry*, std::int32_t, Value)) {
  measure(state, cost, best, [&](const std::vector<std::int32_t>& values, std::int32_t itemCount) {
    for (std::int32_t j = 1; j <= itemCount; ++j) apply(cost, best, j, static_cast<Value>(values[j - 1]));
  });
}

// As the driver applies them: in pairs, a last odd item alone. The values
// are 0 to 40, so the narrow tables need no clamping.
template <typename Entry, typename Value>
void inPairs(benchmark::State& state, Entry* cost, Entry* best, void (*apply)(Entry*, Entry*, std::int32_t, Value),
             void (*applyPair)(Entry*, Entry*, std::int32_t, Value, Value)) {
  measure(state, cost, best, [&](const std::vector<std::int32_t>& values, std::int32_t itemCount) {
    const auto value = [&](std::int32_t j) { return static_cast<Value>(values[j - 1]); };
    std::int32_t j = 1;
    for (; j < itemCount; j += 2) applyPair(cost, best, j, value(j), value(j + 1));
    if (j == itemCount) apply(cost, best, j, value(j));
  });
}

void wholePass(benchmark::State& state, const char* name, BenchValues kind) {
  const auto itemCount = static_cast<std::int32_t>(state.range(0));
  const std::vector<std::int32_t> values = benchItemValues(itemCount, kind);
  if (!forceItemPassTarget(name)) std::abort();
  for (auto _ : state) {
    applyItems(tables, values.data(), itemCount);
    benchmark::DoNotOptimize(tables.best);
    benchmark::ClobberMemory();
  }
  forceItemPassTarget(supportedItemPassTargets().front().name);
  state.SetItemsProcessed(state.iterations() * itemCount);
}

void registerAll() {
  const auto sizes = [](benchmark::internal::Benchmark* b) { b->Arg(100)->Arg(1000)->Arg(BENCH_ITEM_COUNT); };
  std::int32_t* const cost = costTable;
  std::int32_t* const best = bestTable;
  std::uint16_t* const narrowCostTable = narrowCost;
  std::uint16_t* const narrowBestTable = narrowBest;
  sizes(benchmark::RegisterBenchmark("ItemSequence/reference", oneByOne<std::int32_t, std::int32_t>, cost, best,
                                     applyItemReference));
  for (const ItemPassTarget& target : supportedItemPassTargets()) {
    const std::string name(target.name);
    sizes(benchmark::RegisterBenchmark(("ItemSequence/" + name + "/pairs").c_str(), inPairs<std::int32_t, std::int32_t>,
                                       cost, best, target.apply, target.applyPair));
    sizes(benchmark::RegisterBenchmark(("ItemSequence/" + name + "/single").c_str(),
                                       oneByOne<std::int32_t, std::int32_t>, cost, best, target.apply));
    sizes(benchmark::RegisterBenchmark(("ItemSequence/" + name + "/narrow-pairs").c_str(),
                                       inPairs<std::uint16_t, std::uint16_t>, narrowCostTable, narrowBestTable,
                                       target.applyNarrow, target.applyNarrowPair));
    sizes(benchmark::RegisterBenchmark(("ItemSequence/" + name + "/narrow-single").c_str(),
                                       oneByOne<std::uint16_t, std::uint16_t>, narrowCostTable, narrowBestTable,
                                       target.applyNarrow));
    sizes(benchmark::RegisterBenchmark(("ApplyItems/" + name + "/small").c_str(), wholePass, target.name.data(),
                                       BenchValues::Small));
    sizes(benchmark::RegisterBenchmark(("ApplyItems/" + name + "/negative").c_str(), wholePass, target.name.data(),
                                       BenchValues::WithNegatives));
  }
}

// The initialiser registers the benchmarks before main starts; the comma expression gives the void
// call a value to initialise with.
const bool registered = (registerAll(), true);

}  // namespace
}  // namespace kelb::bench
