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

// Entry 0 starts at no cost and entries 1 to itemCount as unreached; higher entries are left
// alone. Callers run this inside the timed loop, so its cost is part of their figures.
void resetTables(std::int32_t itemCount) {
  costTable[0] = bestTable[0] = 0;
  for (std::int32_t i = 1; i <= itemCount; ++i) costTable[i] = bestTable[i] = UNREACHED_COST;
}

void finish(benchmark::State& state, std::int32_t itemCount) {
  state.SetItemsProcessed(state.iterations() * itemCount);
}

// Serves the plain pass and each target's 32-bit single-item kernel, which share one signature.
void oneByOne(benchmark::State& state, ItemPassFunction apply) {
  const auto itemCount = static_cast<std::int32_t>(state.range(0));
  const std::vector<std::int32_t> values = benchItemValues(itemCount);
  for (auto _ : state) {
    resetTables(itemCount);
    // Items count from 1 and values from 0: item 1 takes values[0].
    for (std::int32_t j = 1; j <= itemCount; ++j) apply(costTable, bestTable, j, values[j - 1]);
    // Together with the clobber, makes the table writes count as observed, so the optimiser cannot
    // drop the work being timed.
    benchmark::DoNotOptimize(bestTable);
    benchmark::ClobberMemory();
  }
  finish(state, itemCount);
}

// As the driver applies them: in pairs, a last odd item alone.
void inPairs(benchmark::State& state, ItemPassTarget target) {
  const auto itemCount = static_cast<std::int32_t>(state.range(0));
  const std::vector<std::int32_t> values = benchItemValues(itemCount);
  for (auto _ : state) {
    resetTables(itemCount);
    std::int32_t j = 1;
    // A pair at j takes items j and j + 1. With 5 items, pairs start at 1 and 3 and item 5 goes
    // alone; with 100, the last pair starts at 99 and j ends at 101, so the single step is
    // skipped.
    for (; j < itemCount; j += 2) target.applyPair(costTable, bestTable, j, values[j - 1], values[j]);
    if (j == itemCount) target.apply(costTable, bestTable, j, values[j - 1]);
    benchmark::DoNotOptimize(bestTable);
    benchmark::ClobberMemory();
  }
  finish(state, itemCount);
}

// The values are 0 to 40: no clamping needed.
void narrow(benchmark::State& state, NarrowItemPassFunction apply) {
  const auto itemCount = static_cast<std::int32_t>(state.range(0));
  const std::vector<std::int32_t> values = benchItemValues(itemCount);
  for (auto _ : state) {
    narrowCost[0] = narrowBest[0] = 0;
    // The narrow tables are reset here because resetTables fills only the 32-bit ones.
    for (std::int32_t i = 1; i <= itemCount; ++i) narrowCost[i] = narrowBest[i] = UNREACHED_COST;
    for (std::int32_t j = 1; j <= itemCount; ++j)
      apply(narrowCost, narrowBest, j, static_cast<std::uint16_t>(values[j - 1]));
    benchmark::DoNotOptimize(narrowBest);
    benchmark::ClobberMemory();
  }
  finish(state, itemCount);
}

void narrowInPairs(benchmark::State& state, ItemPassTarget target) {
  const auto itemCount = static_cast<std::int32_t>(state.range(0));
  const std::vector<std::int32_t> values = benchItemValues(itemCount);
  // Maps the 1-based item number to its value. The cast loses nothing, as the default kind draws
  // no negative values.
  const auto value = [&](std::int32_t j) { return static_cast<std::uint16_t>(values[j - 1]); };
  for (auto _ : state) {
    narrowCost[0] = narrowBest[0] = 0;
    for (std::int32_t i = 1; i <= itemCount; ++i) narrowCost[i] = narrowBest[i] = UNREACHED_COST;
    std::int32_t j = 1;
    for (; j < itemCount; j += 2) target.applyNarrowPair(narrowCost, narrowBest, j, value(j), value(j + 1));
    if (j == itemCount) target.applyNarrow(narrowCost, narrowBest, j, value(j));
    benchmark::DoNotOptimize(narrowBest);
    benchmark::ClobberMemory();
  }
  finish(state, itemCount);
}

// The target is forced by name before timing, because applyItems takes no target argument.
void wholePass(benchmark::State& state, const char* name, BenchValues kind) {
  const auto itemCount = static_cast<std::int32_t>(state.range(0));
  const std::vector<std::int32_t> values = benchItemValues(itemCount, kind);
  // Stops the binary if the target is refused, since the figures would otherwise appear under the
  // wrong name.
  if (!forceItemPassTarget(name)) std::abort();
  for (auto _ : state) {
    applyItems(tables, values.data(), itemCount);
    benchmark::DoNotOptimize(tables.best);
    benchmark::ClobberMemory();
  }
  // Puts the first supported target in force, so this run's choice does not carry over to later
  // code.
  forceItemPassTarget(supportedItemPassTargets().front().name);
  finish(state, itemCount);
}

void registerAll() {
  // The sizes are all even, so the paired benchmarks time pairs alone.
  const auto sizes = [](benchmark::internal::Benchmark* b) { b->Arg(100)->Arg(1000)->Arg(BENCH_ITEM_COUNT); };
  sizes(benchmark::RegisterBenchmark("ItemSequence/reference", oneByOne, applyItemReference));
  for (const ItemPassTarget& target : supportedItemPassTargets()) {
    const std::string name(target.name);
    sizes(benchmark::RegisterBenchmark(("ItemSequence/" + name + "/pairs").c_str(), inPairs, target));
    sizes(benchmark::RegisterBenchmark(("ItemSequence/" + name + "/single").c_str(), oneByOne, target.apply));
    sizes(benchmark::RegisterBenchmark(("ItemSequence/" + name + "/narrow-pairs").c_str(), narrowInPairs, target));
    sizes(
        benchmark::RegisterBenchmark(("ItemSequence/" + name + "/narrow-single").c_str(), narrow, target.applyNarrow));
    // The pointer is used when the benchmark runs, after this loop has ended. It therefore comes
    // from the target's own name, not from the local string, and that name must be null-terminated
    // and still alive then.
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
