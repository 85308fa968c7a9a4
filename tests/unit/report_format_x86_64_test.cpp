// Formatting of addresses wider than the 32 bits a report shows.
#include <gtest/gtest.h>

#include <cstdint>

#include "failure/report_format.h"
#include "unit/frame_dump_file.h"

namespace kelb {
namespace {

using test::address;

TEST(FormatHex8, TakesAnAddressAsItsLow32Bits) {
  EXPECT_EQ(formatHex8(address(0x7FFF12345678)).view(), "12345678");
  EXPECT_EQ(formatHex8(address(0xABCDEF09)).view(), "ABCDEF09");
  EXPECT_EQ(formatHex8(0x0000000Au).view(), "0000000A");
  EXPECT_EQ(formatTraceLine(nullptr).view(), "  0x00000000");
  EXPECT_EQ(formatTraceLine(address(0x1FFFFFFFF)).view(), "  0xFFFFFFFF");
}

}  // namespace
}  // namespace kelb
