#include "driver/item_pass/item_pass.h"

#include "driver/item_pass/item_pass_kernels.h"
#include "driver/item_pass/item_pass_sweeps.h"
#include "driver/item_pass/item_pass_targets.h"

// The reference must stay one entry at a time even where the optimiser could
// vectorise it (clang: the loop's own pragma, in item_pass_sweeps.h).
#if defined(__clang__)
#define KELB_SCALAR_FUNCTION
#else
#define KELB_SCALAR_FUNCTION __attribute__((optimize("no-tree-vectorize")))
#endif

namespace kelb {
namespace {

// Signed 32-bit addition that wraps around instead of overflowing.
std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

struct Wrapping {
  static std::int32_t add(std::int32_t a, std::int32_t b) { return wrappingAdd(a, b); }
};

}  // namespace

KELB_SCALAR_FUNCTION
void applyItemReference(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue) {
  applyItemEntryByEntry<Wrapping>(j, costTable, itemValue, bestTable);
}

void applyItemPairHead(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t bottom,
                       std::int32_t firstValue, std::int32_t secondValue) {
  const auto afterFirst = [&](std::int32_t i) {
    const std::int32_t skipped = wrappingAdd(costTable[i], 1);
    const std::int32_t chosen = wrappingAdd(costTable[i - 1], firstValue);
    return skipped < chosen ? skipped : chosen;
  };
  // Item j does not reach entry j + 1.
  std::int32_t first = costTable[j + 1];
  for (std::int32_t i = j + 1; i > bottom; --i) {
    if (i <= j) {
      first = afterFirst(i);
      if (bestTable[i] > first) bestTable[i] = first;
    }
    const std::int32_t firstBelow = afterFirst(i - 1);
    const std::int32_t skipped = wrappingAdd(first, 1);
    const std::int32_t chosen = wrappingAdd(firstBelow, secondValue);
    costTable[i] = skipped < chosen ? skipped : chosen;
    if (bestTable[i] > costTable[i]) bestTable[i] = costTable[i];
  }
}

namespace {

// Whole runs of this many entries with a fixed inner count, which the
// optimiser turns into vector code even at its cheapest setting (-O2).
constexpr std::int32_t RUN = 8;

// A value in 0 to NARROW_VALUE_BOUND as an unsigned comparison: negative
// values wrap far above the bound.
std::uint32_t outsideNarrowBound(std::int32_t value) {
  return static_cast<std::uint32_t>(value) > static_cast<std::uint32_t>(NARROW_VALUE_BOUND) ? 1 : 0;
}

}  // namespace

bool fitsNarrowPass(const std::int32_t* values, std::int32_t itemCount) {
  std::uint32_t outside = 0;  // no early exit, so the loop vectorises
  std::int32_t j = 0;
  for (; j + RUN <= itemCount; j += RUN)
    for (std::int32_t k = 0; k < RUN; ++k) outside |= outsideNarrowBound(values[j + k]);
  for (; j < itemCount; ++j) outside |= outsideNarrowBound(values[j]);
  return outside == 0;
}

namespace {

std::uint16_t clampedValue(std::int32_t value) {
  return static_cast<std::uint16_t>(value < NARROW_CEILING ? value : NARROW_CEILING);
}

std::int32_t sameValue(std::int32_t value) { return value; }

// Either pass: the starting tables, then two items a sweep and a last odd one
// alone, each value as entryValue gives it.
template <typename Entry, typename Value>
void applyInPairs(Entry* cost, Entry* best, const std::int32_t* values, std::int32_t itemCount,
                  void (*apply)(Entry*, Entry*, std::int32_t, Value),
                  void (*applyPair)(Entry*, Entry*, std::int32_t, Value, Value), Value (*entryValue)(std::int32_t)) {
  cost[0] = best[0] = 0;
  const auto unreached = static_cast<Entry>(UNREACHED_COST);
  std::int32_t i = 1;
  for (; i + RUN <= itemCount + 1; i += RUN)
    for (std::int32_t k = 0; k < RUN; ++k) cost[i + k] = best[i + k] = unreached;
  for (; i <= itemCount; ++i) cost[i] = best[i] = unreached;
  std::int32_t j = 1;
  for (; j < itemCount; j += 2) applyPair(cost, best, j, entryValue(values[j - 1]), entryValue(values[j]));
  if (j == itemCount) apply(cost, best, j, entryValue(values[j - 1]));
}

}  // namespace

void applyItems(CostTables& tables, const std::int32_t* values, std::int32_t itemCount) {
  const ItemPassTarget& target = activeItemPassTarget();
  if (fitsNarrowPass(values, itemCount)) {
    applyInPairs(tables.narrowCost, tables.narrowBest, values, itemCount, target.applyNarrow, target.applyNarrowPair,
                 clampedValue);
    std::int32_t i = 0;
    for (; i + RUN <= itemCount + 1; i += RUN)
      for (std::int32_t k = 0; k < RUN; ++k) tables.best[i + k] = tables.narrowBest[i + k];
    for (; i <= itemCount; ++i) tables.best[i] = tables.narrowBest[i];
    return;
  }
  applyInPairs(tables.cost, tables.best, values, itemCount, target.apply, target.applyPair, sameValue);
}

}  // namespace kelb
