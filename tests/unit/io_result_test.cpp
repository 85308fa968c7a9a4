// How a Windows error number becomes the I/O code, on either backend.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "textio/io_result.h"
#include "textio/textio_testing.h"

namespace kelb {
namespace {

class MapOsError : public ::testing::Test {
 protected:
  void TearDown() override {
    clearIoResult();
    setLastOsError(0);
  }
  static std::uint16_t mapped(std::uint32_t osError) {
    clearIoResult();
    setLastOsError(osError);
    mapOsError();
    EXPECT_EQ(lastOsError(), 0u) << osError;
    return ioResult();
  }
};

TEST_F(MapOsError, DeviceErrorsMoveUpAndSharingViolationIsAccessDenied) {
  for (std::uint32_t error = 19; error <= 31; ++error) EXPECT_EQ(mapped(error), error + 131) << error;
  EXPECT_EQ(mapped(19), 150);
  EXPECT_EQ(mapped(31), 162);
  EXPECT_EQ(mapped(32), 5);
}

TEST_F(MapOsError, KeepsEveryOtherNumberInItsLow16Bits) {
  // clang-format off
  const std::pair<std::uint32_t, std::uint16_t> cases[] = {
      {2, 2},         {3, 3},          {5, 5},         {18, 18},       {33, 33},       {53, 53},
      {109, 109},     {112, 112},      {206, 206},     {232, 232},     {65535, 65535},
      {65536 + 2, 2}, {0x12345, 0x2345}, {0xFFFFFFFF, 0xFFFF},
      // Only the number itself is looked at: a large number whose low bits
      // fall on 19 or 32 is not a device error or a sharing violation.
      {65536 + 19, 19}, {65536 + 32, 32},
  };
  // clang-format on
  for (const auto& [error, code] : cases) EXPECT_EQ(mapped(error), code) << error;
}

}  // namespace
}  // namespace kelb
