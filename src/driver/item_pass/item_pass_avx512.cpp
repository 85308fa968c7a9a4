// Compiled with -mavx512bw; reached only when the processor has AVX-512BW and
// the operating system saves the opmask and ZMM registers
// (processor_features.h).
//
// Every vector here is a local that the kernels hand from block to block in
// registers: 32-bit x86 has only eight of them, and a ZMM value spilled to the
// 4-byte aligned stack of 32-bit Windows must never be moved with an aligned
// instruction (the i386 build compiles this file with -mstackrealign too).
#include <immintrin.h>

// GCC 12's AVX-512 intrinsics start their results from a self-initialised
// "undefined" vector, which its own warnings then take for an uninitialised one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "driver/item_pass/item_pass_kernels.h"
#include "driver/item_pass/item_pass_sweeps.h"

namespace kelb {
namespace {

constexpr std::int32_t WIDTH = 16;
constexpr __mmask16 LANE_ZERO = 1;
constexpr __mmask16 ALL_WIDE = 0xFFFF;

inline __m512i loadWide(const std::int32_t* table, std::int32_t p) { return _mm512_loadu_si512(table + p); }
inline void storeWide(std::int32_t* table, std::int32_t p, __m512i entries) { _mm512_storeu_si512(table + p, entries); }

struct Blocks {
  static constexpr std::int32_t WIDTH = 16;
  static constexpr std::int32_t ROUND = 2;

  static __m512i splat(std::int32_t value) { return _mm512_set1_epi32(value); }

