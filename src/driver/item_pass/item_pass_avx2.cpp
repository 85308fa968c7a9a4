// Compiled with -mavx2; reached only when the processor has AVX2.
#include <immintrin.h>

#include "driver/item_pass/item_pass_kernels.h"
#include "driver/item_pass/item_pass_sweeps.h"

namespace kelb {
namespace {

struct Blocks {
  static constexpr std::int32_t WIDTH = 8;
  static constexpr std::int32_t ROUND = 4;

  static __m256i splat(std::int32_t value) { return _mm256_set1_epi32(value); }

  // Vector adds wrap around; the minimums are signed, and taking the minimum
  // is the strict "replace only by a smaller value".
  static void update(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t p, __m256i one, __m256i value) {
    const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(costTable + p - 1));
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(costTable + p));
    const __m256i cost = _mm256_min_epi32(_mm256_add_epi32(here, one), _mm256_add_epi32(below, value));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(costTable + p), cost);
    __m256i* best = reinterpret_cast<__m256i*>(bestTable + p);
    _mm256_storeu_si256(best, _mm256_min_epi32(_mm256_loadu_si256(best), cost));
  }
};

constexpr std::int32_t WIDTH = Blocks::WIDTH;

// The first of two items on entries [p, p + 8), from the entries
// p - 1 .. p + 7 as they were before it.
inline __m256i firstItemAt(const std::int32_t* costTable, std::int32_t p, __m256i one, __m256i firstValue) {
  const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(costTable + p - 1));
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(costTable + p));
  return _mm256_min_epi32(_mm256_add_epi32(here, one), _mm256_add_epi32(below, firstValue));
}

// Entries p - 1 .. p + 6, from upper (entries p .. p + 7) and lower (entries
// p - 8 .. p - 1). The halves are moved by extract and insert, not by one
// cross-lane permute, which some processors run slowly.
inline __m256i shiftedUpByOne(__m256i upper, __m256i lower) {
  const __m256i straddle = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm256_extracti128_si256(lower, 1)),
                                                   _mm256_castsi256_si128(upper), 1);
  return _mm256_alignr_epi8(upper, straddle, 12);
}

// Items j and j + 1 on entries [p, p + 8), p >= 9, given the first item's
// entries there; returns the first item's entries [p - 8, p), which the block
// below needs, computed before anything here is stored.
inline __m256i updatePairBlock(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t p, __m256i firstUpper,
                               __m256i one, __m256i firstValue, __m256i secondValue) {
  const __m256i firstBelow = firstItemAt(costTable, p - WIDTH, one, firstValue);
  const __m256i firstLower = shiftedUpByOne(firstUpper, firstBelow);
  const __m256i second = _mm256_min_epi32(_mm256_add_epi32(firstUpper, one), _mm256_add_epi32(firstLower, secondValue));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(costTable + p), second);
  __m256i* best = reinterpret_cast<__m256i*>(bestTable + p);
  _mm256_storeu_si256(best, _mm256_min_epi32(_mm256_min_epi32(_mm256_loadu_si256(best), firstUpper), second));
  return firstBelow;
}

constexpr std::int32_t NARROW_WIDTH = 16;

inline __m256i* narrowBlock(std::uint16_t* table, std::int32_t p) { return reinterpret_cast<__m256i*>(table + p); }

// Entries p - 8 .. p + 7, the halves that the entries p - 1 .. p + 14 need
// from two blocks, read as they lie in the table. Both 16-byte halves of the
// load are aligned: no half crosses a cache line.
inline __m256i narrowStraddle(const std::uint16_t* table, std::int32_t p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + p - NARROW_WIDTH / 2));
}

// The item's new costTable entries [p, p + 16) from here (entries p .. p + 15)
// and straddle, saturating. Entries p - 1 .. p + 14 come from one shift
// within each 128-bit half, with no cross-lane move.
inline __m256i narrowCost(__m256i here, __m256i straddle, __m256i one, __m256i value) {
  const __m256i below = _mm256_alignr_epi8(here, straddle, 14);
  return _mm256_min_epu16(_mm256_adds_epu16(here, one), _mm256_adds_epu16(below, value));
}

