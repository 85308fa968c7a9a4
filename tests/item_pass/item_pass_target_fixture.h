// Tests run once per item-pass kernel built in, each with that kernel forced
// for applyItem, applyItemPair, the narrow kernels and applyItems, and the
// best one restored after. A kernel this processor (or its operating system)
// cannot run is skipped, saying so.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/item_pass/item_pass_testing.h"

namespace kelb {

class ForcedItemPassTarget : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!forceItemPassTarget(GetParam()))
      GTEST_SKIP() << "this processor, or the system on it, does not offer the " << GetParam() << " instructions";
  }
  void TearDown() override { forceItemPassTarget(supportedItemPassTargets().front().name); }
};

inline std::vector<std::string> builtInItemPassTargetNames() {
  std::vector<std::string> names;
  for (const std::string_view name : itemPassTargetNames()) names.emplace_back(name);
  return names;
}

}  // namespace kelb

// Instantiates the suite once per kernel built in, named after it.
#define KELB_FOR_EACH_ITEM_PASS_TARGET(suite)                                                      \
  INSTANTIATE_TEST_SUITE_P(Kernel, suite, testing::ValuesIn(::kelb::builtInItemPassTargetNames()), \
                           [](const auto& info) { return info.param; })
