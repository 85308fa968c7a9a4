// The choice of the NEON kernels on arm64: Linux must report both the
// floating-point unit and Advanced SIMD, and where it does the item pass runs
// them.
#include <gtest/gtest.h>

#include <asm/hwcap.h>

#include <cstdint>

#include "driver/item_pass/item_pass_testing.h"
#include "driver/item_pass/processor_features_aarch64.h"

namespace kelb {
namespace {

TEST(AsimdUsable, NeedsTheFloatingPointUnitAndAdvancedSimd) {
  struct Case {
    const char* what;
    std::uint64_t hwcap;
    bool usable;
  };
  const Case cases[] = {
      {"both", HWCAP_FP | HWCAP_ASIMD, true},
      {"both, and more", HWCAP_FP | HWCAP_ASIMD | HWCAP_AES | HWCAP_SVE, true},
      {"no Advanced SIMD", HWCAP_FP | HWCAP_AES, false},
      {"no floating-point unit", HWCAP_ASIMD, false},
      {"nothing", 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(asimdUsable(c.hwcap), c.usable) << c.what;
}

TEST(ItemPassTargetsAarch64, TheNeonKernelsRunWhereLinuxReportsThem) {
  ASSERT_TRUE(asimdUsable(readHardwareCapabilities())) << "this arm64 Linux reports no Advanced SIMD";
  EXPECT_EQ(activeItemPassTarget().name, "neon");
}

}  // namespace
}  // namespace kelb
