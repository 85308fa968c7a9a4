#include "driver/item_pass.h"

namespace kelb {

void applyItemReference(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue) {
  // Downwards, so that entry i - 1 still holds its value from before this item.
  for (std::int32_t i = j; i >= 1; --i) {
    const std::int32_t skipped = wrappingAdd(costTable[i], 1);
    const std::int32_t chosen = wrappingAdd(costTable[i - 1], itemValue);
    costTable[i] = skipped < chosen ? skipped : chosen;
    if (bestTable[i] > costTable[i]) bestTable[i] = costTable[i];
  }
  costTable[0] = wrappingAdd(costTable[0], 1);
}

void applyItem(std::int32_t* costTable, std::int32_t* bestTable, std::int32_t j, std::int32_t itemValue) {
  applyItemReference(costTable, bestTable, j, itemValue);
}

}  // namespace kelb
