// The choice of the AVX-512 kernels: the processor must have AVX-512F and
// AVX-512BW, and the operating system must save every register part they use.
#include <gtest/gtest.h>

#include <cstdint>

#include "driver/item_pass/item_pass_testing.h"
#include "driver/item_pass/processor_features.h"

namespace kelb {
namespace {

constexpr std::uint32_t OSXSAVE = 1u << 27;
constexpr std::uint32_t AVX512F = 1u << 16;
constexpr std::uint32_t AVX512BW = 1u << 30;
// x87, SSE, AVX, opmask, upper halves of ZMM0-15, ZMM16-31.
constexpr std::uint64_t XCR0_ALL = 0xE7;

TEST(Avx512bwUsable, NeedsTheInstructionsAndTheSavedRegisterState) {
  struct Case {
    const char* what;
    ProcessorReport report;
    bool usable;
  };
  const Case cases[] = {
      {"everything", {OSXSAVE, AVX512F | AVX512BW, XCR0_ALL}, true},
      {"everything, and more state saved", {OSXSAVE | 1, AVX512F | AVX512BW | 1, XCR0_ALL | 0x200}, true},
      {"no AVX-512BW", {OSXSAVE, AVX512F, XCR0_ALL}, false},
      {"no AVX-512F", {OSXSAVE, AVX512BW, XCR0_ALL}, false},
      {"XGETBV not enabled", {0, AVX512F | AVX512BW, XCR0_ALL}, false},
      {"no AVX state saved", {OSXSAVE, AVX512F | AVX512BW, XCR0_ALL & ~std::uint64_t{0x4}}, false},
      {"no SSE state saved", {OSXSAVE, AVX512F | AVX512BW, XCR0_ALL & ~std::uint64_t{0x2}}, false},
      {"no opmask state saved", {OSXSAVE, AVX512F | AVX512BW, XCR0_ALL & ~std::uint64_t{0x20}}, false},
      {"no upper ZMM halves saved", {OSXSAVE, AVX512F | AVX512BW, XCR0_ALL & ~std::uint64_t{0x40}}, false},
      {"no ZMM16-31 saved", {OSXSAVE, AVX512F | AVX512BW, XCR0_ALL & ~std::uint64_t{0x80}}, false},
      {"an AVX2 operating system", {OSXSAVE, AVX512F | AVX512BW, 0x7}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(avx512bwUsable(c.report), c.usable) << c.what;
}

// The compiler's run-time library asks the same questions its own way.
TEST(Avx512bwUsable, AgreesWithTheRunTimeLibraryOnThisProcessor) {
  __builtin_cpu_init();
  const bool usable = avx512bwUsable(readProcessorReport());
  EXPECT_EQ(usable, __builtin_cpu_supports("avx512bw") != 0);
  bool listed = false;
  for (const ItemPassTarget& target : supportedItemPassTargets()) listed |= target.name == "avx512";
  EXPECT_EQ(listed, usable);
}

}  // namespace
}  // namespace kelb
