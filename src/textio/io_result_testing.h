// Hooks into the pending I/O result for tests and fuzz targets; the product
// never calls them.
#pragma once

#include <cstdint>

namespace kelb {

// The OS error that mapOsError has not yet turned into a code.
std::uint32_t lastOsError();

}  // namespace kelb
