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
// Runs the target item_pass_targets.h chooses.
//
// When every value lies in 0 to NARROW_VALUE_BOUND, the items go through the
// narrow pass, else through the 32-bit pass in pairs. Why the narrow pass is
// exact:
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

// True when every one of the itemCount values lies in 0 to
// NARROW_VALUE_BOUND: applyItems then takes the narrow pass.
bool fitsNarrowPass(const std::int32_t* values, std::int32_t itemCount);

}  // namespace kelb
