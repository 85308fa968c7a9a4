// Input the tables cannot hold is refused with a range error whose address,
// like a check's, lies in the driver right after the call that raised it.
#include <gtest/gtest.h>

#include <regex>

#include "support/process_runner.h"
#include "support/symbols.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

std::uint64_t failureAddressFor(const std::string& input) {
  TempDir dir;
  writeFile(dir / "kelb.in", input);
  const RunResult run = runKelb(dir.path());
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  const std::regex form(
      "An unhandled exception occurred at 0x([0-9A-F]{8}) :\r\nERANGEERROR : Range check error\r\n"
      "  0x([0-9A-F]{8})\r\n  0x[0-9A-F]{8}\r\n\r\n");
  std::smatch lines;
  if (!std::regex_match(run.out, lines, form)) {
    ADD_FAILURE() << run.out;
    return 0;
  }
  EXPECT_EQ(lines[1], lines[2]);
  return std::stoull(lines[1], nullptr, 16);
}

TEST(RangeErrorAddress, LiesInTheDriverAndDiffersPerRefusal) {
  const auto driver = symbolOf(KELB_BINARY, "_ZN4kelb9runDriverEv");
  ASSERT_TRUE(driver) << "no runDriver symbol in " << KELB_BINARY;
  const std::uint64_t tooManyItems = failureAddressFor("5001 10\r\n");
  const std::uint64_t limitNeverMet = failureAddressFor("1 -5\r\n3\r\n");
  EXPECT_TRUE(driver->contains(tooManyItems)) << std::hex << tooManyItems;
  EXPECT_TRUE(driver->contains(limitNeverMet)) << std::hex << limitNeverMet;
  EXPECT_NE(tooManyItems, limitNeverMet);
}

}  // namespace
}  // namespace kelb::test
