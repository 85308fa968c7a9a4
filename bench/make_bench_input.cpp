// make_bench_input DIR [negative]: writes the benchmarks' 5000-item kelb.in
// into DIR, with values from 0 to 40, or with negative ones among them.
#include <cstdio>
#include <cstring>

#include "bench_input.h"

int main(int argc, char** argv) {
  const bool negative = argc == 3 && std::strcmp(argv[2], "negative") == 0;
  if (argc != 2 && !negative) {
    std::fprintf(stderr, "usage: make_bench_input DIR [negative]\n");
    return 2;
  }
  using kelb::bench::BenchValues;
  kelb::bench::writeBenchInput(argv[1], kelb::bench::BENCH_ITEM_COUNT,
                               negative ? BenchValues::WithNegatives : BenchValues::Small);
}
