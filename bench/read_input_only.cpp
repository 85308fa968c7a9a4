// Reads kelb.in as the scalar port does and does nothing else: the floor for
// kelb's peak memory.
#include <cstdint>
#include <cstdio>

#include "scalar_input.h"

int main() {
  std::FILE* in = std::fopen("kelb.in", "r");
  if (in == nullptr) return 1;
  std::int32_t itemCount = 0;
  std::int32_t costLimit = 0;
  if (std::fscanf(in, "%d %d", &itemCount, &costLimit) != 2) return 1;
  kelb::bench::skipRestOfLine(in);
  std::int64_t sum = 0;
  for (std::int32_t j = 1; j <= itemCount; ++j) {
    std::int32_t itemValue = 0;
    if (std::fscanf(in, "%d", &itemValue) != 1) return 1;
    kelb::bench::skipRestOfLine(in);
    sum += itemValue;
  }
  std::fclose(in);
  // Using the sum keeps the reads from being optimised away.
  return sum == INT64_MIN ? 1 : 0;
}
