// Compiled with -mavx2; reached only when the processor has AVX2.
#include <immintrin.h>

#include "driver/item_pass_kernels.h"

namespace kelb {
namespace {

constexpr std::int32_t WIDTH = 8;

// Entries [p, p + 8). Vector adds wrap around; the minimums are signed, and
// taking the minimum is the strict "replace only by a smaller value".
inline void updateBlock(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t p, __m256i one,
                        __m256i value) {
  const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(costTable + p - 1));
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(costTable + p));
  const __m256i cost = _mm256_min_epi32(_mm256_add_epi32(here, one), _mm256_add_epi32(below, value));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(costTable + p), cost);
  __m256i* best = reinterpret_cast<__m256i*>(bestTable + p);
  _mm256_storeu_si256(best, _mm256_min_epi32(_mm256_loadu_si256(best), cost));
}

}  // namespace

void applyItemAvx2(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue) {
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i value = _mm256_set1_epi32(itemValue);
  std::int32_t top = j;  // the highest entry not yet updated
  // Four blocks a round keep the loop's own instructions few.
  for (; top >= 4 * WIDTH; top -= 4 * WIDTH) {
    updateBlock(costTable, bestTable, top - WIDTH + 1, one, value);
    updateBlock(costTable, bestTable, top - 2 * WIDTH + 1, one, value);
    updateBlock(costTable, bestTable, top - 3 * WIDTH + 1, one, value);
    updateBlock(costTable, bestTable, top - 4 * WIDTH + 1, one, value);
  }
  for (; top >= WIDTH; top -= WIDTH) updateBlock(costTable, bestTable, top - WIDTH + 1, one, value);
  applyItemReference(costTable, bestTable, top, itemValue);
}

}  // namespace kelb
