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
// Each walk takes its arguments in the order in which its loop first uses
// them (the item's value, then j, then the tables, for the block walks): GCC's
// register choices follow that order, and this one gives each kernel the
// instructions of the walk written out in its own body.
#pragma once

#include <cstdint>
#include <utility>

#include "driver/item_pass/item_pass_kernels.h"

// The entry-by-entry walk must stay one entry at a time even where the
// optimiser could vectorise it.
#if defined(__clang__)
#define KELB_SCALAR_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#else
#define KELB_SCALAR_LOOP
#endif

namespace kelb {

// One item entry by entry, downwards, so that entry i - 1 still holds its
// value from before the item; Entries::add(a, b) gives each sum. The plain
// pass (wrapping 32-bit sums) and the plain narrow kernel (saturating ones).
template <typename Entries, typename Entry>
[[gnu::always_inline]] inline void applyItemEntryByEntry(std::int32_t j, Entry* costTable, Entry itemValue,
                                                         Entry* bestTable) {
  KELB_SCALAR_LOOP
  for (std::int32_t i = j; i >= 1; --i) {
    const Entry skipped = Entries::add(costTable[i], 1);
    const Entry chosen = Entries::add(costTable[i - 1], itemValue);
    costTable[i] = skipped < chosen ? skipped : chosen;
    if (bestTable[i] > costTable[i]) bestTable[i] = costTable[i];
  }
  costTable[0] = Entries::add(costTable[0], 1);
}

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

// The narrow walks of the SSE2 and NEON kernels (see item_pass_kernels.h).
// A Narrow struct gives:
// - Vector, WIDTH, and the constants LANES (lane i holds i, as signed 16-bit
//   lanes) and LANE_ZERO (lane 0 set);
// - splat(value), splatIndex(index) in LANES' type, and zero();
// - load(table, p, offset), the block at p + offset, and store(table, p,
//   entries), the block at p;
// - minimum and addSaturating (unsigned 16-bit), either (bitwise or),
//   greater (signed, of LANES and a splatIndex), blend(otherwise, kept, keep)
//   (kept in the lanes set in keep);
// - shiftedUpByOne(here, lower): entries p - 1 .. p + WIDTH - 2, from here
//   (the block at p) and lower (the block below it).
// The single walk is left to the optimiser's inlining and the pair walk is
// inlined first: each is what keeps the kernels' instructions.

// The item's new narrow costTable entries of the block here, saturating, from
// here and lower, the block below.
template <typename Narrow, typename Vector>
inline Vector narrowCost(Vector here, Vector lower, Vector one, Vector value) {
  return Narrow::minimum(Narrow::addSaturating(here, one),
                         Narrow::addSaturating(Narrow::shiftedUpByOne(here, lower), value));
}

template <typename Narrow, typename Vector>
inline void updateNarrowBlock(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p, Vector here,
                              Vector lower, Vector one, Vector value) {
  const Vector cost = narrowCost<Narrow>(here, lower, one, value);
  Narrow::store(costTable, p, cost);
  Narrow::store(bestTable, p, Narrow::minimum(Narrow::load(bestTable, p, 0), cost));
}

// A block with lanes to leave alone: costTable keeps the lanes set in
// keepCost, bestTable those set in keepBest.
template <typename Narrow, typename Vector>
inline void updateNarrowEdge(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p, Vector here,
                             Vector lower, Vector keepCost, Vector keepBest, Vector one, Vector value) {
  const Vector cost = narrowCost<Narrow>(here, lower, one, value);
  Narrow::store(costTable, p, Narrow::blend(cost, here, keepCost));
  Narrow::store(bestTable, p, Narrow::minimum(Narrow::load(bestTable, p, 0), Narrow::either(cost, keepBest)));
}

// Items j and j + 1 on the block at p, from firstHere (item j's entries
// there) and firstLower (item j's entries of the block below; all set below
// entry 0).
template <typename Narrow, typename Vector>
inline void updateNarrowPairBlock(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p, Vector firstHere,
                                  Vector firstLower, Vector one, Vector second) {
  const Vector cost = narrowCost<Narrow>(firstHere, firstLower, one, second);
  Narrow::store(costTable, p, cost);
  Narrow::store(bestTable, p, Narrow::minimum(Narrow::minimum(Narrow::load(bestTable, p, 0), firstHere), cost));
}

// The same with lanes to leave alone: costTable keeps item j's entries in the
// lanes set in keepCost; bestTable takes nothing from item j in the lanes set
// in keepFirst, nor from item j + 1 in those set in keepSecond.
template <typename Narrow, typename Vector>
inline void updateNarrowPairEdge(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p, Vector firstHere,
                                 Vector firstLower, Vector keepCost, Vector keepFirst, Vector keepSecond, Vector one,
                                 Vector second) {
  const Vector cost = narrowCost<Narrow>(firstHere, firstLower, one, second);
  Narrow::store(costTable, p, Narrow::blend(cost, firstHere, keepCost));
  const Vector afterFirst = Narrow::minimum(Narrow::load(bestTable, p, 0), Narrow::either(firstHere, keepFirst));
  Narrow::store(bestTable, p, Narrow::minimum(afterFirst, Narrow::either(cost, keepSecond)));
}

// One narrow item in whole blocks on their own boundaries, downwards from the
// block holding entry j, each block's loaded entries handed down to the block
// below.
template <typename Narrow>
inline void applyItemNarrowInBlocks(std::uint16_t itemValue, std::int32_t j, std::uint16_t* costTable,
                                    std::uint16_t* bestTable) {
  using Vector = typename Narrow::Vector;
  constexpr std::int32_t WIDTH = Narrow::WIDTH;
  const Vector one = Narrow::splat(1);
  const Vector value = Narrow::splat(itemValue);
  const Vector allSet = Narrow::splat(0xFFFF);
  std::int32_t p = j / WIDTH * WIDTH;  // the block holding entry j
  const auto lanes = Narrow::LANES;
  Vector above = Narrow::greater(lanes, Narrow::splatIndex(static_cast<std::int16_t>(j - p)));  // lanes above j
  Vector here = Narrow::load(costTable, p, 0);
  if (p > 0) {
    Vector lower = Narrow::load(costTable, p, -WIDTH);
    updateNarrowEdge<Narrow>(costTable, bestTable, p, here, lower, above, above, one, value);
    for (p -= WIDTH; p > 0; p -= WIDTH) {
      here = lower;
      lower = Narrow::load(costTable, p, -WIDTH);
      updateNarrowBlock<Narrow>(costTable, bestTable, p, here, lower, one, value);
    }
    here = lower;
    above = Narrow::zero();
  }
  // Entry 0: nothing lies below it, so its chosen sum is made to saturate and
  // it takes cost + 1; its best entry stays.
  const Vector laneZero = Narrow::LANE_ZERO;
  updateNarrowEdge<Narrow>(costTable, bestTable, 0, here, allSet, above, Narrow::either(above, laneZero), one, value);
}

// Items j and j + 1 in one such walk: each block computes item j's entries of
// the block below before it stores, from costTable entries two blocks down,
// and hands them on.
template <typename Narrow>
[[gnu::always_inline]] inline void applyItemPairNarrowInBlocks(std::uint16_t firstValue, std::uint16_t secondValue,
                                                               std::int32_t j, std::uint16_t* costTable,
                                                               std::uint16_t* bestTable) {
  using Vector = typename Narrow::Vector;
  constexpr std::int32_t WIDTH = Narrow::WIDTH;
  const Vector one = Narrow::splat(1);
  const Vector first = Narrow::splat(firstValue);
  const Vector second = Narrow::splat(secondValue);
  const Vector allSet = Narrow::splat(0xFFFF);
  const Vector laneZero = Narrow::LANE_ZERO;
  std::int32_t p = (j + 1) / WIDTH * WIDTH;  // the block holding entry j + 1
  const auto lanes = Narrow::LANES;
  const Vector aboveFirst = Narrow::greater(lanes, Narrow::splatIndex(static_cast<std::int16_t>(j - p)));
  const Vector aboveSecond = Narrow::greater(lanes, Narrow::splatIndex(static_cast<std::int16_t>(j + 1 - p)));
  const Vector costHere = Narrow::load(costTable, p, 0);
  Vector costOneDown = p > 0 ? Narrow::load(costTable, p, -WIDTH) : allSet;
  Vector firstHere = Narrow::blend(narrowCost<Narrow>(costHere, costOneDown, one, first), costHere, aboveFirst);
  if (p == 0) {
    updateNarrowPairEdge<Narrow>(costTable, bestTable, 0, firstHere, allSet, aboveSecond,
                                 Narrow::either(aboveFirst, laneZero), Narrow::either(aboveSecond, laneZero), one,
                                 second);
    return;
  }
  Vector costTwoDown = p > WIDTH ? Narrow::load(costTable, p, -2 * WIDTH) : allSet;
  Vector firstLower = narrowCost<Narrow>(costOneDown, costTwoDown, one, first);
  updateNarrowPairEdge<Narrow>(costTable, bestTable, p, firstHere, firstLower, aboveSecond, aboveFirst, aboveSecond,
                               one, second);
  firstHere = firstLower;
  costOneDown = costTwoDown;
  for (p -= WIDTH; p > WIDTH; p -= WIDTH) {
    costTwoDown = Narrow::load(costTable, p, -2 * WIDTH);
    firstLower = narrowCost<Narrow>(costOneDown, costTwoDown, one, first);
    updateNarrowPairBlock<Narrow>(costTable, bestTable, p, firstHere, firstLower, one, second);
    firstHere = firstLower;
    costOneDown = costTwoDown;
  }
  if (p == WIDTH) {
    firstLower = narrowCost<Narrow>(costOneDown, allSet, one, first);
    updateNarrowPairBlock<Narrow>(costTable, bestTable, p, firstHere, firstLower, one, second);
    firstHere = firstLower;
  }
  updateNarrowPairEdge<Narrow>(costTable, bestTable, 0, firstHere, allSet, Narrow::zero(), laneZero, laneZero, one,
                               second);
}

}  // namespace kelb
