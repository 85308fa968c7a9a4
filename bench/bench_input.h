// The generated input the benchmarks share: itemCount items with values drawn
// from a fixed seed, so every run measures the same work.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kelb::bench {

inline constexpr std::int32_t BENCH_ITEM_COUNT = 5000;
inline constexpr std::int32_t BENCH_COST_LIMIT = 40000;

// Small: 0 to 40, values such as users have, which the 16-bit pass takes.
// WithNegatives: -20 to 40, which only the 32-bit pass can take.
enum class BenchValues { Small, WithNegatives };

std::vector<std::int32_t> benchItemValues(std::int32_t itemCount, BenchValues kind = BenchValues::Small);

// Writes dir/kelb.in: the first line itemCount and BENCH_COST_LIMIT, then one
// value a line, each ended by CR LF.
void writeBenchInput(const std::filesystem::path& dir, std::int32_t itemCount, BenchValues kind = BenchValues::Small);

}  // namespace kelb::bench
