// Processor faults in the fault probe, the same for kelb and kelb.exe; what
// each system raises and reports its own way is in processor_faults_posix_test.cpp
// and processor_faults_windows_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

// The report's own writes do nothing while a code is pending, so the fault
// must not inherit one: it would silence the whole report.
TEST(ProcessorFault, WhileAnIoCodeIsPendingStillGetsItsReport) {
#ifdef KELB_SANITIZE
  GTEST_SKIP() << "the sanitizer handles the fault signals in this build";
#endif
  TempDir dir;
  RunOptions options;
  options.workDir = dir.path();
  options.program = probePath("probe_fault");
  options.args = {"read-bad-pointer", "pending-io"};
  const RunResult run = runProgram(options);

  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = reportLines(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_EQ(lines[1], "EACCESSVIOLATION : Access violation");
  EXPECT_EQ(lines[5], "");
}

// The item pass given tables where no memory is, in the probe: the access
// violation ends the run with its report at the faulting instruction, whose
// walk goes on from the item pass's frames to the entry routine.
TEST(ProcessorFault, ABadPointerInTheItemPassEndsWithTheAccessViolationReport) {
#ifdef KELB_SANITIZE
  GTEST_SKIP() << "the sanitizer handles the fault signals in this build";
#endif
  TempDir dir;
  RunOptions options;
  options.workDir = dir.path();
  options.program = probePath("probe_fault");
  options.args = {"item-pass-bad-pointer"};
  const RunResult run = runProgram(options);

  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = reportLines(run.out);
  ASSERT_GE(lines.size(), 6u) << run.out;
  ASSERT_EQ(lines[0].size(), 47u) << lines[0];
  EXPECT_EQ(lines[1], "EACCESSVIOLATION : Access violation");
  EXPECT_EQ(lines[2], "  0x" + lines[0].substr(37, 8));
  EXPECT_EQ(lines.back(), "");
}

}  // namespace
}  // namespace kelb::test
