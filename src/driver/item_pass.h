// The per-item update of both cost tables.
#pragma once

#include <cstdint>

namespace kelb {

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
