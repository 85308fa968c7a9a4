// The per-item update of both cost tables.
#pragma once

#include <cstdint>

#include "driver/item_pass/cost_tables.h"

namespace kelb {

// The storage of one whole item pass, created once for the run. cost and best
// are the tables as the driver knows them; the narrow pair is where the
// narrow pass works instead.
struct CostTables {
  alignas(TABLE_ALIGNMENT) std::int32_t cost[TABLE_LAST_INDEX + 1];
  alignas(TABLE_ALIGNMENT) std::int32_t best[TABLE_LAST_INDEX + 1];
  alignas(TABLE_ALIGNMENT) std::uint16_t narrowCost[NARROW_TABLE_SLOTS];
  alignas(TABLE_ALIGNMENT) std::uint16_t narrowBest[NARROW_TABLE_SLOTS];
};

// Sets both tables to their starting values for itemCount items (0 to
// TABLE_LAST_INDEX), applies items 1 to itemCount of the given values, and
// leaves best[0 .. itemCount] exactly as the plain pass item by item would.
// cost is left as the plain pass leaves it only when the 32-bit pass ran.
//
// When fitsNarrowPass holds, the items go through the narrow pass, else
// through the 32-bit pass in pairs. Why the narrow pass is exact:
// - Every value v lies in 0 to NARROW_VALUE_BOUND. Entries start at 0 and
//   UNREACHED_COST, so no entry is ever negative, and k items raise an entry
//   by at most k (passing over an item costs 1): before the last item every
//   entry is at most UNREACHED_COST + TABLE_LAST_INDEX - 1. So no sum of the
//   plain pass exceeds UNREACHED_COST + TABLE_LAST_INDEX - 1 + v <= INT32_MAX
//   - 1: nothing wraps, and the plain pass is exact integer arithmetic.
// - With M = NARROW_CEILING and sat(x) = min(x, M), for a, b >= 0:
//   sat(min(a, M) + min(b, M)) = min(a + b, M), and the minimum of clamped
//   values is the clamped minimum. By induction over the items each narrow
//   cost entry is min(true entry, M), given the value as min(v, M).
// - A best entry starts at UNREACHED_COST < M and never rises, so
//   min(best, min(cost, M)) = min(best, cost): best is never clamped.
// Negative values make sums fall again and values above the bound can wrap;
// clamping would change those results, so they take the 32-bit pass.
void applyItems(CostTables& tables, const std::int32_t* values, std::int32_t itemCount);

// True when every one of the itemCount values lies in 0 to NARROW_VALUE_BOUND.
bool fitsNarrowPass(const std::int32_t* values, std::int32_t itemCount);

// Applies item j to the narrow tables, with a value already clamped to
// NARROW_CEILING: for i from j down to 1, cost[i] becomes the smaller of
// sat(cost[i] + 1) and sat(cost[i - 1] + value) (both from before the item),
// best[i] the smaller of itself and cost[i]; then cost[0] = sat(cost[0] + 1).
// Entries above j keep their values, though the kernels load and store the
// block holding entry j whole. Both tables start on a TABLE_ALIGNMENT
// boundary and have room up to the end of that block (NARROW_TABLE_SLOTS
// entries always do). Runs the fastest kernel this processor supports.
void applyItemNarrow(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j, std::uint16_t itemValue);

// Items j and j + 1 to the narrow tables: exactly what the two
// applyItemNarrow calls give, in one sweep, with the same room needed above
// entry j + 1.
void applyItemPairNarrow(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j, std::uint16_t firstValue,
                         std::uint16_t secondValue);

// Applies item j (1-based) of value itemValue: for i from j down to 1,
// costTable[i] becomes the smaller of costTable[i] + 1 and
// costTable[i - 1] + itemValue (both from before the item), and bestTable[i]
// takes it when it is strictly smaller; then costTable[0] counts the item.
// Sums wrap around as signed 32-bit values. Entries above j are not touched.
// Runs the fastest kernel this processor supports (see item_pass_targets.h);
// every kernel gives exactly the results of applyItemReference.
void applyItem(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue);

// Applies item j of value firstValue, then item j + 1 of value secondValue:
// exactly what the two applyItem calls give, in one sweep over the tables,
// which is why the driver applies its items in pairs.
void applyItemPair(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t firstValue,
                   std::int32_t secondValue);

// The plain downward pass, one entry at a time, kept scalar: it is what the
// kernels are checked and measured against.
void applyItemReference(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue);

// Signed 32-bit addition that wraps around instead of overflowing.
inline std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace kelb
