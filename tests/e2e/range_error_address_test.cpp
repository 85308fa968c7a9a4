// Input the tables cannot hold is refused with a range error whose address,
// like a check's, lies in the driver right after the call that raised it.
#include <gtest/gtest.h>

#include "support/failure_report.h"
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
  const std::optional<ReportAddresses> addresses = parseFailureReport(run.out, "ERANGEERROR : Range check error");
  return addresses ? addressValue(addresses->failure) : 0;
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