// The block at p >= 16.
inline void updateNarrowBlock(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p, __m256i one,
                              __m256i value) {
  const __m256i cost =
      narrowCost(_mm256_load_si256(narrowBlock(costTable, p)), narrowStraddle(costTable, p), one, value);
  _mm256_store_si256(narrowBlock(costTable, p), cost);
  __m256i* best = narrowBlock(bestTable, p);
  _mm256_store_si256(best, _mm256_min_epu16(_mm256_load_si256(best), cost));
}

// A block with lanes to leave alone: costTable keeps the lanes set in
// keepCost, bestTable those set in keepBest.
inline void updateNarrowEdge(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p, __m256i here,
                             __m256i straddle, __m256i keepCost, __m256i keepBest, __m256i one, __m256i value) {
  const __m256i cost = narrowCost(here, straddle, one, value);
  _mm256_store_si256(narrowBlock(costTable, p), _mm256_blendv_epi8(cost, here, keepCost));
  __m256i* best = narrowBlock(bestTable, p);
  _mm256_store_si256(best, _mm256_min_epu16(_mm256_load_si256(best), _mm256_or_si256(cost, keepBest)));
}

// Entries p - 8 .. p + 7 of the block at p and the one below, in registers
// (lower: entries p - 16 .. p - 1). One cross-lane permute: on this machine
// it beats the extract and insert of shiftedUpByOne, in time and in
// instructions.
inline __m256i narrowStraddleOf(__m256i here, __m256i lower) { return _mm256_permute2x128_si256(here, lower, 0x03); }

// The first of two items on the block at p >= 16, from the table.
inline __m256i narrowFirstAt(const std::uint16_t* costTable, std::int32_t p, __m256i one, __m256i first) {
  const __m256i here = _mm256_load_si256(reinterpret_cast<const __m256i*>(costTable + p));
  return narrowCost(here, narrowStraddle(costTable, p), one, first);
}

// The first item on block 0: the entry under entry 0 is taken as all set.
inline __m256i narrowFirstAtZero(const std::uint16_t* costTable, __m256i one, __m256i first) {
  const __m256i here = _mm256_load_si256(reinterpret_cast<const __m256i*>(costTable));
  return narrowCost(here, _mm256_inserti128_si256(_mm256_set1_epi16(-1), _mm256_castsi256_si128(here), 1), one, first);
}

// Items j and j + 1 on the block at p: firstHere holds item j's entries
// there, firstLower those of the block below (all set below entry 0).
// costTable keeps item j's entries in the lanes set in keepCost; bestTable
// takes nothing from item j in the lanes set in keepFirst, nor from item
// j + 1 in those set in keepSecond.
inline void updateNarrowPairEdge(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p, __m256i firstHere,
                                 __m256i firstLower, __m256i keepCost, __m256i keepFirst, __m256i keepSecond,
                                 __m256i one, __m256i second) {
  const __m256i cost = narrowCost(firstHere, narrowStraddleOf(firstHere, firstLower), one, second);
  _mm256_store_si256(narrowBlock(costTable, p), _mm256_blendv_epi8(cost, firstHere, keepCost));
  __m256i* best = narrowBlock(bestTable, p);
  const __m256i afterFirst = _mm256_min_epu16(_mm256_load_si256(best), _mm256_or_si256(firstHere, keepFirst));
  _mm256_store_si256(best, _mm256_min_epu16(afterFirst, _mm256_or_si256(cost, keepSecond)));
}

// The same without lanes to leave alone, for p >= 32; returns item j's
// entries of the block below, computed before anything here is stored.
inline __m256i updateNarrowPairBlock(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p,
                                     __m256i firstHere, __m256i one, __m256i first, __m256i second) {
  const __m256i firstLower = narrowFirstAt(costTable, p - NARROW_WIDTH, one, first);
  const __m256i cost = narrowCost(firstHere, narrowStraddleOf(firstHere, firstLower), one, second);
  _mm256_store_si256(narrowBlock(costTable, p), cost);
  __m256i* best = narrowBlock(bestTable, p);
  _mm256_store_si256(best, _mm256_min_epu16(_mm256_min_epu16(_mm256_load_si256(best), firstHere), cost));
  return firstLower;
}

}  // namespace

