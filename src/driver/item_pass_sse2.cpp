// SSE2 is part of every x86-64 processor: this kernel always runs.
#include <emmintrin.h>

#include "driver/item_pass_kernels.h"

namespace kelb {
namespace {

constexpr std::int32_t WIDTH = 4;

// Signed 32-bit minimum; SSE2 has no instruction for it.
inline __m128i minimum(__m128i a, __m128i b) {
  const __m128i aGreater = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(aGreater, b), _mm_andnot_si128(aGreater, a));
}

// Entries [p, p + 4). Vector adds wrap around; taking the minimum is the
// strict "replace only by a smaller value".
inline void updateBlock(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t p, __m128i one,
                        __m128i value) {
  const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(costTable + p - 1));
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(costTable + p));
  const __m128i cost = minimum(_mm_add_epi32(here, one), _mm_add_epi32(below, value));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(costTable + p), cost);
  __m128i* best = reinterpret_cast<__m128i*>(bestTable + p);
  _mm_storeu_si128(best, minimum(_mm_loadu_si128(best), cost));
}

// Items j and j + 1 on entries [p, p + WIDTH), p >= 2: the first item's
// entries at p - 1 and up (lower) and at p and up (upper), then the second
// item's from those.
inline void updatePairBlock(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t p, __m128i one,
                            __m128i firstValue, __m128i secondValue) {
  const __m128i twoBelow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(costTable + p - 2));
  const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(costTable + p - 1));
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(costTable + p));
  const __m128i firstLower = minimum(_mm_add_epi32(below, one), _mm_add_epi32(twoBelow, firstValue));
  const __m128i firstUpper = minimum(_mm_add_epi32(here, one), _mm_add_epi32(below, firstValue));
  const __m128i second = minimum(_mm_add_epi32(firstUpper, one), _mm_add_epi32(firstLower, secondValue));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(costTable + p), second);
  __m128i* best = reinterpret_cast<__m128i*>(bestTable + p);
  _mm_storeu_si128(best, minimum(minimum(_mm_loadu_si128(best), firstUpper), second));
}

// The highest t <= j for which the block [t - WIDTH + 1, t] starts on a
// 16-byte boundary of costTable.
std::int32_t alignedBlockTop(const std::int32_t* costTable, std::int32_t j) {
  const auto start = reinterpret_cast<std::uintptr_t>(costTable + j - WIDTH + 1);
  return j - static_cast<std::int32_t>(start % (WIDTH * sizeof(std::int32_t)) / sizeof(std::int32_t));
}

}  // namespace

void applyItemSse2(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue) {
  const __m128i one = _mm_set1_epi32(1);
  const __m128i value = _mm_set1_epi32(itemValue);
  std::int32_t top = j;  // the highest entry not yet updated
  for (; top >= 4 * WIDTH; top -= 4 * WIDTH) {
    updateBlock(costTable, bestTable, top - WIDTH + 1, one, value);
    updateBlock(costTable, bestTable, top - 2 * WIDTH + 1, one, value);
    updateBlock(costTable, bestTable, top - 3 * WIDTH + 1, one, value);
    updateBlock(costTable, bestTable, top - 4 * WIDTH + 1, one, value);
  }
  for (; top >= WIDTH; top -= WIDTH) updateBlock(costTable, bestTable, top - WIDTH + 1, one, value);
  applyItemReference(costTable, bestTable, top, itemValue);
}

void applyItemPairSse2(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t firstValue,
                       std::int32_t secondValue) {
  if (j < 4 * WIDTH) {  // too short for blocks
    applyItemReference(costTable, bestTable, j, firstValue);
    applyItemReference(costTable, bestTable, j + 1, secondValue);
    return;
  }
  const __m128i one = _mm_set1_epi32(1);
  const __m128i first = _mm_set1_epi32(firstValue);
  const __m128i second = _mm_set1_epi32(secondValue);
  // Aligned stores into costTable; the few entries above go one at a time.
  std::int32_t top = alignedBlockTop(costTable, j);
  applyItemPairHead(costTable, bestTable, j, top, firstValue, secondValue);
  for (; top > 4 * WIDTH; top -= 4 * WIDTH) {
    updatePairBlock(costTable, bestTable, top - WIDTH + 1, one, first, second);
    updatePairBlock(costTable, bestTable, top - 2 * WIDTH + 1, one, first, second);
    updatePairBlock(costTable, bestTable, top - 3 * WIDTH + 1, one, first, second);
    updatePairBlock(costTable, bestTable, top - 4 * WIDTH + 1, one, first, second);
  }
  for (; top > WIDTH; top -= WIDTH) updatePairBlock(costTable, bestTable, top - WIDTH + 1, one, first, second);
  applyItemReference(costTable, bestTable, top, firstValue);
  applyItemReference(costTable, bestTable, top, secondValue);
}

}  // namespace kelb
