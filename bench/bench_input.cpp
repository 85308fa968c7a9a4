/*
 * Generates the item values with a seeded engine and writes them out as a kelb.in, drawing the
 * file's values through the same function, so equal counts and kinds give equal items.
 */
#include "bench_input.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace kelb::bench {

std::vector<std::int32_t> benchItemValues(std::int32_t itemCount, BenchValues kind) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<std::int32_t> value(kind == BenchValues::Small ? 0 : -20, 40);
  std::vector<std::int32_t> values(itemCount);
  for (auto& v : values) v = value(random);
  return values;
}

void writeBenchInput(const std::filesystem::path& dir, std::int32_t itemCount, BenchValues kind) {
  std::ofstream out(dir / "kelb.in", std::ios::binary);
  out << itemCount << ' ' << BENCH_COST_LIMIT << "\r\n";
  for (const std::int32_t v : benchItemValues(itemCount, kind)) out << v << "\r\n";
  // A failed open or write leaves the stream failed, so this one check covers both.
  if (!out.flush()) throw std::runtime_error("cannot write " + (dir / "kelb.in").string());
}

}  // namespace kelb::bench