void applyItemNarrowAvx2(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j, std::uint16_t itemValue) {
  const __m256i one = _mm256_set1_epi16(1);
  const __m256i value = _mm256_set1_epi16(static_cast<short>(itemValue));
  std::int32_t p = j / NARROW_WIDTH * NARROW_WIDTH;  // the block holding entry j
  const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m256i above = _mm256_cmpgt_epi16(lanes, _mm256_set1_epi16(static_cast<short>(j - p)));  // lanes above j
  if (p > 0) {
    updateNarrowEdge(costTable, bestTable, p, _mm256_load_si256(narrowBlock(costTable, p)),
                     narrowStraddle(costTable, p), above, above, one, value);
    // Four blocks a round keep the loop's own instructions few.
    for (p -= NARROW_WIDTH; p > 3 * NARROW_WIDTH; p -= 4 * NARROW_WIDTH) {
      updateNarrowBlock(costTable, bestTable, p, one, value);
      updateNarrowBlock(costTable, bestTable, p - NARROW_WIDTH, one, value);
      updateNarrowBlock(costTable, bestTable, p - 2 * NARROW_WIDTH, one, value);
      updateNarrowBlock(costTable, bestTable, p - 3 * NARROW_WIDTH, one, value);
    }
    for (; p > 0; p -= NARROW_WIDTH) updateNarrowBlock(costTable, bestTable, p, one, value);
    above = _mm256_setzero_si256();
  }
  // Entry 0: nothing lies below it, so the entry under it is taken as all
  // set, its chosen sum saturates and it takes cost + 1; its best entry stays.
  const __m256i here = _mm256_load_si256(narrowBlock(costTable, 0));
  const __m256i straddle = _mm256_inserti128_si256(_mm256_set1_epi16(-1), _mm256_castsi256_si128(here), 1);
  const __m256i laneZero = _mm256_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  updateNarrowEdge(costTable, bestTable, 0, here, straddle, above, _mm256_or_si256(above, laneZero), one, value);
}