  // Vector adds wrap around; the minimums are signed, and taking the minimum
  // is the strict "replace only by a smaller value".
  static void update(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t p, __m512i one, __m512i value) {
    const __m512i cost = _mm512_min_epi32(_mm512_add_epi32(loadWide(costTable, p), one),
                                          _mm512_add_epi32(loadWide(costTable, p - 1), value));
    storeWide(costTable, p, cost);
    storeWide(bestTable, p, _mm512_min_epi32(loadWide(bestTable, p), cost));
  }
};

// Entries p - 1 .. p + 14 from here (entries p .. p + 15) and lower (entries
// p - 16 .. p - 1): one shift across the whole register.
inline __m512i shiftedUpByOne(__m512i here, __m512i lower) { return _mm512_alignr_epi32(here, lower, 15); }

// One item on the entries of block, from block and the block under it.
inline __m512i itemCost(__m512i block, __m512i blockUnder, __m512i one, __m512i value) {
  return _mm512_min_epi32(_mm512_add_epi32(block, one), _mm512_add_epi32(shiftedUpByOne(block, blockUnder), value));
}

// Items j and j + 1 on the block at p, given item j's entries there
// (firstBlock) and in the block below (firstUnder); bestTable takes item j's
// entries in the lanes of bestMask and item j + 1's in the same lanes.
inline void updatePairBlock(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t p, __m512i firstBlock,
                            __m512i firstUnder, __mmask16 bestMask, __m512i one, __m512i second) {
  const __m512i cost = itemCost(firstBlock, firstUnder, one, second);
  storeWide(costTable, p, cost);
  const __m512i best = loadWide(bestTable, p);
  storeWide(bestTable, p, _mm512_mask_min_epi32(best, bestMask, best, _mm512_min_epi32(firstBlock, cost)));
}

constexpr std::int32_t NARROW_WIDTH = 32;
constexpr __mmask32 ALL_NARROW = 0xFFFFFFFFu;

inline __m512i loadNarrow(const std::uint16_t* table, std::int32_t p) { return _mm512_load_si512(table + p); }

// The lanes 0 .. last of a narrow block.
inline __mmask32 narrowLanesUpTo(std::int32_t last) {
  return static_cast<__mmask32>(ALL_NARROW >> (NARROW_WIDTH - 1 - last));
}

// Entries p - 1 .. p + 30 from here (entries p .. p + 31) and lower (entries
// p - 32 .. p - 1): lower's top quarter-lane joined to here, then one shift
// within each 128-bit half.
inline __m512i narrowShiftedUpByOne(__m512i here, __m512i lower) {
  return _mm512_alignr_epi8(here, _mm512_alignr_epi64(here, lower, 6), 14);
}

// One item on the narrow entries of block, from block and the block under
// it, saturating.
inline __m512i narrowCost(__m512i block, __m512i blockUnder, __m512i one, __m512i value) {
  return _mm512_min_epu16(_mm512_adds_epu16(block, one),
                          _mm512_adds_epu16(narrowShiftedUpByOne(block, blockUnder), value));
}

// Items j and j + 1 on the narrow block at p, given item j's entries there
// (firstBlock, which holds the entries item j does not reach as they are) and
// in the block below (firstUnder; all set below entry 0). costTable takes the lanes of
// costMask; bestTable item j's entries in the lanes of firstMask and item
// j + 1's in those of secondMask.
inline void updateNarrowPairBlock(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p,
                                  __m512i firstBlock, __m512i firstUnder, __mmask32 costMask, __mmask32 firstMask,
                                  __mmask32 secondMask, __m512i one, __m512i second) {
  const __m512i cost = narrowCost(firstBlock, firstUnder, one, second);
  _mm512_mask_storeu_epi16(costTable + p, costMask, cost);
  __m512i best = loadNarrow(bestTable, p);
  best = _mm512_mask_min_epu16(best, firstMask, best, firstBlock);
  best = _mm512_mask_min_epu16(best, secondMask, best, cost);
  _mm512_store_si512(bestTable + p, best);
}

// The same for a block with no lanes to leave alone.
inline void updateNarrowPairBlock(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p,
                                  __m512i firstBlock, __m512i firstUnder, __m512i one, __m512i second) {
  const __m512i cost = narrowCost(firstBlock, firstUnder, one, second);
  _mm512_store_si512(costTable + p, cost);
  const __m512i best = _mm512_min_epu16(loadNarrow(bestTable, p), firstBlock);
  _mm512_store_si512(bestTable + p, _mm512_min_epu16(best, cost));
}

}  // namespace

void applyItemNarrowAvx512(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j,
                           std::uint16_t itemValue) {
  const __m512i one = _mm512_set1_epi16(1);
  const __m512i value = _mm512_set1_epi16(static_cast<short>(itemValue));
  // Entry 0: nothing lies below it, so the entry under it is taken as all
  // set, its chosen sum saturates and it takes cost + 1; its best entry stays.
  const __m512i allSet = _mm512_set1_epi16(-1);
  std::int32_t p = j / NARROW_WIDTH * NARROW_WIDTH;  // the block holding entry j
  __mmask32 lanes = narrowLanesUpTo(j - p);
  __m512i here = loadNarrow(costTable, p);
  for (;;) {
    // Loaded before this block is stored: the block below still holds the
    // entries from before the item.
    const __m512i lower = p > 0 ? loadNarrow(costTable, p - NARROW_WIDTH) : allSet;
    const __m512i cost = narrowCost(here, lower, one, value);
    _mm512_mask_storeu_epi16(costTable + p, lanes, cost);
    const __mmask32 bestLanes = p > 0 ? lanes : lanes & ~__mmask32{1};
    const __m512i best = loadNarrow(bestTable, p);
    _mm512_store_si512(bestTable + p, _mm512_mask_min_epu16(best, bestLanes, best, cost));
    if (p == 0) return;
    p -= NARROW_WIDTH;
    here = lower;
    lanes = ALL_NARROW;
  }
}

void applyItemPairNarrowAvx512(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j,
                               std::uint16_t firstValue, std::uint16_t secondValue) {
  const __m512i one = _mm512_set1_epi16(1);
  const __m512i first = _mm512_set1_epi16(static_cast<short>(firstValue));
  const __m512i second = _mm512_set1_epi16(static_cast<short>(secondValue));
  const __m512i allSet = _mm512_set1_epi16(-1);
  std::int32_t p = (j + 1) / NARROW_WIDTH * NARROW_WIDTH;  // the block holding entry j + 1
  const __mmask32 secondLanes = narrowLanesUpTo(j + 1 - p);
  const __mmask32 firstLanes = secondLanes >> 1;  // item j stops one entry lower
  __m512i costLower = p > 0 ? loadNarrow(costTable, p - NARROW_WIDTH) : allSet;
  const __m512i costHere = loadNarrow(costTable, p);
  __m512i firstHere = _mm512_mask_mov_epi16(costHere, firstLanes, narrowCost(costHere, costLower, one, first));
  if (p == 0) {
    updateNarrowPairBlock(costTable, bestTable, 0, firstHere, allSet, secondLanes, firstLanes & ~__mmask32{1},
                          secondLanes & ~__mmask32{1}, one, second);
    return;
  }
  // Each block computes item j's entries of the block below from the cost
  // entries handed down, before it stores, and hands them on.
  __m512i costBelow = p > NARROW_WIDTH ? loadNarrow(costTable, p - 2 * NARROW_WIDTH) : allSet;
  __m512i firstLower = narrowCost(costLower, costBelow, one, first);
  updateNarrowPairBlock(costTable, bestTable, p, firstHere, firstLower, secondLanes, firstLanes, secondLanes, one,
                        second);
  // Unrolled, so that the hand-over is a change of registers, not moves.
#pragma GCC unroll 4
  for (p -= NARROW_WIDTH; p >= 2 * NARROW_WIDTH; p -= NARROW_WIDTH) {
    firstHere = firstLower;
    costLower = costBelow;
    costBelow = loadNarrow(costTable, p - 2 * NARROW_WIDTH);
    firstLower = narrowCost(costLower, costBelow, one, first);
    updateNarrowPairBlock(costTable, bestTable, p, firstHere, firstLower, one, second);
  }
  if (p == NARROW_WIDTH) {
    firstHere = firstLower;
    firstLower = narrowCost(costBelow, allSet, one, first);
    updateNarrowPairBlock(costTable, bestTable, p, firstHere, firstLower, one, second);
  }
  const __m512i firstAtZero = firstLower;  // item j's entries of block 0
  updateNarrowPairBlock(costTable, bestTable, 0, firstAtZero, allSet, ALL_NARROW, ~__mmask32{1}, ~__mmask32{1}, one,
                        second);
}

void applyItemAvx512(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue) {
  applyItemInBlocks<Blocks>(itemValue, j, costTable, bestTable, applyItemReference);
}

void applyItemPairAvx512(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t firstValue,
                         std::int32_t secondValue) {
  if (j < 4 * WIDTH) {  // too short for the hand-over: two sweeps of their own
    applyItemAvx512(costTable, bestTable, j, firstValue);
    applyItemAvx512(costTable, bestTable, j + 1, secondValue);
    return;
  }
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i first = _mm512_set1_epi32(firstValue);
  const __m512i second = _mm512_set1_epi32(secondValue);
  // Aligned blocks of costTable; the few entries above go one at a time.
  const std::int32_t top = alignedBlockTop<Blocks>(costTable, j);
  applyItemPairHead(costTable, bestTable, j, top, firstValue, secondValue);
  std::int32_t p = top - WIDTH + 1;  // the block [p, p + 16), p >= 2 * WIDTH
  __m512i costLower = loadWide(costTable, p - WIDTH);
  __m512i firstHere = itemCost(loadWide(costTable, p), costLower, one, first);
  // Each block computes item j's entries of the block below from the cost
  // entries handed down, before it stores, and hands them on; unrolled, so
  // that the hand-over is a change of registers.
#pragma GCC unroll 4
  for (; p >= 2 * WIDTH; p -= WIDTH) {
    const __m512i costBelow = loadWide(costTable, p - 2 * WIDTH);
    const __m512i firstLower = itemCost(costLower, costBelow, one, first);
    updatePairBlock(costTable, bestTable, p, firstHere, firstLower, ALL_WIDE, one, second);
    firstHere = firstLower;
    costLower = costBelow;
  }
  if (p == WIDTH) {
    // The block below is block 0, as always on tables aligned as the driver's
    // are. Its lane 0 is entry 0, which only counts the items and has nothing
    // under it: its sums are replaced by the count, and bestTable keeps it.
    const __m512i firstZero =
        _mm512_mask_add_epi32(itemCost(costLower, costLower, one, first), LANE_ZERO, costLower, one);
    updatePairBlock(costTable, bestTable, WIDTH, firstHere, firstZero, ALL_WIDE, one, second);
    const __m512i cost = _mm512_mask_add_epi32(itemCost(firstZero, firstZero, one, second), LANE_ZERO, firstZero, one);
    storeWide(costTable, 0, cost);
    const __m512i best = loadWide(bestTable, 0);
    storeWide(bestTable, 0,
              _mm512_mask_min_epi32(best, ALL_WIDE & ~LANE_ZERO, best, _mm512_min_epi32(firstZero, cost)));
    return;
  }
  // Entries p + 15 down to 1 have seen neither item.
  applyItemReference(costTable, bestTable, p + WIDTH - 1, firstValue);
  applyItemReference(costTable, bestTable, p + WIDTH - 1, secondValue);
}

}  // namespace kelb
