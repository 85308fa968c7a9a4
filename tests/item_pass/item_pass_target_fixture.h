// Tests run once per item-pass kernel this processor supports, each with
// that kernel forced for applyItem, applyItemPair, the narrow kernels and
// applyItems, and the best one restored after.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/item_pass/item_pass_targets_testing.h"

namespace kelb {

class ForcedItemPassTarget : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { ASSERT_TRUE(forceItemPassTarget(GetParam())); }
  void TearDown() override { forceItemPassTarget(supportedItemPassTargets().front().name); }
};

inline std::vector<std::string> supportedItemPassTargetNames() {
  std::vector<std::string> names;
  for (const auto& target : supportedItemPassTargets()) names.emplace_back(target.name);
  return names;
}

}  // namespace kelb

// Instantiates the suite once per supported kernel, named after it.
#define KELB_FOR_EACH_ITEM_PASS_TARGET(suite)                                                          \
  INSTANTIATE_TEST_SUITE_P(Supported, suite, testing::ValuesIn(::kelb::supportedItemPassTargetNames()), \
                           [](const auto& info) { return info.param; })
