// Where the failure report goes: a standard output that takes no bytes ends
// the run at once with 217, and any standard output that takes them gets the
// same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#ifndef _WIN32
#include "support/failing_write.h"
#endif
#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

// A run that loops or hangs on a failed report line is killed after this.
constexpr std::chrono::milliseconds HANG_BOUND{1000};

// Its kelb.out, "2" CR LF "7" CR LF, goes out in one write at the close.
const std::string SHORT_INPUT = "2 10\r\n3\r\n4\r\n";

class UnwritableReport : public ::testing::TestWithParam<StdoutMode> {
 protected:
  void SetUp() override {
#ifdef _WIN32
    // Wine reaches Linux's /dev/full; Windows has no device that is always full.
    if (GetParam() == StdoutMode::DevFull && !underWine())
      GTEST_SKIP() << "needs a device that is always full, which Windows does not have";
#endif
  }
};

TEST_P(UnwritableReport, EndsAtOnceWith217WhenKelbInIsMissing) {
  TempDir dir;
  RunOptions options;
  options.workDir = dir.path();
  options.stdoutMode = GetParam();
  options.timeout = HANG_BOUND;

  const RunResult run = runProgram(options);

  EXPECT_FALSE(run.timedOut);
  EXPECT_TRUE(run.exited) << "signal " << run.signal;
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(std::filesystem::exists(dir / "kelb.out"));
}

TEST_P(UnwritableReport, EndsAtOnceWith217WhenKelbOutCannotBeWritten) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a write of kelb.out to fail on purpose, which no program can arrange on Windows";
#else
  constexpr std::uint32_t SHORT_OUTPUT_BYTES = 6;
  TempDir dir;
  writeFile(dir / "kelb.in", SHORT_INPUT);
  RunOptions options;
  options.workDir = dir.path();
  options.stdoutMode = GetParam();
  options.timeout = HANG_BOUND;
  // The close's write of kelb.out is refused rather than run past a file-size
  // limit, which kills Wine by SIGXFSZ; the file-size limit itself is tried
  // on the Linux build elsewhere.
  options.inChild = [] { failWritesOfSize(SHORT_OUTPUT_BYTES); };

  const RunResult run = runProgram(options);

  EXPECT_FALSE(run.timedOut);
  EXPECT_TRUE(run.exited) << "signal " << run.signal;
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  // Created afresh, then nothing could be written to it.
  EXPECT_EQ(readFile(dir / "kelb.out"), "");
#endif
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, UnwritableReport,
                         ::testing::Values(StdoutMode::Closed, StdoutMode::DevFull, StdoutMode::ReaderGone),
                         [](const auto& info) { return std::string(stdoutModeName(info.param)); });

struct Failing {
  const char* name;
  std::optional<std::string> input;
  std::string_view line2;
};

void PrintTo(const Failing& failing, std::ostream* out) { *out << failing.name; }

class ReportOnAnyOutput : public ::testing::TestWithParam<Failing> {};

TEST_P(ReportOnAnyOutput, IsTheSameBytesOnAPipeAFileAndATerminal) {
  const Failing& failing = GetParam();
  std::string reports[3];
  const StdoutMode modes[3] = {StdoutMode::Pipe, StdoutMode::File, StdoutMode::Terminal};
  for (int i = 0; i < 3; ++i) {
#ifdef _WIN32
    if (modes[i] == StdoutMode::Terminal && !consoleReadsBack()) {
      reports[i] = "(not shown: Wine's console of a program without a display shows nothing; the host tests run it)";
      continue;
    }
#endif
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
#ifdef _WIN32
  if (!consoleReadsBack()) return;
#endif
  EXPECT_EQ(reports[2], reports[0]) << "to a terminal";
}

INSTANTIATE_TEST_SUITE_P(Failures, ReportOnAnyOutput,
                         ::testing::Values(Failing{"MissingInput", std::nullopt, "EINOUTERROR : File not found"},
                                           Failing{"MalformedInput", std::string("2 x\r\n"),
                                                   "EINOUTERROR : Invalid input"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelb::test
