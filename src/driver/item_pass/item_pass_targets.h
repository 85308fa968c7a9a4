// The item-pass targets, each the kernels of one instruction set: those this
// processor can run, and which one applyItems uses. The processor is checked
// once, on the first call, and the best supported target kept (tests and
// benchmarks list the targets and force each in turn, through
// item_pass_testing.h).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kelb {

// Applies item j (1-based) of value itemValue: for i from j down to 1,
// costTable[i] becomes the smaller of costTable[i] + 1 and
// costTable[i - 1] + itemValue (both from before the item), and bestTable[i]
// takes it when it is strictly smaller; then costTable[0] counts the item.
// Sums wrap around as signed 32-bit values. Entries above j are not touched.
// Every kernel gives exactly the results of applyItemReference.
using ItemPassFunction = void(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue);

// Applies item j of value firstValue, then item j + 1 of value secondValue:
// exactly what the two single calls give, in one sweep over the tables,
// which is why the driver applies its items in pairs.
using ItemPairPassFunction = void(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j,
                                  std::int32_t firstValue, std::int32_t secondValue);

// Applies item j to the narrow tables, with a value already clamped to
// NARROW_CEILING: for i from j down to 1, cost[i] becomes the smaller of
// sat(cost[i] + 1) and sat(cost[i - 1] + value) (both from before the item),
// best[i] the smaller of itself and cost[i]; then cost[0] = sat(cost[0] + 1).
// Entries above j keep their values, though the kernels load and store the
// block holding entry j whole. Both tables start on a TABLE_ALIGNMENT
// boundary and have room up to the end of that block (NARROW_TABLE_SLOTS
// entries always do).
using NarrowItemPassFunction = void(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j,
                                    std::uint16_t itemValue);

// Items j and j + 1 to the narrow tables: exactly what the two single narrow
// calls give, in one sweep, with the same room needed above entry j + 1.
using NarrowItemPairPassFunction = void(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j,
                                        std::uint16_t firstValue, std::uint16_t secondValue);

struct ItemPassTarget {
  std::string_view name;  // "avx512", "avx2", "sse2"
  ItemPassFunction* apply;
  ItemPairPassFunction* applyPair;
  NarrowItemPassFunction* applyNarrow;
  NarrowItemPairPassFunction* applyNarrowPair;
};

// The targets this processor supports, best first.
std::span<const ItemPassTarget> supportedItemPassTargets();

// The target applyItems uses: the best this processor supports, unless a
// test or benchmark forced another.
const ItemPassTarget& activeItemPassTarget();

}  // namespace kelb
