#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "driver/item_pass/cost_tables.h"
#include "driver/item_pass/item_pass.h"
#include "driver/item_pass/item_pass_kernels.h"
#include "driver/item_pass/item_pass_targets.h"
#include "driver/item_pass/item_pass_testing.h"
#include "item_pass_target_fixture.h"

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
// clang-format off
constexpr std::int32_t EDGE_VALUES[] = {
    0, 1, -1, 2, -2, UNREACHED_COST - 1, UNREACHED_COST, UNREACHED_COST + 1, -UNREACHED_COST,
    INT32_MAX, INT32_MAX - 1, INT32_MIN, INT32_MIN + 1, INT32_MAX / 2, INT32_MIN / 2,
};
// clang-format on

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

// The tables as the driver sets them up for itemCount items.
Tables startingTables(std::int32_t itemCount) {
  Tables tables;
  tables.cost.fill(-7);  // entries above itemCount are never used
  tables.best.fill(-7);
  tables.cost[0] = 0;
  tables.best[0] = 0;
  for (std::int32_t i = 1; i <= itemCount; ++i) tables.cost[i] = tables.best[i] = UNREACHED_COST;
  return tables;
}

// The items 1 to values.size() as the driver applies them: in pairs, a last
// odd one alone.
void applyInPairs(Tables& tables, const std::vector<std::int32_t>& values) {
  const auto itemCount = static_cast<std::int32_t>(values.size());
  std::int32_t j = 1;
  for (; j < itemCount; j += 2) applyItemPair(tables.cost.data(), tables.best.data(), j, values[j - 1], values[j]);
  if (j == itemCount) applyItem(tables.cost.data(), tables.best.data(), j, values[j - 1]);
}

void applyOneByOne(Tables& tables, const std::vector<std::int32_t>& values) {
  for (std::int32_t j = 1; j <= static_cast<std::int32_t>(values.size()); ++j)
    applyItemReference(tables.cost.data(), tables.best.data(), j, values[j - 1]);
}

// Each supported kernel, reached through applyItem and applyItemPair as the
// driver reaches it.
class EachKernel : public ForcedItemPassTarget {
 protected:
  // One pass (one item, or a pair from item j) on random tables, against the
  // plain pass item by item; nothing above the last item's entry may change.
  static void expectSameAsPlainPass(std::mt19937& random, std::int32_t j, bool pair) {
    const Tables before = randomTables(random);
    const std::int32_t first = drawValue(random);
    const std::int32_t second = drawValue(random);
    Tables expected = before;
    Tables actual = before;
    applyItemReference(expected.cost.data(), expected.best.data(), j, first);
    if (pair) {
      applyItemReference(expected.cost.data(), expected.best.data(), j + 1, second);
      applyItemPair(actual.cost.data(), actual.best.data(), j, first, second);
    } else {
      applyItem(actual.cost.data(), actual.best.data(), j, first);
    }
    const std::string what = (pair ? "pair from j " : "j ") + std::to_string(j) + ", values " + std::to_string(first) +
                             (pair ? " and " + std::to_string(second) : "");
    ASSERT_EQ(actual.cost, expected.cost) << what;
    ASSERT_EQ(actual.best, expected.best) << what;
    for (std::size_t i = j + (pair ? 2 : 1); i < SLOTS; ++i) {
      ASSERT_EQ(actual.cost[i], before.cost[i]) << "entry " << i << " above, " << what;
      ASSERT_EQ(actual.best[i], before.best[i]) << "entry " << i << " above, " << what;
    }
  }
};

