// kelb started where /proc is out of reach still knows its stack: the report
// keeps its frame line.
#include <gtest/gtest.h>

#include <string>

#include "support/failure_report.h"
#include "support/hidden_proc.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

struct HiddenProcCase {
  const char* name;
  void (*hide)();
  bool mounts;
  const char* input;  // kelb.in, or nothing
  const char* kindLine;
};

void PrintTo(const HiddenProcCase& hidden, std::ostream* out) { *out << hidden.name; }

class HiddenProc : public ::testing::TestWithParam<HiddenProcCase> {};

TEST_P(HiddenProc, ReportKeepsTheDriversFrameLine) {
  const HiddenProcCase& hidden = GetParam();
  if (hidden.mounts && !canMountOverProc()) GTEST_SKIP() << "may not mount over /proc here";
  TempDir dir;
  if (hidden.input != nullptr) writeFile(dir / "kelb.in", hidden.input);
  RunOptions options;
  options.workDir = dir.path();
  options.inChild = hidden.hide;
  const RunResult run = runProgram(options);

  ASSERT_TRUE(run.exited) << "signal " << run.signal;
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  expectFailureReport(run.out, hidden.kindLine, OPEN_INPUT);
}

// With no descriptor free, kelb.in cannot be opened either.
INSTANTIATE_TEST_SUITE_P(
    WithoutProc, HiddenProc,
    ::testing::Values(HiddenProcCase{"EmptyFileSystemOverProc", mountOverProc, true, nullptr,
                                     "EINOUTERROR : File not found"},
                      HiddenProcCase{"NoDescriptorFree", leaveNoDescriptorFree, false, "1 5\r\n3\r\n",
                                     "EINOUTERROR : Too many open files"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelb::test
