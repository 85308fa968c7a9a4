// Where the failure report goes (report_output.h): a missing kelb.in with
// a standard output that takes no bytes, and the same report wherever it
// goes.
#include "e2e/report_output.h"

#include <gtest/gtest.h>

#include <filesystem>
namespace kelb::test {
namespace {

TEST_P(UnwritableReport, EndsAtOnceWith217WhenKelbInIsMissing) {
  TempDir dir;
  const RunResult run = runProgram(options(dir));
  EXPECT_FALSE(run.timedOut);
  EXPECT_TRUE(run.exited) << "signal " << run.signal;
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(std::filesystem::exists(dir / "kelb.out"));
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, UnwritableReport, ::testing::ValuesIn(UNWRITABLE_OUTPUTS), outputName);

[[maybe_unused]] const bool REGISTERED = registerReportOnAnyOutputTests();

}  // namespace
}  // namespace kelb::test
