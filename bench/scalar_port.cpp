// The straightforward port that kelb is measured against: the C library reads
// kelb.in and writes kelb.out, and every item goes through the plain downward
// pass. No failure reports: it ends with status 1 on any failure.
#include <cstdint>
#include <cstdio>

#include "scalar_input.h"

#include "driver/driver.h"
#include "driver/item_pass/item_pass_kernels.h"

namespace {

std::int32_t costTable[kelb::TABLE_LAST_INDEX + 1];
std::int32_t bestTable[kelb::TABLE_LAST_INDEX + 1];

}  // namespace

int main() {
  std::FILE* in = std::fopen("kelb.in", "r");
  if (in == nullptr) return 1;
  std::int32_t itemCount = 0;
  std::int32_t costLimit = 0;
  if (std::fscanf(in, "%d %d", &itemCount, &costLimit) != 2) return 1;
  if (itemCount < 0 || itemCount > kelb::TABLE_LAST_INDEX || costLimit < 0) return 1;
  kelb::bench::skipRestOfLine(in);
  for (std::int32_t i = 1; i <= itemCount; ++i) costTable[i] = bestTable[i] = kelb::UNREACHED_COST;
  for (std::int32_t j = 1; j <= itemCount; ++j) {
    std::int32_t itemValue = 0;
    if (std::fscanf(in, "%d", &itemValue) != 1) return 1;
    kelb::bench::skipRestOfLine(in);
    kelb::applyItemReference(costTable, bestTable, j, itemValue);
  }
  std::fclose(in);

  std::int32_t i = itemCount;
  while (bestTable[i] > costLimit) --i;
  std::FILE* out = std::fopen("kelb.out", "wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "%d\r\n%d\r\n", i, bestTable[i]);
  return std::fclose(out) == 0 ? 0 : 1;
}
