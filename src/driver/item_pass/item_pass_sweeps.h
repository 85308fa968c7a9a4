// The walks over the tables that several kernels share, written once. Each
// kernel file gives them its own instructions as a struct of static functions
// in its unnamed namespace, and each walk is a template over that struct: so
// every instantiation belongs to one file, compiled for that file's
// instruction set, and no linker can take it for another file's copy (nothing
// here is a plain inline function, for the same reason). The walks are
// inlined into the kernels, as if written there.
//
// A Blocks struct gives:
// - WIDTH, the entries of a block, and ROUND, the blocks of one round of the
//   loop;
// - splat(value), a vector of value in every lane;
// - update(costTable, bestTable, p, one, value), the item on the block
//   [p, p + WIDTH), loading all it reads before it stores.
//
// The item's value comes first, then j, then the tables: GCC's register
// choices follow the order in which a function first uses its arguments, and
// that is the order of the kernels' own code, whose instructions this keeps.
#pragma once

#include <cstdint>
#include <utility>

#include "driver/item_pass/item_pass_kernels.h"

namespace kelb {

// Blocks top - WIDTH + 1, top - 2 * WIDTH + 1, ... in that order, one per k.
template <typename Blocks, typename Entry, typename Vector, std::int32_t... k>
[[gnu::always_inline]] inline void updateRound(Entry* costTable, Entry* bestTable, std::int32_t top, Vector one,
                                               Vector value, std::integer_sequence<std::int32_t, k...>) {
  (Blocks::update(costTable, bestTable, top - (k + 1) * Blocks::WIDTH + 1, one, value), ...);
}

// One item, downwards from entry j in whole blocks, ROUND of them a round
// while they last (which keeps the loop's own instructions few); the entries
// below the last whole block go through applyRest, entry by entry.
template <typename Blocks, typename Entry, typename Value>
[[gnu::always_inline]] inline void applyItemInBlocks(Value itemValue, std::int32_t j, Entry* costTable,
                                                     Entry* bestTable,
                                                     void (*applyRest)(Entry*, Entry*, std::int32_t, Value)) {
  constexpr std::int32_t WIDTH = Blocks::WIDTH;
  constexpr std::int32_t ROUND = Blocks::ROUND;
  const auto one = Blocks::splat(1);
  const auto value = Blocks::splat(itemValue);
  std::int32_t top = j;  // the highest entry not yet updated
  if constexpr (ROUND > 1) {
    for (; top >= ROUND * WIDTH; top -= ROUND * WIDTH)
      updateRound<Blocks>(costTable, bestTable, top, one, value, std::make_integer_sequence<std::int32_t, ROUND>{});
  }
  for (; top >= WIDTH; top -= WIDTH) Blocks::update(costTable, bestTable, top - WIDTH + 1, one, value);
  applyRest(costTable, bestTable, top, itemValue);
}

// The highest t <= j for which the block [t - WIDTH + 1, t] starts on a
// boundary of WIDTH entries of costTable.
template <typename Blocks>
[[gnu::always_inline]] inline std::int32_t alignedBlockTop(const std::int32_t* costTable, std::int32_t j) {
  const auto start = reinterpret_cast<std::uintptr_t>(costTable + j - Blocks::WIDTH + 1);
  return j - static_cast<std::int32_t>(start % (Blocks::WIDTH * sizeof(std::int32_t)) / sizeof(std::int32_t));
}

}  // namespace kelb
