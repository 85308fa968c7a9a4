// The report's number form on its own, for tests; the product formats only
// addresses.
#pragma once

#include <cstdint>

#include "failure/report_format.h"

namespace kelb {

// Upper-case hexadecimal, eight digits.
FixedText<8> formatHex8(std::uint32_t value);

}  // namespace kelb
