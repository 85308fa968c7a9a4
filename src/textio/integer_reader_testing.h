// The token grammar on its own, for tests and fuzz targets; the product
// reaches it only through readInteger.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelb {

struct ParsedInteger {
  std::int32_t value = 0;
  bool ok = false;
};

// Decimal, or "$" hex, "%" binary, "&" octal after an optional sign; prefixed
// numbers may use all 32 bits, and the pattern decides the sign.
ParsedInteger parseIntegerToken(std::string_view token);

}  // namespace kelb
