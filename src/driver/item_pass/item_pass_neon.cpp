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

struct NarrowBlocks {
  using Vector = uint16x8_t;
  static constexpr std::int32_t WIDTH = 8;
  static constexpr int16x8_t LANES = {0, 1, 2, 3, 4, 5, 6, 7};
  static constexpr uint16x8_t LANE_ZERO = {0xFFFF, 0, 0, 0, 0, 0, 0, 0};

  static uint16x8_t splat(std::uint16_t value) { return vdupq_n_u16(value); }
  static int16x8_t splatIndex(std::int16_t value) { return vdupq_n_s16(value); }
  static uint16x8_t zero() { return vdupq_n_u16(0); }
  static uint16x8_t load(const std::uint16_t* table, std::int32_t p, std::int32_t offset) {
    return vld1q_u16(table + p + offset);
  }
  static void store(std::uint16_t* table, std::int32_t p, uint16x8_t entries) { vst1q_u16(table + p, entries); }
  static uint16x8_t minimum(uint16x8_t a, uint16x8_t b) { return vminq_u16(a, b); }
  static uint16x8_t either(uint16x8_t a, uint16x8_t b) { return vorrq_u16(a, b); }
  static uint16x8_t greater(int16x8_t a, int16x8_t b) { return vcgtq_s16(a, b); }
  static uint16x8_t blend(uint16x8_t otherwise, uint16x8_t kept, uint16x8_t keep) {
    return vbslq_u16(keep, kept, otherwise);
  }
  static uint16x8_t addSaturating(uint16x8_t a, uint16x8_t b) { return vqaddq_u16(a, b); }
  static uint16x8_t shiftedUpByOne(uint16x8_t here, uint16x8_t lower) { return vextq_u16(lower, here, 7); }
};

// The lanes of the block at p that lie above entry top.
inline uint16x8_t lanesAbove(std::int32_t top, std::int32_t p) {
  constexpr std::int16_t LANES[NarrowBlocks::WIDTH] = {0, 1, 2, 3, 4, 5, 6, 7};
  return vcgtq_s16(vld1q_s16(LANES), vdupq_n_s16(static_cast<std::int16_t>(top - p)));
}

}  // namespace

// The pair walk of item_pass_sweeps.h, written out: through the template GCC
// allocates this kernel's registers otherwise, and its instructions (counted
// by bench/qemu_instructions.sh) stay as they are.
void applyItemPairNarrowNeon(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j,
                             std::uint16_t firstValue, std::uint16_t secondValue) {
  const uint16x8_t one = vdupq_n_u16(1);
  const uint16x8_t first = vdupq_n_u16(firstValue);
  const uint16x8_t second = vdupq_n_u16(secondValue);
  const uint16x8_t allSet = vdupq_n_u16(0xFFFF);
  const uint16x8_t laneZero = NarrowBlocks::LANE_ZERO;
  std::int32_t p = (j + 1) / NarrowBlocks::WIDTH * NarrowBlocks::WIDTH;  // the block holding entry j + 1
  const uint16x8_t aboveFirst = lanesAbove(j, p);
  const uint16x8_t aboveSecond = lanesAbove(j + 1, p);
  const uint16x8_t costHere = vld1q_u16(costTable + p);
  uint16x8_t costOneDown = p > 0 ? vld1q_u16(costTable + p - NarrowBlocks::WIDTH) : allSet;
  uint16x8_t firstHere =
      NarrowBlocks::blend(narrowCost<NarrowBlocks>(costHere, costOneDown, one, first), costHere, aboveFirst);
  if (p == 0) {
    updateNarrowPairEdge<NarrowBlocks>(costTable, bestTable, 0, firstHere, allSet, aboveSecond,
                                       vorrq_u16(aboveFirst, laneZero), vorrq_u16(aboveSecond, laneZero), one, second);
    return;
  }
  // Each block computes item j's entries of the block below before it stores,
  // from costTable entries two blocks down, and hands them on.
  uint16x8_t costTwoDown = p > NarrowBlocks::WIDTH ? vld1q_u16(costTable + p - 2 * NarrowBlocks::WIDTH) : allSet;
  uint16x8_t firstLower = narrowCost<NarrowBlocks>(costOneDown, costTwoDown, one, first);
  updateNarrowPairEdge<NarrowBlocks>(costTable, bestTable, p, firstHere, firstLower, aboveSecond, aboveFirst,
                                     aboveSecond, one, second);
  firstHere = firstLower;
  costOneDown = costTwoDown;
  for (p -= NarrowBlocks::WIDTH; p > NarrowBlocks::WIDTH; p -= NarrowBlocks::WIDTH) {
    costTwoDown = vld1q_u16(costTable + p - 2 * NarrowBlocks::WIDTH);
    firstLower = narrowCost<NarrowBlocks>(costOneDown, costTwoDown, one, first);
    updateNarrowPairBlock<NarrowBlocks>(costTable, bestTable, p, firstHere, firstLower, one, second);
    firstHere = firstLower;
    costOneDown = costTwoDown;
  }
  if (p == NarrowBlocks::WIDTH) {
    firstLower = narrowCost<NarrowBlocks>(costOneDown, allSet, one, first);
    updateNarrowPairBlock<NarrowBlocks>(costTable, bestTable, p, firstHere, firstLower, one, second);
    firstHere = firstLower;
  }
  updateNarrowPairEdge<NarrowBlocks>(costTable, bestTable, 0, firstHere, allSet, vdupq_n_u16(0), laneZero, laneZero,
                                     one, second);
}

void applyItemNarrowNeon(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j, std::uint16_t itemValue) {
  applyItemNarrowInBlocks<NarrowBlocks>(itemValue, j, costTable, bestTable);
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
