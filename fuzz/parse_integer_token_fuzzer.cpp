// parseIntegerToken against the plain conversion of reference_model.h, on
// arbitrary token bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "reference_model.h"
#include "textio/integer_reader.h"

// Takes the input as one token by length, so zero bytes and separators reach both conversions.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view token(reinterpret_cast<const char*>(data), size);
  const kelb::ParsedInteger product = kelb::parseIntegerToken(token);
  const kelb::fuzz::Conversion reference = kelb::fuzz::referenceConversion(token);
  // Values are compared for rejected tokens too: for "$" alone the reference gives ok false and
  // value 0, and the product must match both.
  if (product.ok != reference.ok || product.value != reference.value) {
    std::fprintf(stderr, "token of %zu bytes: product ok=%d value=%d, reference ok=%d value=%d\n", size, product.ok,
                 product.value, reference.ok, reference.value);
    std::abort();
  }
  return 0;
}
