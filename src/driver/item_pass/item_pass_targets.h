// The item-pass kernels this processor can run, and which one applyItem and
// applyItemPair use. The processor is checked once, on the first call, and the
// best supported kernel kept; tests and benchmarks list the kernels and force
// each.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kelb {

using ItemPassFunction = void (*)(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j,
                                  std::int32_t itemValue);

using ItemPairPassFunction = void (*)(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j,
                                      std::int32_t firstValue, std::int32_t secondValue);

using NarrowItemPassFunction = void (*)(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j,
                                        std::uint16_t itemValue);

using NarrowItemPairPassFunction = void (*)(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j,
                                            std::uint16_t firstValue, std::uint16_t secondValue);

struct ItemPassTarget {
  std::string_view name;  // "avx2", "sse2"
  ItemPassFunction apply;
  ItemPairPassFunction applyPair;
  NarrowItemPassFunction applyNarrow;
  NarrowItemPairPassFunction applyNarrowPair;
};

// The kernels this processor supports, best first.
std::span<const ItemPassTarget> supportedItemPassTargets();

// The kernel applyItem, applyItemPair, applyItemNarrow, applyItemPairNarrow and applyItems use.
const ItemPassTarget& activeItemPassTarget();

// Makes applyItem, applyItemPair, applyItemNarrow, applyItemPairNarrow and applyItems use the named kernel from now on; false, and nothing
// changed, when this processor does not support it or there is none so named.
bool forceItemPassTarget(std::string_view name);

}  // namespace kelb
