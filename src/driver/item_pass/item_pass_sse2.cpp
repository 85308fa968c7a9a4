// SSE2 is part of every x86-64 processor, and of every processor that runs
// Windows 8 or later: this kernel always runs.
#include <emmintrin.h>

#include "driver/item_pass/item_pass_kernels.h"
#include "driver/item_pass/item_pass_sweeps.h"

namespace kelb {
namespace {

// Signed 32-bit minimum; SSE2 has no instruction for it.
inline __m128i minimum(__m128i a, __m128i b) {
  const __m128i aGreater = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(aGreater, b), _mm_andnot_si128(aGreater, a));
}

struct Blocks {
  static constexpr std::int32_t WIDTH = 4;
  static constexpr std::int32_t ROUND = 4;

  static __m128i splat(std::int32_t value) { return _mm_set1_epi32(value); }

  // Vector adds wrap around; taking the minimum is the strict "replace only
  // by a smaller value".
  static void update(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t p, __m128i one, __m128i value) {
    const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(costTable + p - 1));
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(costTable + p));
    const __m128i cost = minimum(_mm_add_epi32(here, one), _mm_add_epi32(below, value));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(costTable + p), cost);
    __m128i* best = reinterpret_cast<__m128i*>(bestTable + p);
    _mm_storeu_si128(best, minimum(_mm_loadu_si128(best), cost));
  }
};

constexpr std::int32_t NARROW_WIDTH = 8;

// Unsigned 16-bit minimum; SSE2 has none: a - max(a - b, 0).
inline __m128i narrowMinimum(__m128i a, __m128i b) { return _mm_sub_epi16(a, _mm_subs_epu16(a, b)); }

// Entries p - 1 .. p + 6 of 16-bit entries, from here (entries p .. p + 7)
// and lower (entries p - 8 .. p - 1).
inline __m128i narrowShiftedUpByOne(__m128i here, __m128i lower) {
  return _mm_or_si128(_mm_slli_si128(here, 2), _mm_srli_si128(lower, 14));
}

// The item's new costTable entries [p, p + 8), saturating.
inline __m128i narrowCost(__m128i here, __m128i lower, __m128i one, __m128i value) {
  return narrowMinimum(_mm_adds_epu16(here, one), _mm_adds_epu16(narrowShiftedUpByOne(here, lower), value));
}

// kept in the lanes set in keep, otherwise elsewhere.
inline __m128i narrowBlend(__m128i otherwise, __m128i kept, __m128i keep) {
  return _mm_or_si128(_mm_and_si128(keep, kept), _mm_andnot_si128(keep, otherwise));
}

inline __m128i* narrowBlock(std::uint16_t* table, std::int32_t p) { return reinterpret_cast<__m128i*>(table + p); }

inline void updateNarrowBlock(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p, __m128i here,
                              __m128i lower, __m128i one, __m128i value) {
  const __m128i cost = narrowCost(here, lower, one, value);
  _mm_store_si128(narrowBlock(costTable, p), cost);
  __m128i* best = narrowBlock(bestTable, p);
  _mm_store_si128(best, narrowMinimum(_mm_load_si128(best), cost));
}

// A block with lanes to leave alone: costTable keeps the lanes set in
// keepCost, bestTable those set in keepBest.
inline void updateNarrowEdge(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p, __m128i here,
                             __m128i lower, __m128i keepCost, __m128i keepBest, __m128i one, __m128i value) {
  const __m128i cost = narrowCost(here, lower, one, value);
  _mm_store_si128(narrowBlock(costTable, p), narrowBlend(cost, here, keepCost));
  __m128i* best = narrowBlock(bestTable, p);
  _mm_store_si128(best, narrowMinimum(_mm_load_si128(best), _mm_or_si128(cost, keepBest)));
}

// Items j and j + 1 on the block at p, from firstHere (item j's entries
// there) and firstLower (item j's entries of the block below; all set below
// entry 0).
inline void updateNarrowPairBlock(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p, __m128i firstHere,
                                  __m128i firstLower, __m128i one, __m128i second) {
  const __m128i cost = narrowCost(firstHere, firstLower, one, second);
  _mm_store_si128(narrowBlock(costTable, p), cost);
  __m128i* best = narrowBlock(bestTable, p);
  _mm_store_si128(best, narrowMinimum(narrowMinimum(_mm_load_si128(best), firstHere), cost));
}

// The same with lanes to leave alone: costTable keeps item j's entries in the
// lanes set in keepCost; bestTable takes nothing from item j in the lanes set
// in keepFirst, nor from item j + 1 in those set in keepSecond.
inline void updateNarrowPairEdge(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p, __m128i firstHere,
                                 __m128i firstLower, __m128i keepCost, __m128i keepFirst, __m128i keepSecond,
                                 __m128i one, __m128i second) {
  const __m128i cost = narrowCost(firstHere, firstLower, one, second);
  _mm_store_si128(narrowBlock(costTable, p), narrowBlend(cost, firstHere, keepCost));
  __m128i* best = narrowBlock(bestTable, p);
  const __m128i afterFirst = narrowMinimum(_mm_load_si128(best), _mm_or_si128(firstHere, keepFirst));
  _mm_store_si128(best, narrowMinimum(afterFirst, _mm_or_si128(cost, keepSecond)));
}

}  // namespace

