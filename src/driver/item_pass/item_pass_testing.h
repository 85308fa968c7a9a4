// For tests of the item pass: which pass applyItems takes. The product never
// asks apart from applyItems itself.
#pragma once

#include <cstdint>

namespace kelb {

// True when every one of the itemCount values lies in 0 to
// NARROW_VALUE_BOUND: applyItems then takes the narrow pass.
bool fitsNarrowPass(const std::int32_t* values, std::int32_t itemCount);

}  // namespace kelb
