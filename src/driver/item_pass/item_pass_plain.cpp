#include "driver/item_pass/item_pass_kernels.h"
#include "driver/item_pass/item_pass_sweeps.h"

namespace kelb {
namespace {

// 16-bit addition that stops at NARROW_CEILING.
std::uint16_t saturatingAdd(std::uint16_t a, std::uint16_t b) {
  const std::uint32_t sum = std::uint32_t{a} + b;
  return static_cast<std::uint16_t>(sum < NARROW_CEILING ? sum : NARROW_CEILING);
}

struct Saturating {
  static std::uint16_t add(std::uint16_t a, std::uint16_t b) { return saturatingAdd(a, b); }
};

}  // namespace

void applyItemPairPlain(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t firstValue,
                        std::int32_t secondValue) {
  applyItemReference(costTable, bestTable, j, firstValue);
  applyItemReference(costTable, bestTable, j + 1, secondValue);
}

void applyItemNarrowPlain(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j, std::uint16_t itemValue) {
  applyItemEntryByEntry<Saturating>(j, costTable, itemValue, bestTable);
}

void applyItemPairNarrowPlain(std::uint16_t* costTable, std::uint16_t* bestTable, std::int32_t j,
                              std::uint16_t firstValue, std::uint16_t secondValue) {
  applyItemNarrowPlain(costTable, bestTable, j, firstValue);
  applyItemNarrowPlain(costTable, bestTable, j + 1, secondValue);
}

}  // namespace kelb
