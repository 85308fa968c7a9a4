// The fault probe's stack overflow with a Unix terminal as standard output,
// which Wine shows the probe as a console: the walk is cut at the console's
// limit of 9 frame lines (the other outputs run in the kit's
// tests/e2e/processor_faults_windows_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "support/fault_probe.h"
#include "support/process_runner.h"
#include "support/symbols.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

const std::string PROBE = probePath("probe_fault");

bool inProbeFunction(const std::string& name, std::uint64_t address) {
  const auto symbol = symbolOf(PROBE, name);
  return symbol && symbol->contains(address);
}

class StackOverflowTest : public ::testing::TestWithParam<const char*> {};

TEST_P(StackOverflowTest, EndsWithTheReportAndAWalkCutAtItsLimit) {
  TempDir dir;
  RunOptions options;
  options.workDir = dir.path();
  options.program = PROBE;
  options.args = {"stack-overflow"};
  options.stdoutMode = StdoutMode::Terminal;
  expectStackOverflowReport(runProgram(options), 9, inProbeFunction);
}

INSTANTIATE_TEST_SUITE_P(WindowsExceptions, StackOverflowTest, ::testing::Values("Console"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace kelb::test
