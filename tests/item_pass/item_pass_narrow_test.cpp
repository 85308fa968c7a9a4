// The narrow (16-bit saturating) pass against the plain 32-bit pass: each
// kernel entry by entry, and whole item sequences through applyItems, which
// must take the narrow pass exactly when no sum can wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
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

using Wide = std::vector<std::int32_t>;

struct NarrowTables {
  alignas(TABLE_ALIGNMENT) std::uint16_t cost[NARROW_TABLE_SLOTS];
  alignas(TABLE_ALIGNMENT) std::uint16_t best[NARROW_TABLE_SLOTS];
};

std::int32_t clamped(std::int32_t value) { return std::min(value, NARROW_CEILING); }

Wide clampedAll(const Wide& entries) {
  Wide result(entries.size());
  std::transform(entries.begin(), entries.end(), result.begin(), clamped);
  return result;
}

Wide widened(const std::uint16_t* entries, std::size_t count) { return Wide(entries, entries + count); }

// Entries that find faults in a saturating kernel: both ends of the 16-bit
// range, the starting cost and its neighbours, small ones.
// clang-format off
constexpr std::int32_t NARROW_EDGES[] = {0, 1, 2, UNREACHED_COST - 1, UNREACHED_COST, UNREACHED_COST + 1,
                                         NARROW_CEILING - 2, NARROW_CEILING - 1, NARROW_CEILING};
// clang-format on

std::uint16_t drawEntry(std::mt19937& random) {
  switch (random() % 3) {
    case 0: return static_cast<std::uint16_t>(NARROW_EDGES[random() % std::size(NARROW_EDGES)]);
    case 1: return static_cast<std::uint16_t>(random() % 200);
    default: return static_cast<std::uint16_t>(random());
  }
}

// Item values the narrow pass accepts, at and around the ceiling and the
// bound. The bound is left out where the tables start anywhere, as there the
// plain pass's sums could wrap.
constexpr std::int32_t VALUE_EDGES[] = {
    0, 1, NARROW_CEILING - 1, NARROW_CEILING, NARROW_CEILING + 1, NARROW_VALUE_BOUND - 1, NARROW_VALUE_BOUND};
constexpr std::size_t EDGES_BELOW_THE_BOUND = 5;

std::int32_t drawValue(std::mt19937& random, bool bound) {
  switch (random() % 3) {
    case 0: return VALUE_EDGES[random() % (bound ? std::size(VALUE_EDGES) : EDGES_BELOW_THE_BOUND)];
    case 1: return static_cast<std::int32_t>(random() % 100);
    default: return static_cast<std::int32_t>(random() % 70000);
  }
}

class EachNarrowKernel : public ForcedItemPassTarget {};

// On tables of any 16-bit entries, saturating ones included, a narrow item
// (or pair of items) is the plain item clamped to the ceiling, in every slot:
// entries above the last item's and the rest of its block keep their values.
TEST_P(EachNarrowKernel, IsThePlainPassClampedForEveryTailLength) {
  std::mt19937 random(1222);
  auto tables = std::make_unique<NarrowTables>();
  std::vector<std::int32_t> lengths;
  for (std::int32_t j = 1; j <= 200; ++j) lengths.push_back(j);
  for (std::int32_t j = TABLE_LAST_INDEX - 20; j <= TABLE_LAST_INDEX; ++j) lengths.push_back(j);
  for (const std::int32_t j : lengths) {
    for (int round = 0; round < 8; ++round) {
      const bool pair = round % 2 == 1 && j < TABLE_LAST_INDEX;
      for (std::size_t i = 0; i < NARROW_TABLE_SLOTS; ++i) {
        tables->cost[i] = drawEntry(random);
        tables->best[i] = drawEntry(random);
      }
      Wide cost = widened(tables->cost, NARROW_TABLE_SLOTS);
      Wide best = widened(tables->best, NARROW_TABLE_SLOTS);
      const std::int32_t first = drawValue(random, false);
      const std::int32_t second = drawValue(random, false);
      applyItemReference(cost.data(), best.data(), j, first);
      if (pair) {
        applyItemReference(cost.data(), best.data(), j + 1, second);
        applyItemPairNarrow(tables->cost, tables->best, j, static_cast<std::uint16_t>(clamped(first)),
                            static_cast<std::uint16_t>(clamped(second)));
      } else {
        applyItemNarrow(tables->cost, tables->best, j, static_cast<std::uint16_t>(clamped(first)));
      }
      const std::string what = (pair ? "pair from j " : "j ") + std::to_string(j) + ", values " +
                               std::to_string(first) + (pair ? " and " + std::to_string(second) : "");
      ASSERT_EQ(widened(tables->cost, NARROW_TABLE_SLOTS), clampedAll(cost)) << what;
      ASSERT_EQ(widened(tables->best, NARROW_TABLE_SLOTS), clampedAll(best)) << what;
    }
  }
}

