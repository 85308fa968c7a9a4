// NEON (Advanced SIMD), 128-bit vectors: part of every arm64 processor that
// Linux runs on; the check (HWCAP_ASIMD) still comes first. The kernels walk
// as the SSE2 ones do, with NEON's own signed and unsigned minimums,
// saturating adds, lane selects and a two-register shift (EXT).
#include <arm_neon.h>

#include "driver/item_pass/item_pass_kernels.h"
#include "driver/item_pass/item_pass_sweeps.h"

namespace kelb {
namespace {

struct Blocks {
  static constexpr std::int32_t WIDTH = 4;
  static constexpr std::int32_t ROUND = 4;

  static int32x4_t splat(std::int32_t value) { return vdupq_n_s32(value); }

  // Vector adds wrap around; taking the minimum is the strict "replace only
  // by a smaller value".
  static void update(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t p, int32x4_t one, int32x4_t value) {
    const int32x4_t below = vld1q_s32(costTable + p - 1);
    const int32x4_t here = vld1q_s32(costTable + p);
    const int32x4_t cost = vminq_s32(vaddq_s32(here, one), vaddq_s32(below, value));
    vst1q_s32(costTable + p, cost);
    vst1q_s32(bestTable + p, vminq_s32(vld1q_s32(bestTable + p), cost));
  }
};

constexpr std::int32_t NARROW_WIDTH = 8;

// Entries p - 1 .. p + 6 of 16-bit entries, from here (entries p .. p + 7)
// and lower (entries p - 8 .. p - 1).
inline uint16x8_t narrowShiftedUpByOne(uint16x8_t here, uint16x8_t lower) { return vextq_u16(lower, here, 7); }

// The item's new costTable entries [p, p + 8), saturating.
inline uint16x8_t narrowCost(uint16x8_t here, uint16x8_t lower, uint16x8_t one, uint16x8_t value) {
  return vminq_u16(vqaddq_u16(here, one), vqaddq_u16(narrowShiftedUpByOne(here, lower), value));
}

// kept in the lanes set in keep, otherwise elsewhere.
inline uint16x8_t narrowBlend(uint16x8_t otherwise, uint16x8_t kept, uint16x8_t keep) {
  return vbslq_u16(keep, kept, otherwise);
}

inline void updateNarrowBlock(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p, uint16x8_t here,
                              uint16x8_t lower, uint16x8_t one, uint16x8_t value) {
  const uint16x8_t cost = narrowCost(here, lower, one, value);
  vst1q_u16(costTable + p, cost);
  vst1q_u16(bestTable + p, vminq_u16(vld1q_u16(bestTable + p), cost));
}

// A block with lanes to leave alone: costTable keeps the lanes set in
// keepCost, bestTable those set in keepBest.
inline void updateNarrowEdge(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p, uint16x8_t here,
                             uint16x8_t lower, uint16x8_t keepCost, uint16x8_t keepBest, uint16x8_t one,
                             uint16x8_t value) {
  const uint16x8_t cost = narrowCost(here, lower, one, value);
  vst1q_u16(costTable + p, narrowBlend(cost, here, keepCost));
  vst1q_u16(bestTable + p, vminq_u16(vld1q_u16(bestTable + p), vorrq_u16(cost, keepBest)));
}

// Items j and j + 1 on the block at p, from firstHere (item j's entries
// there) and firstLower (item j's entries of the block below; all set below
// entry 0).
inline void updateNarrowPairBlock(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p,
                                  uint16x8_t firstHere, uint16x8_t firstLower, uint16x8_t one, uint16x8_t second) {
  const uint16x8_t cost = narrowCost(firstHere, firstLower, one, second);
  vst1q_u16(costTable + p, cost);
  vst1q_u16(bestTable + p, vminq_u16(vminq_u16(vld1q_u16(bestTable + p), firstHere), cost));
}

// The same with lanes to leave alone: costTable keeps item j's entries in the
// lanes set in keepCost; bestTable takes nothing from item j in the lanes set
// in keepFirst, nor from item j + 1 in those set in keepSecond.
inline void updateNarrowPairEdge(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t p,
                                 uint16x8_t firstHere, uint16x8_t firstLower, uint16x8_t keepCost, uint16x8_t keepFirst,
                                 uint16x8_t keepSecond, uint16x8_t one, uint16x8_t second) {
  const uint16x8_t cost = narrowCost(firstHere, firstLower, one, second);
  vst1q_u16(costTable + p, narrowBlend(cost, firstHere, keepCost));
  const uint16x8_t afterFirst = vminq_u16(vld1q_u16(bestTable + p), vorrq_u16(firstHere, keepFirst));
  vst1q_u16(bestTable + p, vminq_u16(afterFirst, vorrq_u16(cost, keepSecond)));
}

// The lanes of the block at p that lie above entry `top`.
inline uint16x8_t lanesAbove(std::int32_t top, std::int32_t p) {
  constexpr std::int16_t LANES[NARROW_WIDTH] = {0, 1, 2, 3, 4, 5, 6, 7};
  return vcgtq_s16(vld1q_s16(LANES), vdupq_n_s16(static_cast<std::int16_t>(top - p)));
}

inline uint16x8_t laneZero() { return vsetq_lane_u16(0xFFFF, vdupq_n_u16(0), 0); }

}  // namespace

void applyItemPairNarrowNeon(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j,
                             std::uint16_t firstValue, std::uint16_t secondValue) {
  const uint16x8_t one = vdupq_n_u16(1);
  const uint16x8_t first = vdupq_n_u16(firstValue);
  const uint16x8_t second = vdupq_n_u16(secondValue);
  const uint16x8_t allSet = vdupq_n_u16(0xFFFF);
  const uint16x8_t zero = laneZero();
  std::int32_t p = (j + 1) / NARROW_WIDTH * NARROW_WIDTH;  // the block holding entry j + 1
  const uint16x8_t aboveFirst = lanesAbove(j, p);
  const uint16x8_t aboveSecond = lanesAbove(j + 1, p);
  const uint16x8_t costHere = vld1q_u16(costTable + p);
  uint16x8_t costOneDown = p > 0 ? vld1q_u16(costTable + p - NARROW_WIDTH) : allSet;
  uint16x8_t firstHere = narrowBlend(narrowCost(costHere, costOneDown, one, first), costHere, aboveFirst);
  if (p == 0) {
    updateNarrowPairEdge(costTable, bestTable, 0, firstHere, allSet, aboveSecond, vorrq_u16(aboveFirst, zero),
                         vorrq_u16(aboveSecond, zero), one, second);
    return;
  }
  // Each block computes item j's entries of the block below before it stores,
  // from costTable entries two blocks down, and hands them on.
  uint16x8_t costTwoDown = p > NARROW_WIDTH ? vld1q_u16(costTable + p - 2 * NARROW_WIDTH) : allSet;
  uint16x8_t firstLower = narrowCost(costOneDown, costTwoDown, one, first);
  updateNarrowPairEdge(costTable, bestTable, p, firstHere, firstLower, aboveSecond, aboveFirst, aboveSecond, one,
                       second);
  firstHere = firstLower;
  costOneDown = costTwoDown;
  for (p -= NARROW_WIDTH; p > NARROW_WIDTH; p -= NARROW_WIDTH) {
    costTwoDown = vld1q_u16(costTable + p - 2 * NARROW_WIDTH);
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
  updateNarrowPairEdge(costTable, bestTable, 0, firstHere, allSet, vdupq_n_u16(0), zero, zero, one, second);
}

void applyItemNarrowNeon(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j, std::uint16_t itemValue) {
  const uint16x8_t one = vdupq_n_u16(1);
  const uint16x8_t value = vdupq_n_u16(itemValue);
  const uint16x8_t allSet = vdupq_n_u16(0xFFFF);
  std::int32_t p = j / NARROW_WIDTH * NARROW_WIDTH;  // the block holding entry j
  uint16x8_t above = lanesAbove(j, p);
  uint16x8_t here = vld1q_u16(costTable + p);
  if (p > 0) {
    uint16x8_t lower = vld1q_u16(costTable + p - NARROW_WIDTH);
    updateNarrowEdge(costTable, bestTable, p, here, lower, above, above, one, value);
    for (p -= NARROW_WIDTH; p > 0; p -= NARROW_WIDTH) {
      here = lower;
      lower = vld1q_u16(costTable + p - NARROW_WIDTH);
      updateNarrowBlock(costTable, bestTable, p, here, lower, one, value);
    }
    here = lower;
    above = vdupq_n_u16(0);
  }
  // Entry 0: nothing lies below it, so its chosen sum is made to saturate and
  // it takes cost + 1; its best entry stays.
  updateNarrowEdge(costTable, bestTable, 0, here, allSet, above, vorrq_u16(above, laneZero()), one, value);
}

void applyItemNeon(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue) {
  applyItemInBlocks<Blocks>(itemValue, j, costTable, bestTable, applyItemReference);
}

void applyItemPairNeon(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t firstValue,
                       std::int32_t secondValue) {
  applyItemNeon(costTable, bestTable, j, firstValue);
  applyItemNeon(costTable, bestTable, j + 1, secondValue);
}

}  // namespace kelb