void applyItemPairNarrowSse2(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j,
                             std::uint16_t firstValue, std::uint16_t secondValue) {
  const __m128i one = _mm_set1_epi16(1);
  const __m128i first = _mm_set1_epi16(static_cast<short>(firstValue));
  const __m128i second = _mm_set1_epi16(static_cast<short>(secondValue));
  const __m128i allSet = _mm_set1_epi16(-1);
  const __m128i laneZero = _mm_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0);
  std::int32_t p = (j + 1) / NARROW_WIDTH * NARROW_WIDTH;  // the block holding entry j + 1
  const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  const __m128i aboveFirst = _mm_cmpgt_epi16(lanes, _mm_set1_epi16(static_cast<short>(j - p)));
  const __m128i aboveSecond = _mm_cmpgt_epi16(lanes, _mm_set1_epi16(static_cast<short>(j + 1 - p)));
  const __m128i costHere = _mm_load_si128(narrowBlock(costTable, p));
  __m128i costOneDown = p > 0 ? _mm_load_si128(narrowBlock(costTable, p - NARROW_WIDTH)) : allSet;
  __m128i firstHere = narrowBlend(narrowCost(costHere, costOneDown, one, first), costHere, aboveFirst);
  if (p == 0) {
    updateNarrowPairEdge(costTable, bestTable, 0, firstHere, allSet, aboveSecond, _mm_or_si128(aboveFirst, laneZero),
                         _mm_or_si128(aboveSecond, laneZero), one, second);
    return;
  }
  // Each block computes item j's entries of the block below before it stores,
  // from costTable entries two blocks down, and hands them on.
  __m128i costTwoDown = p > NARROW_WIDTH ? _mm_load_si128(narrowBlock(costTable, p - 2 * NARROW_WIDTH)) : allSet;
  __m128i firstLower = narrowCost(costOneDown, costTwoDown, one, first);
  updateNarrowPairEdge(costTable, bestTable, p, firstHere, firstLower, aboveSecond, aboveFirst, aboveSecond, one,
                       second);
  firstHere = firstLower;
  costOneDown = costTwoDown;
  for (p -= NARROW_WIDTH; p > NARROW_WIDTH; p -= NARROW_WIDTH) {
    costTwoDown = _mm_load_si128(narrowBlock(costTable, p - 2 * NARROW_WIDTH));
    firstLower = narrowCost(costOneDown, costTwoDown, one, first);
    updateNarrowPairBlock(costTable, bestTable, p, firstHere, firstLower, one, second);
    firstHere = firstLower;
    costOneDown = costTwoDown;
  }
  if (p == NARROW_WIDTH) {
    firstLower = narrowCost(costOneDown, allSet, one, first);
    updateNarrowPairBlock(costTable, bestTable, p, firstHere, firstLower, one, second);
    firstHere = firstLower;
  }
  updateNarrowPairEdge(costTable, bestTable, 0, firstHere, allSet, _mm_setzero_si128(), laneZero, laneZero, one,
                       second);
}

void applyItemNarrowSse2(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j, std::uint16_t itemValue) {
  const __m128i one = _mm_set1_epi16(1);
  const __m128i value = _mm_set1_epi16(static_cast<short>(itemValue));
  const __m128i allSet = _mm_set1_epi16(-1);
  std::int32_t p = j / NARROW_WIDTH * NARROW_WIDTH;  // the block holding entry j
  const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  __m128i above = _mm_cmpgt_epi16(lanes, _mm_set1_epi16(static_cast<short>(j - p)));  // lanes above j
  __m128i here = _mm_load_si128(narrowBlock(costTable, p));
  if (p > 0) {
    __m128i lower = _mm_load_si128(narrowBlock(costTable, p - NARROW_WIDTH));
    updateNarrowEdge(costTable, bestTable, p, here, lower, above, above, one, value);
    for (p -= NARROW_WIDTH; p > 0; p -= NARROW_WIDTH) {
      here = lower;
      lower = _mm_load_si128(narrowBlock(costTable, p - NARROW_WIDTH));
      updateNarrowBlock(costTable, bestTable, p, here, lower, one, value);
    }
    here = lower;
    above = _mm_setzero_si128();
  }
  // Entry 0: nothing lies below it, so its chosen sum is made to saturate and
  // it takes cost + 1; its best entry stays.
  const __m128i laneZero = _mm_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0);
  updateNarrowEdge(costTable, bestTable, 0, here, allSet, above, _mm_or_si128(above, laneZero), one, value);
}

void applyItemSse2(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue) {
  applyItemInBlocks<Blocks>(itemValue, j, costTable, bestTable, applyItemReference);
}

// Without a native signed minimum, the extra minimums of a pair sweep cost more
// than a second sweep over the tables does.
void applyItemPairSse2(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t firstValue,
                       std::int32_t secondValue) {
  applyItemSse2(costTable, bestTable, j, firstValue);
  applyItemSse2(costTable, bestTable, j + 1, secondValue);
}

}  // namespace kelb