TEST_P(EachKernel, MatchesThePlainPassForEveryTailLength) {
  std::mt19937 random(20261222);
  for (std::int32_t j = 1; j <= 300; ++j) {
    for (int round = 0; round < 4; ++round) {
      expectSameAsPlainPass(random, j, false);
      expectSameAsPlainPass(random, j, true);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_P(EachKernel, MatchesThePlainPassOverWholeItemSequences) {
  std::mt19937 random(5000);
  for (const std::int32_t itemCount :
       {1, 2, 7, 8, 9, 31, 32, 33, 34, 250, 251, TABLE_LAST_INDEX - 1, TABLE_LAST_INDEX}) {
    // Mostly small costs, so that the tables fill with real minimums, with
    // the odd extreme one to make sums wrap.
    std::vector<std::int32_t> values(itemCount);
    for (auto& value : values)
      value = random() % 16 == 0 ? drawValue(random) : static_cast<std::int32_t>(random() % 1000);
    Tables expected = startingTables(itemCount);
    Tables actual = expected;
    applyOneByOne(expected, values);
    applyInPairs(actual, values);
    EXPECT_EQ(actual.cost, expected.cost) << itemCount << " items";
    EXPECT_EQ(actual.best, expected.best) << itemCount << " items";
  }
}

// The kernels place their blocks by costTable's own address: tables at each
// offset from a 64-byte boundary, the driver's own (0) among them, with pair
// starts that put the lowest blocks at every position above entry 0.
TEST_P(EachKernel, MatchesThePlainPassAtEveryTableAlignment) {
  constexpr std::size_t OFFSETS = TABLE_ALIGNMENT / sizeof(std::int32_t);
  struct alignas(TABLE_ALIGNMENT) Storage {
    std::int32_t entries[SLOTS + OFFSETS];
  };
  auto costStorage = std::make_unique<Storage>();
  auto bestStorage = std::make_unique<Storage>();
  std::mt19937 random(64);
  for (std::size_t offset = 0; offset < OFFSETS; ++offset) {
    for (const std::int32_t j : {63, 64, 65, 66, 79, 80, 95, 96, 97, 1000, 1001, TABLE_LAST_INDEX - 1}) {
      const Tables before = randomTables(random);
      const std::int32_t first = drawValue(random);
      const std::int32_t second = drawValue(random);
      Tables expected = before;
      applyItemReference(expected.cost.data(), expected.best.data(), j, first);
      applyItemReference(expected.cost.data(), expected.best.data(), j + 1, second);
      std::int32_t* cost = costStorage->entries + offset;
      std::int32_t* best = bestStorage->entries + offset;
      std::copy(before.cost.begin(), before.cost.end(), cost);
      std::copy(before.best.begin(), before.best.end(), best);
      applyItemPair(cost, best, j, first, second);
      const std::string what = "offset " + std::to_string(offset) + ", pair from j " + std::to_string(j);
      ASSERT_TRUE(std::equal(expected.cost.begin(), expected.cost.end(), cost)) << what;
      ASSERT_TRUE(std::equal(expected.best.begin(), expected.best.end(), best)) << what;
    }
  }
}

// Known results, so that the reference itself is held to the rule as well.
struct KnownSequence {
  std::vector<std::int32_t> values;
  std::vector<std::int32_t> cost;  // entries 0 to itemCount after the last item
  std::vector<std::int32_t> best;
};

TEST_P(EachKernel, GivesTheKnownTables) {
  const KnownSequence cases[] = {
      {{2, 1, 3}, {3, 3, 4, 6}, {0, 2, 3, 6}},
      {{5, 1, 1, 7}, {4, 4, 4, 8, 14}, {0, 2, 3, 7, 14}},
      {{100000}, {1, 50002}, {0, 50001}},
      {{-4, 6}, {2, -3, 2}, {0, -4, 2}},
      {{INT32_MAX, INT32_MAX}, {2, INT32_MIN, -2147433647}, {0, INT32_MIN, -2147433647}},
  };
  for (const KnownSequence& known : cases) {
    const auto itemCount = static_cast<std::int32_t>(known.values.size());
    Tables inPairs = startingTables(itemCount);
    Tables oneByOne = inPairs;
    applyInPairs(inPairs, known.values);
    applyOneByOne(oneByOne, known.values);
    for (const Tables* tables : {&inPairs, &oneByOne}) {
      EXPECT_EQ(std::vector<std::int32_t>(tables->cost.begin(), tables->cost.begin() + itemCount + 1), known.cost)
          << "first value " << known.values.front();
      EXPECT_EQ(std::vector<std::int32_t>(tables->best.begin(), tables->best.begin() + itemCount + 1), known.best)
          << "first value " << known.values.front();
    }
  }
}

KELB_FOR_EACH_ITEM_PASS_TARGET(EachKernel);

TEST(ItemPassTargets, RefuseAKernelThatIsNotThere) {
  EXPECT_FALSE(forceItemPassTarget("none"));
  EXPECT_FALSE(forceItemPassTarget(""));
}

}  // namespace
}  // namespace kelb
