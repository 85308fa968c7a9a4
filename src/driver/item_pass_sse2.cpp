// SSE2 is part of every x86-64 processor, and of every processor that runs
// Windows 8 or later: this kernel always runs.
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

// Without a native signed minimum, the extra minimums of a pair sweep cost more
// than a second sweep over the tables does.
void applyItemPairSse2(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t firstValue,
                       std::int32_t secondValue) {
  applyItemSse2(costTable, bestTable, j, firstValue);
  applyItemSse2(costTable, bestTable, j + 1, secondValue);
}

}  // namespace kelb
