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

struct NarrowBlocks {
  using Vector = __m128i;
  static constexpr std::int32_t WIDTH = 8;
  static constexpr __m128i LANES = __extension__(__m128i)(__v8hi){0, 1, 2, 3, 4, 5, 6, 7};
  static constexpr __m128i LANE_ZERO = __extension__(__m128i)(__v8hi){-1, 0, 0, 0, 0, 0, 0, 0};

  static __m128i splat(std::uint16_t value) { return _mm_set1_epi16(static_cast<short>(value)); }
  static __m128i splatIndex(std::int16_t value) { return _mm_set1_epi16(value); }
  static __m128i zero() { return _mm_setzero_si128(); }
  static __m128i load(const std::uint16_t* table, std::int32_t p, std::int32_t offset) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(table + (p + offset)));
  }
  static void store(std::uint16_t* table, std::int32_t p, __m128i entries) {
    _mm_store_si128(reinterpret_cast<__m128i*>(table + p), entries);
  }
  // Unsigned 16-bit minimum; SSE2 has none: a - max(a - b, 0).
  static __m128i minimum(__m128i a, __m128i b) { return _mm_sub_epi16(a, _mm_subs_epu16(a, b)); }
  static __m128i either(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
  static __m128i greater(__m128i a, __m128i b) { return _mm_cmpgt_epi16(a, b); }
  static __m128i blend(__m128i otherwise, __m128i kept, __m128i keep) {
    return _mm_or_si128(_mm_and_si128(keep, kept), _mm_andnot_si128(keep, otherwise));
  }
  static __m128i addSaturating(__m128i a, __m128i b) { return _mm_adds_epu16(a, b); }
  static __m128i shiftedUpByOne(__m128i here, __m128i lower) {
    return _mm_or_si128(_mm_slli_si128(here, 2), _mm_srli_si128(lower, 14));
  }
};

}  // namespace

void applyItemPairNarrowSse2(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j,
                             std::uint16_t firstValue, std::uint16_t secondValue) {
  applyItemPairNarrowInBlocks<NarrowBlocks>(firstValue, secondValue, j, costTable, bestTable);
}

void applyItemNarrowSse2(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j, std::uint16_t itemValue) {
  applyItemNarrowInBlocks<NarrowBlocks>(itemValue, j, costTable, bestTable);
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
