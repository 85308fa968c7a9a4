#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/item_pass.h"
#include "driver/item_pass_targets.h"

namespace kelb {
namespace {

// One slot past the last index, to see that no kernel writes beyond the table.
constexpr std::size_t SLOTS = TABLE_LAST_INDEX + 2;
using Table = std::array<std::int32_t, SLOTS>;

struct Tables {
  Table cost{};
  Table best{};
};

// Values that find faults in a kernel: both ends of the 32-bit range, where
// sums wrap around, neighbours of the starting cost, small and negative ones.
constexpr std::int32_t EDGE_VALUES[] = {
    0, 1, -1, 2, -2, UNREACHED_COST - 1, UNREACHED_COST, UNREACHED_COST + 1, -UNREACHED_COST,
    INT32_MAX, INT32_MAX - 1, INT32_MIN, INT32_MIN + 1, INT32_MAX / 2, INT32_MIN / 2,
};

std::int32_t drawValue(std::mt19937& random) {
  switch (random() % 3) {
    case 0: return EDGE_VALUES[random() % std::size(EDGE_VALUES)];
    case 1: return static_cast<std::int32_t>(random() % 2001) - 1000;
    default: return static_cast<std::int32_t>(random());
  }
}

Tables randomTables(std::mt19937& random) {
  Tables tables;
  for (std::size_t i = 0; i < SLOTS; ++i) {
    tables.cost[i] = drawValue(random);
    tables.best[i] = drawValue(random);
  }
  return tables;
}

// Step 5's starting state for itemCount entries.
Tables startingTables(std::int32_t itemCount) {
  Tables tables;
  tables.cost.fill(-7);  // entries above itemCount are never used
  tables.best.fill(-7);
  tables.cost[0] = 0;
  tables.best[0] = 0;
  for (std::int32_t i = 1; i <= itemCount; ++i) tables.cost[i] = tables.best[i] = UNREACHED_COST;
  return tables;
}

// Each supported kernel, reached through applyItem as the driver reaches it.
class ItemPassTarget : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { ASSERT_TRUE(forceItemPassTarget(GetParam())); }
  void TearDown() override { forceItemPassTarget(supportedItemPassTargets().front().name); }
};

TEST_P(ItemPassTarget, MatchesThePlainPassForEveryTailLength) {
  std::mt19937 random(20261222);
  for (std::int32_t j = 1; j <= 300; ++j) {
    for (int round = 0; round < 8; ++round) {
      const Tables before = randomTables(random);
      const std::int32_t value = drawValue(random);
      Tables expected = before;
      Tables actual = before;
      applyItemReference(expected.cost.data(), expected.best.data(), j, value);
      applyItem(actual.cost.data(), actual.best.data(), j, value);
      ASSERT_EQ(actual.cost, expected.cost) << "j " << j << ", value " << value;
      ASSERT_EQ(actual.best, expected.best) << "j " << j << ", value " << value;
      for (std::size_t i = j + 1; i < SLOTS; ++i) {
        ASSERT_EQ(actual.cost[i], before.cost[i]) << "entry " << i << " above j " << j;
        ASSERT_EQ(actual.best[i], before.best[i]) << "entry " << i << " above j " << j;
      }
    }
  }
}

TEST_P(ItemPassTarget, MatchesThePlainPassOverWholeItemSequences) {
  std::mt19937 random(5000);
  for (const std::int32_t itemCount : {1, 7, 8, 9, 31, 32, 33, 250, TABLE_LAST_INDEX}) {
    Tables expected = startingTables(itemCount);
    Tables actual = expected;
    for (std::int32_t j = 1; j <= itemCount; ++j) {
      // Mostly small costs, so that the tables fill with real minimums, with
      // the odd extreme one to make sums wrap.
      const std::int32_t value = random() % 16 == 0 ? drawValue(random) : static_cast<std::int32_t>(random() % 1000);
      applyItemReference(expected.cost.data(), expected.best.data(), j, value);
      applyItem(actual.cost.data(), actual.best.data(), j, value);
    }
    EXPECT_EQ(actual.cost, expected.cost) << itemCount << " items";
    EXPECT_EQ(actual.best, expected.best) << itemCount << " items";
  }
}

// Known results, so that the reference itself is held to the rule as well.
struct KnownSequence {
  std::vector<std::int32_t> values;
  std::vector<std::int32_t> cost;  // entries 0 to itemCount after the last item
  std::vector<std::int32_t> best;
};

TEST_P(ItemPassTarget, GivesTheKnownTables) {
  const KnownSequence cases[] = {
      {{2, 1, 3}, {3, 3, 4, 6}, {0, 2, 3, 6}},
      {{5, 1, 1, 7}, {4, 4, 4, 8, 14}, {0, 2, 3, 7, 14}},
      {{100000}, {1, 50002}, {0, 50001}},
      {{-4, 6}, {2, -3, 2}, {0, -4, 2}},
      {{INT32_MAX, INT32_MAX}, {2, INT32_MIN, -2147433647}, {0, INT32_MIN, -2147433647}},
  };
  for (const KnownSequence& known : cases) {
    const auto itemCount = static_cast<std::int32_t>(known.values.size());
    Tables viaKernel = startingTables(itemCount);
    Tables viaReference = viaKernel;
    for (std::int32_t j = 1; j <= itemCount; ++j) {
      applyItem(viaKernel.cost.data(), viaKernel.best.data(), j, known.values[j - 1]);
      applyItemReference(viaReference.cost.data(), viaReference.best.data(), j, known.values[j - 1]);
    }
    for (const Tables* tables : {&viaKernel, &viaReference}) {
      EXPECT_EQ(std::vector<std::int32_t>(tables->cost.begin(), tables->cost.begin() + itemCount + 1), known.cost)
          << "first value " << known.values.front();
      EXPECT_EQ(std::vector<std::int32_t>(tables->best.begin(), tables->best.begin() + itemCount + 1), known.best)
          << "first value " << known.values.front();
    }
  }
}

std::vector<std::string> supportedNames() {
  std::vector<std::string> names;
  for (const auto& target : supportedItemPassTargets()) names.emplace_back(target.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Supported, ItemPassTarget, testing::ValuesIn(supportedNames()),
                         [](const auto& info) { return info.param; });

TEST(ItemPassTargets, RefuseAKernelThatIsNotThere) {
  EXPECT_FALSE(forceItemPassTarget("none"));
  EXPECT_FALSE(forceItemPassTarget(""));
}

}  // namespace
}  // namespace kelb
