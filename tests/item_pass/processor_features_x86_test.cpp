// The choice of the AVX-512 kernels: the processor must have AVX-512F and
// AVX-512BW, and the operating system must save every register part they use.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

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

// A processor of a test's making: CPUID answers leaves 1 and 7 (up to the
// highest leaf it has) from the table, and XGETBV gives its XCR0 and is
// counted, never executed.
struct Answers {
  std::uint32_t highestLeaf;
  std::uint32_t leaf1Ecx;
  std::uint32_t leaf7Ebx;
  std::uint64_t xcr0;
};

class ScriptedProcessor {
 public:
  explicit ScriptedProcessor(const Answers& answers)
      : previous_((answers_() = answers, xgetbvs_() = 0, replaceProcessorInstructions({cpuid, xgetbv}))) {}
  ~ScriptedProcessor() { replaceProcessorInstructions(previous_); }
  ScriptedProcessor(const ScriptedProcessor&) = delete;
  ScriptedProcessor& operator=(const ScriptedProcessor&) = delete;

  int xgetbvs() const { return xgetbvs_(); }

 private:
  static Answers& answers_() {
    static Answers answers{};
    return answers;
  }
  static int& xgetbvs_() {
    static int count = 0;
    return count;
  }
  static bool cpuid(std::uint32_t leaf, std::uint32_t, CpuidRegisters& registers) {
    if (leaf > answers_().highestLeaf) return false;
    registers = {};
    if (leaf == 1) registers.ecx = answers_().leaf1Ecx;
    if (leaf == 7) registers.ebx = answers_().leaf7Ebx;
    return true;
  }
  static std::uint64_t xgetbv() {
    ++xgetbvs_();
    return answers_().xcr0;
  }

  ProcessorInstructions previous_;
};

// XGETBV faults where the operating system has not enabled it, at start-up:
// it runs only when leaf 1 says it is enabled.
TEST(ReadProcessorReport, ExecutesXgetbvOnlyWhereLeaf1SaysItIsEnabled) {
  struct Case {
    const char* what;
    Answers answers;
    ProcessorReport report;
    int xgetbvs;
  };
  const Case cases[] = {
      {"AVX-512 without OSXSAVE", {7, AVX512F, AVX512F | AVX512BW, XCR0_ALL}, {AVX512F, AVX512F | AVX512BW, 0}, 0},
      {"AVX-512 with OSXSAVE", {7, OSXSAVE, AVX512F | AVX512BW, XCR0_ALL}, {OSXSAVE, AVX512F | AVX512BW, XCR0_ALL}, 1},
      {"no leaf 7", {1, OSXSAVE, AVX512F | AVX512BW, 0x7}, {OSXSAVE, 0, 0x7}, 1},
      {"no leaf 1", {0, OSXSAVE, AVX512F | AVX512BW, XCR0_ALL}, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScriptedProcessor processor(c.answers);
    const ProcessorReport report = readProcessorReport();
    EXPECT_EQ(processor.xgetbvs(), c.xgetbvs);
    EXPECT_EQ(report.leaf1Ecx, c.report.leaf1Ecx);
    EXPECT_EQ(report.leaf7Ebx, c.report.leaf7Ebx);
    EXPECT_EQ(report.xcr0, c.report.xcr0);
  }
}

// Best first, and the best this processor has is the one in use.
TEST(ItemPassTargets, TheBestSupportedKernelIsActive) {
  const std::vector<std::string_view> names(itemPassTargetNames().begin(), itemPassTargetNames().end());
  EXPECT_EQ(names, (std::vector<std::string_view>{"avx512", "avx2", "sse2"}));
  __builtin_cpu_init();
  const std::string_view best = avx512bwUsable(readProcessorReport()) ? "avx512"
                                : __builtin_cpu_supports("avx2")      ? "avx2"
                                                                      : "sse2";
  EXPECT_EQ(supportedItemPassTargets().front().name, best);
  EXPECT_EQ(activeItemPassTarget().name, best);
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
