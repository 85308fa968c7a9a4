/*
 * Checks number texts against fixed strings: signed decimals without padding, and hex padded to
 * eight digits, alone or in a trace line.
 */
#include <gtest/gtest.h>

#include "failure/report_format.h"
#include "textio/text_writer.h"

namespace kelb {
namespace {

TEST(FormatDecimal, GivesPlainDecimalText) {
  // INT32_MIN has no positive counterpart in 32 bits, so its digits can't come from plain signed
  // negation.
  const std::pair<std::int32_t, std::string_view> cases[] = {
      {0, "0"}, {7, "7"}, {-1, "-1"}, {1000, "1000"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(formatDecimal(value).view(), text) << value;
}

TEST(FormatHex8, IsEightUpperCaseDigits) {
  EXPECT_EQ(formatHex8(48879u).view(), "0000BEEF");
  EXPECT_EQ(formatHex8(0u).view(), "00000000");
  EXPECT_EQ(formatHex8(0xFFFFFFFFu).view(), "FFFFFFFF");
  EXPECT_EQ(formatTraceLine(reinterpret_cast<CodeAddress>(0x4012C7)).view(), "  0x004012C7");
}

}  // namespace
}  // namespace kelb
