// Processor faults in the fault probe, the same for kelb and kelb.exe; what
// each system raises and reports its own way is in processor_faults_posix_test.cpp
// and processor_faults_windows_test.cpp.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/symbols.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

// The fault probe run with the given arguments, where the fault signals are
// the program's own.
class ProcessorFault : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef KELB_SANITIZE
    GTEST_SKIP() << "the sanitizer handles the fault signals in this build";
#endif
  }

  RunResult runProbe(std::vector<std::string> args) {
    RunOptions options;
    options.workDir = dir.path();
    options.program = probePath("probe_fault");
    options.args = std::move(args);
    return runProgram(options);
  }

  TempDir dir;
};

// The report's own writes do nothing while a code is pending, so the fault
// must not inherit one: it would silence the whole report.
TEST_F(ProcessorFault, WhileAnIoCodeIsPendingStillGetsItsReport) {
  const RunResult run = runProbe({"read-bad-pointer", "pending-io"});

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
TEST_F(ProcessorFault, ABadPointerInTheItemPassEndsWithTheAccessViolationReport) {
  const RunResult run = runProbe({"item-pass-bad-pointer"});

  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = reportLines(run.out);
  ASSERT_GE(lines.size(), 6u) << run.out;
  ASSERT_EQ(lines[0].size(), 47u) << lines[0];
  EXPECT_EQ(lines[1], "EACCESSVIOLATION : Access violation");
  EXPECT_EQ(lines[2], "  0x" + lines[0].substr(37, 8));
  const std::optional<Symbol> entry = symbolOf(probePath("probe_fault"), "enterWithNullFrameLink");
  ASSERT_TRUE(entry) << "no symbols of the probe";
  const std::string& last = lines[lines.size() - 2];
  ASSERT_EQ(last.size(), 12u) << last;
  EXPECT_TRUE(entry->contains(std::stoull(last.substr(4), nullptr, 16))) << run.out;
  EXPECT_EQ(lines.back(), "");
}

}  // namespace
}  // namespace kelb::test
