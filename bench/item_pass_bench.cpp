// The item pass alone: whole item sequences of N items from the starting
// tables, through the plain pass and through each supported kernel, in pairs
// as the driver applies them and one item at a time.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "bench_input.h"
#include "driver/driver.h"
#include "driver/item_pass.h"
#include "driver/item_pass_targets.h"

namespace kelb::bench {
namespace {

alignas(64) std::int32_t costTable[TABLE_LAST_INDEX + 1];
alignas(64) std::int32_t bestTable[TABLE_LAST_INDEX + 1];

void resetTables(std::int32_t itemCount) {
  costTable[0] = bestTable[0] = 0;
  for (std::int32_t i = 1; i <= itemCount; ++i) costTable[i] = bestTable[i] = UNREACHED_COST;
}

void finish(benchmark::State& state, std::int32_t itemCount) {
  state.SetItemsProcessed(state.iterations() * itemCount);
}

void oneByOne(benchmark::State& state, ItemPassFunction apply) {
  const auto itemCount = static_cast<std::int32_t>(state.range(0));
  const std::vector<std::int32_t> values = benchItemValues(itemCount);
  for (auto _ : state) {
    resetTables(itemCount);
    for (std::int32_t j = 1; j <= itemCount; ++j) apply(costTable, bestTable, j, values[j - 1]);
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
    for (; j < itemCount; j += 2) target.applyPair(costTable, bestTable, j, values[j - 1], values[j]);
    if (j == itemCount) target.apply(costTable, bestTable, j, values[j - 1]);
    benchmark::DoNotOptimize(bestTable);
    benchmark::ClobberMemory();
  }
  finish(state, itemCount);
}

void registerAll() {
  const auto sizes = [](benchmark::internal::Benchmark* b) { b->Arg(100)->Arg(1000)->Arg(BENCH_ITEM_COUNT); };
  sizes(benchmark::RegisterBenchmark("ItemSequence/reference", oneByOne, applyItemReference));
  for (const ItemPassTarget& target : supportedItemPassTargets()) {
    const std::string name(target.name);
    sizes(benchmark::RegisterBenchmark(("ItemSequence/" + name + "/pairs").c_str(), inPairs, target));
    sizes(benchmark::RegisterBenchmark(("ItemSequence/" + name + "/single").c_str(), oneByOne, target.apply));
  }
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace kelb::bench