// The tables as the plain pass leaves them, item by item, from the start.
struct Expected {
  Wide cost;
  Wide best;
};

Expected plainPass(const std::vector<std::int32_t>& values) {
  const auto itemCount = static_cast<std::int32_t>(values.size());
  Expected expected{Wide(itemCount + 1, UNREACHED_COST), Wide(itemCount + 1, UNREACHED_COST)};
  expected.cost[0] = expected.best[0] = 0;
  for (std::int32_t j = 1; j <= itemCount; ++j)
    applyItemReference(expected.cost.data(), expected.best.data(), j, values[j - 1]);
  return expected;
}

// Storage as the driver holds it, every entry first set to a pattern that no
// pass leaves, so that what a pass wrote shows.
std::unique_ptr<CostTables> spoiledTables() {
  auto tables = std::make_unique<CostTables>();
  std::memset(tables.get(), 0xA5, sizeof(CostTables));
  return tables;
}

enum class Pass { Narrow, Wide };

// Runs applyItems and checks bestTable against the plain pass, and which pass
// ran: the narrow one leaves its clamped cost entries, the 32-bit one the
// plain pass's own.
void expectPass(const std::vector<std::int32_t>& values, Pass pass, const std::string& what) {
  const auto itemCount = static_cast<std::int32_t>(values.size());
  EXPECT_EQ(fitsNarrowPass(values.data(), itemCount), pass == Pass::Narrow) << what;
  const Expected expected = plainPass(values);
  auto tables = spoiledTables();
  applyItems(*tables, values.data(), itemCount);
  EXPECT_EQ(Wide(tables->best, tables->best + itemCount + 1), expected.best) << what;
  if (pass == Pass::Narrow)
    EXPECT_EQ(widened(tables->narrowCost, itemCount + 1), clampedAll(expected.cost)) << what;
  else
    EXPECT_EQ(Wide(tables->cost, tables->cost + itemCount + 1), expected.cost) << what;
}

TEST_P(EachNarrowKernel, GivesThePlainBestTableOverWholeSequences) {
  std::mt19937 random(40000);
  for (const std::int32_t itemCount : {0, 1, 2, 15, 16, 17, 31, 32, 33, 250, TABLE_LAST_INDEX}) {
    std::vector<std::int32_t> small(itemCount);
    std::vector<std::int32_t> edges(itemCount);
    std::vector<std::int32_t> large(itemCount);
    for (auto& value : small) value = static_cast<std::int32_t>(random() % 41);
    for (auto& value : edges) value = drawValue(random, true);
    // Sums far above the ceiling; some items cheap enough to be chosen.
    for (auto& value : large) value = random() % 4 == 0 ? static_cast<std::int32_t>(random() % 30) : NARROW_VALUE_BOUND;
    expectPass(small, Pass::Narrow, std::to_string(itemCount) + " items of 0 to 40");
    expectPass(edges, Pass::Narrow, std::to_string(itemCount) + " items at the edges");
    expectPass(large, Pass::Narrow, std::to_string(itemCount) + " mostly at the bound");
  }
}

// One value the narrow pass may not take, at the first, a middle and the last
// item, sends the whole sequence through the 32-bit pass; the bound itself
// does not.
TEST_P(EachNarrowKernel, OneValueOutsideTheBoundTakesThe32BitPass) {
  struct Odd {
    std::int32_t value;
    Pass pass;
  };
  const Odd odds[] = {
      {-1, Pass::Wide},
      {INT32_MIN, Pass::Wide},
      {NARROW_VALUE_BOUND + 1, Pass::Wide},
      {INT32_MAX, Pass::Wide},
      {NARROW_VALUE_BOUND, Pass::Narrow},
      {0, Pass::Narrow},
  };
  std::mt19937 random(7);
  for (const std::int32_t itemCount : {1, 2, 37, 1000}) {
    std::vector<std::int32_t> base(itemCount);
    for (auto& value : base) value = static_cast<std::int32_t>(random() % 41);
    for (const Odd& odd : odds) {
      for (const std::int32_t at : {0, itemCount / 2, itemCount - 1}) {
        std::vector<std::int32_t> values = base;
        values[at] = odd.value;
        expectPass(values, odd.pass,
                   "value " + std::to_string(odd.value) + " at item " + std::to_string(at + 1) + " of " +
                       std::to_string(itemCount));
      }
    }
  }
}

KELB_FOR_EACH_ITEM_PASS_TARGET(EachNarrowKernel);

}  // namespace
}  // namespace kelb
