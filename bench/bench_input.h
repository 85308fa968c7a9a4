// The generated input the whole-run benchmarks share: itemCount items with
// values drawn from a fixed seed, so every run measures the same work.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kelb::bench {

inline constexpr std::int32_t BENCH_ITEM_COUNT = 5000;

std::vector<std::int32_t> benchItemValues(std::int32_t itemCount);

// Writes dir/kelb.in: the first line itemCount and a cost limit, then one
// value a line, each ended by CR LF.
void writeBenchInput(const std::filesystem::path& dir, std::int32_t itemCount);

}  // namespace kelb::bench
