// The item pass alone: whole item sequences of N items from the starting
// tables, through each supported kernel and through the plain pass.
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

void applySequence(benchmark::State& state, ItemPassFunction apply) {
  const auto itemCount = static_cast<std::int32_t>(state.range(0));
  const std::vector<std::int32_t> values = benchItemValues(itemCount);
  for (auto _ : state) {
    costTable[0] = bestTable[0] = 0;
    for (std::int32_t i = 1; i <= itemCount; ++i) costTable[i] = bestTable[i] = UNREACHED_COST;
    for (std::int32_t j = 1; j <= itemCount; ++j) apply(costTable, bestTable, j, values[j - 1]);
    benchmark::DoNotOptimize(bestTable);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * itemCount);
}

void registerAll() {
  const auto add = [](const std::string& name, ItemPassFunction apply) {
    benchmark::RegisterBenchmark(("ItemSequence/" + name).c_str(), applySequence, apply)
        ->Arg(100)
        ->Arg(1000)
        ->Arg(BENCH_ITEM_COUNT);
  };
  add("reference", applyItemReference);
  for (const ItemPassTarget& target : supportedItemPassTargets()) add(std::string(target.name), target.apply);
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace kelb::bench
