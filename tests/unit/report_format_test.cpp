// The report's fixed-width hexadecimal, the same on both processors.
#include <gtest/gtest.h>

#include "failure/report_format.h"

namespace kelb {
namespace {

TEST(FormatHex8, IsEightUpperCaseDigits) {
  EXPECT_EQ(formatHex8(48879u).view(), "0000BEEF");
  EXPECT_EQ(formatHex8(0u).view(), "00000000");
  EXPECT_EQ(formatHex8(0xFFFFFFFFu).view(), "FFFFFFFF");
  EXPECT_EQ(formatTraceLine(reinterpret_cast<CodeAddress>(0x4012C7)).view(), "  0x004012C7");
}

}  // namespace
}  // namespace kelb
