// make_bench_input DIR: writes the benchmarks' 5000-item kelb.in into DIR.
#include <cstdio>

#include "bench_input.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_input DIR\n");
    return 2;
  }
  kelb::bench::writeBenchInput(argv[1], kelb::bench::BENCH_ITEM_COUNT);
}
