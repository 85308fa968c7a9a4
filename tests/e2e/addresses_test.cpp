#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

namespace fs = std::filesystem;

const std::string EXAMPLE_INPUT = "3 5\r\n2\r\n1\r\n3\r\n";

// One run that fails at each driver step a real condition can make fail.
struct FailingStep {
  const char* name;
  std::function<void(const fs::path& dir, RunOptions& options)> prepare;
  std::string kindLine;
  CheckSite site;
};

auto withInput(std::string bytes) {
  return [bytes](const fs::path& dir, RunOptions&) { writeFile(dir / "kelb.in", bytes); };
}

const FailingStep failingSteps[] = {
    {"open kelb.in", [](const fs::path&, RunOptions&) {}, "EINOUTERROR : File not found", OPEN_INPUT},
    {"first line", withInput("x"), "EINOUTERROR : Invalid input", FIRST_LINE},
    {"item line", withInput("1 5\r\nx"), "EINOUTERROR : Invalid input", ITEM_LINE},
    {"item count range", withInput("5001 1\r\n"), "ERANGEERROR : Range check error", ITEM_COUNT_RANGE},
    {"search range", withInput("1 -1\r\n5\r\n"), "ERANGEERROR : Range check error", SEARCH_RANGE},
    {"open kelb.out",
     [](const fs::path& dir, RunOptions&) {
       writeFile(dir / "kelb.in", EXAMPLE_INPUT);
       fs::create_directory(dir / "kelb.out");
     },
     "EINOUTERROR : Access denied", OPEN_OUTPUT},
    {"count line",
     [](const fs::path& dir, RunOptions&) {
       writeFile(dir / "kelb.in", EXAMPLE_INPUT);
       fs::create_symlink("/dev/full", dir / "kelb.out");
     },
     "EINOUTERROR : Disk Full", COUNT_LINE},
#ifndef KELB_EXE_LAUNCHER
    // Under Wine a file-size limit kills the process by SIGXFSZ instead of
    // failing the write, so kelb.exe's run leaves this step out.
    {"close kelb.out",
     [](const fs::path& dir, RunOptions& options) {
       writeFile(dir / "kelb.in", EXAMPLE_INPUT);
       options.fileSizeLimit = 0;
     },
     "EINOUTERROR : Disk Full", CLOSE_OUTPUT},
#endif
};

ReportAddresses failAt(const FailingStep& step) {
  TempDir dir;
  RunOptions options;
  options.workDir = dir.path();
  step.prepare(dir.path(), options);
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  expectFailureReport(run.out, step.kindLine, step.site);
  return parseFailureReport(run.out, step.kindLine).value_or(ReportAddresses{});
}

TEST(ReportAddresses, EachFailingStepHasAnAddressOfItsOwnThatStaysFromRunToRun) {
  std::set<std::string> failureAddresses;
  std::set<std::string> callerAddresses;
  for (const FailingStep& step : failingSteps) {
    SCOPED_TRACE(step.name);
    const ReportAddresses first = failAt(step);
    const ReportAddresses second = failAt(step);
    EXPECT_EQ(second.failure, first.failure) << "the same check gives the same address";
    EXPECT_EQ(second.caller, first.caller);
    EXPECT_TRUE(failureAddresses.insert(first.failure).second) << "shared with another step: " << first.failure;
    callerAddresses.insert(first.caller);
  }
  EXPECT_EQ(callerAddresses.size(), 1u) << "every report walks from the driver to the same return address";
}

TEST(ReportAddresses, EveryCheckInTheDriverHasACallOfItsOwn) {
  // Also the checks no real condition makes fail (closing kelb.in, the cost
  // line): each call of checkIo in the driver is one check of the source.
  const std::vector<std::uint64_t> returns = callReturnAddresses("_ZN4kelb9runDriverEv", "_ZN4kelb7checkIoEv");
  std::set<std::string> callLines;
  for (const std::uint64_t address : returns) callLines.insert(sourceLineOf(address - 1));
  std::set<std::string> checkLines;
  for (const CheckSite site : {OPEN_INPUT, FIRST_LINE, ITEM_LINE, CLOSE_INPUT, OPEN_OUTPUT, COUNT_LINE, COST_LINE,
                               CLOSE_OUTPUT})
    checkLines.insert(sourceLineOf(site));
  EXPECT_EQ(returns.size(), 8u);
  EXPECT_EQ(callLines, checkLines);
}

}  // namespace
}  // namespace kelb::test
