// Where the failure report goes, shared by the builds' tests of it
// (report_output_test.cpp, report_output_posix_test.cpp and kelb.exe's
// under Wine from Linux, tests/wine/host/report_output_test.cpp): a standard
// output that takes no bytes ends the run at once with 217, and any standard
// output that takes them gets the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/registered_test.h"
#include "support/temp_dir.h"

namespace kelb::test {

// A run that loops or hangs on a failed report line is killed after this.
inline constexpr std::chrono::milliseconds HANG_BOUND{1000};

// Its kelb.out, "2" CR LF "7" CR LF, goes out in one write at the close.
inline const std::string SHORT_INPUT = "2 10\r\n3\r\n4\r\n";
inline constexpr std::uint32_t SHORT_OUTPUT_BYTES = 6;

// Standard outputs that take no byte of the report.
inline constexpr StdoutMode UNWRITABLE_OUTPUTS[] = {StdoutMode::Closed, StdoutMode::DevFull, StdoutMode::ReaderGone};

// "Closed" and so on: an instantiation's test name part.
inline std::string outputName(const ::testing::TestParamInfo<StdoutMode>& info) { return stdoutModeName(info.param); }

class UnwritableReport : public ::testing::TestWithParam<StdoutMode> {
 protected:
  void SetUp() override {
    if (const std::optional<std::string> why = stdoutModeUnavailable(GetParam())) GTEST_SKIP() << *why;
  }

  // A run in dir with this case's standard output.
  RunOptions options(const TempDir& dir) const {
    RunOptions options;
    options.workDir = dir.path();
    options.stdoutMode = GetParam();
    options.timeout = HANG_BOUND;
    return options;
  }
};

struct Failing {
  const char* name;
  std::optional<std::string> input;
  std::string_view line2;
};

inline const Failing REPORTED_FAILURES[] = {
    {"MissingInput", std::nullopt, "EINOUTERROR : File not found"},
    {"MalformedInput", std::string("2 x\r\n"), "EINOUTERROR : Invalid input"},
};

// The report of the failure on a pipe, to a file and on a terminal (on
// Windows a console), where this system can show kelb one: the same bytes.
inline void expectTheSameReportOnAPipeAFileAndATerminal(const Failing& failing) {
  std::string reports[3];
  const StdoutMode modes[3] = {StdoutMode::Pipe, StdoutMode::File, StdoutMode::Terminal};
  for (int i = 0; i < 3; ++i) {
    if (const std::optional<std::string> why = stdoutModeUnavailable(modes[i])) {
      reports[i] = "(not shown: " + *why + ")";
      continue;
    }
    TempDir dir, outDir;
    if (failing.input) writeFile(dir / "kelb.in", *failing.input);
    RunOptions options;
    options.workDir = dir.path();
    options.stdoutMode = modes[i];
    options.stdoutFile = outDir / "stdout";
    const RunResult run = runProgram(options);
    EXPECT_EQ(run.exitCode, 217) << stdoutModeName(modes[i]);
    EXPECT_EQ(run.err, "") << stdoutModeName(modes[i]);
    reports[i] = run.out;
  }
  ASSERT_TRUE(parseFailureReport(reports[0], std::string(failing.line2)));
  EXPECT_EQ(reports[1], reports[0]) << "to a file";
  if (stdoutModeUnavailable(StdoutMode::Terminal)) return;
  EXPECT_EQ(reports[2], reports[0]) << "to a terminal";
}

// Registers Failures/ReportOnAnyOutput for the program, one test for each
// of the failures; call it once, at start-up.
inline bool registerReportOnAnyOutputTests() {
  for (const Failing& failing : REPORTED_FAILURES)
    registerTest(
        "Failures/ReportOnAnyOutput", std::string("IsTheSameBytesOnAPipeAFileAndATerminal/") + failing.name,
        [&failing] { expectTheSameReportOnAPipeAFileAndATerminal(failing); }, failing.name);
  return true;
}

}  // namespace kelb::test