void applyItemPairNarrowAvx2(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j,
                             std::uint16_t firstValue, std::uint16_t secondValue) {
  const __m256i one = _mm256_set1_epi16(1);
  const __m256i first = _mm256_set1_epi16(static_cast<short>(firstValue));
  const __m256i second = _mm256_set1_epi16(static_cast<short>(secondValue));
  const __m256i allSet = _mm256_set1_epi16(-1);
  const __m256i laneZero = _mm256_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  std::int32_t p = (j + 1) / NARROW_WIDTH * NARROW_WIDTH;  // the block holding entry j + 1
  const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m256i aboveFirst = _mm256_cmpgt_epi16(lanes, _mm256_set1_epi16(static_cast<short>(j - p)));
  const __m256i aboveSecond = _mm256_cmpgt_epi16(lanes, _mm256_set1_epi16(static_cast<short>(j + 1 - p)));
  const __m256i costHere = _mm256_load_si256(narrowBlock(costTable, p));
  const __m256i firstAtTop = p > 0 ? narrowFirstAt(costTable, p, one, first) : narrowFirstAtZero(costTable, one, first);
  __m256i firstHere = _mm256_blendv_epi8(firstAtTop, costHere, aboveFirst);
  if (p == 0) {
    updateNarrowPairEdge(costTable, bestTable, 0, firstHere, allSet, aboveSecond, _mm256_or_si256(aboveFirst, laneZero),
                         _mm256_or_si256(aboveSecond, laneZero), one, second);
    return;
  }
  // Each block computes item j's entries of the block below before it
  // stores, and hands them on.
  __m256i firstLower = p > NARROW_WIDTH ? narrowFirstAt(costTable, p - NARROW_WIDTH, one, first)
                                        : narrowFirstAtZero(costTable, one, first);
  updateNarrowPairEdge(costTable, bestTable, p, firstHere, firstLower, aboveSecond, aboveFirst, aboveSecond, one,
                       second);
  firstHere = firstLower;
  // Eight blocks a round: the loop's own instructions are a sixteenth of
  // the sweep's, and the blocks left over at most seven.
  for (p -= NARROW_WIDTH; p > 8 * NARROW_WIDTH; p -= 8 * NARROW_WIDTH) {
    firstHere = updateNarrowPairBlock(costTable, bestTable, p, firstHere, one, first, second);
    firstHere = updateNarrowPairBlock(costTable, bestTable, p - NARROW_WIDTH, firstHere, one, first, second);
    firstHere = updateNarrowPairBlock(costTable, bestTable, p - 2 * NARROW_WIDTH, firstHere, one, first, second);
    firstHere = updateNarrowPairBlock(costTable, bestTable, p - 3 * NARROW_WIDTH, firstHere, one, first, second);
    firstHere = updateNarrowPairBlock(costTable, bestTable, p - 4 * NARROW_WIDTH, firstHere, one, first, second);
    firstHere = updateNarrowPairBlock(costTable, bestTable, p - 5 * NARROW_WIDTH, firstHere, one, first, second);
    firstHere = updateNarrowPairBlock(costTable, bestTable, p - 6 * NARROW_WIDTH, firstHere, one, first, second);
    firstHere = updateNarrowPairBlock(costTable, bestTable, p - 7 * NARROW_WIDTH, firstHere, one, first, second);
  }
  for (; p > NARROW_WIDTH; p -= NARROW_WIDTH)
    firstHere = updateNarrowPairBlock(costTable, bestTable, p, firstHere, one, first, second);
  if (p == NARROW_WIDTH) {
    firstLower = narrowFirstAtZero(costTable, one, first);
    updateNarrowPairEdge(costTable, bestTable, p, firstHere, firstLower, _mm256_setzero_si256(), _mm256_setzero_si256(),
                         _mm256_setzero_si256(), one, second);
    firstHere = firstLower;
  }
  updateNarrowPairEdge(costTable, bestTable, 0, firstHere, allSet, _mm256_setzero_si256(), laneZero, laneZero, one,
                       second);
}

void applyItemAvx2(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue) {
  applyItemInBlocks<Blocks>(itemValue, j, costTable, bestTable, applyItemReference);
}

void applyItemPairAvx2(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t firstValue,
                       std::int32_t secondValue) {
  if (j < 4 * WIDTH) {  // too short for blocks
    applyItemReference(costTable, bestTable, j, firstValue);
    applyItemReference(costTable, bestTable, j + 1, secondValue);
    return;
  }
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i first = _mm256_set1_epi32(firstValue);
  const __m256i second = _mm256_set1_epi32(secondValue);
  // Aligned stores into costTable; the few entries above go one at a time.
  std::int32_t top = alignedBlockTop<Blocks>(costTable, j);
  applyItemPairHead(costTable, bestTable, j, top, firstValue, secondValue);
  // Each block hands the first item's entries below it on to the next; the
  // lowest block must leave entry 0 unread by that hand-over, hence p >= 9.
  __m256i firstUpper = firstItemAt(costTable, top - WIDTH + 1, one, first);
  for (; top >= 5 * WIDTH; top -= 4 * WIDTH) {
    firstUpper = updatePairBlock(costTable, bestTable, top - WIDTH + 1, firstUpper, one, first, second);
    firstUpper = updatePairBlock(costTable, bestTable, top - 2 * WIDTH + 1, firstUpper, one, first, second);
    firstUpper = updatePairBlock(costTable, bestTable, top - 3 * WIDTH + 1, firstUpper, one, first, second);
    firstUpper = updatePairBlock(costTable, bestTable, top - 4 * WIDTH + 1, firstUpper, one, first, second);
  }
  for (; top >= 2 * WIDTH; top -= WIDTH)
    firstUpper = updatePairBlock(costTable, bestTable, top - WIDTH + 1, firstUpper, one, first, second);
  applyItemReference(costTable, bestTable, top, firstValue);
  applyItemReference(costTable, bestTable, top, secondValue);
}

}  // namespace kelb
