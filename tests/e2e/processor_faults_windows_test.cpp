// Windows exceptions in kelb.exe's fault probe, entered exactly as kelb.exe
// is and run under Wine: each converted fault ends with the failure report
// naming the faulting instruction and exit code 217; a fault the filter
// declines is left to Windows, and the program writes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "support/failure_report.h"
#include "support/fault_probe.h"
#include "support/process_runner.h"
#include "support/symbols.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

const std::string PROBE = probePath("probe_fault");

std::optional<Symbol> probeSymbol(const std::string& name) { return symbolOf(PROBE, name); }

bool inProbeFunction(const std::string& name, std::uint64_t address) {
  const auto symbol = probeSymbol(name);
  return symbol && symbol->contains(address);
}

RunResult runProbe(const TempDir& dir, std::vector<std::string> args, StdoutMode stdoutMode = StdoutMode::Pipe) {
  RunOptions options;
  options.workDir = dir.path();
  options.program = PROBE;
  options.args = std::move(args);
  options.stdoutMode = stdoutMode;
  options.stdoutFile = dir / "stdout.txt";
  return runProgram(options);
}

class ConvertedFaultTest : public ::testing::TestWithParam<ConvertedFault> {};

// The report names the faulting instruction, then walks from the faulting
// function's frame through the probe's routine to the entry routine; all
// three addresses lie in the probe's own code.
TEST_P(ConvertedFaultTest, EndsWithTheReportAtTheFaultingInstruction) {
  const ConvertedFault& fault = GetParam();
  TempDir dir;
  const RunResult run = runProbe(dir, {fault.mode});

  const auto label = probeSymbol(std::string(fault.function) + "_fault");
  ASSERT_TRUE(label) << fault.function << "_fault is missing from the probe's symbols";
  expectConvertedFaultReport(run, fault, label->start, inProbeFunction);
}

INSTANTIATE_TEST_SUITE_P(WindowsExceptions, ConvertedFaultTest, ::testing::ValuesIn(convertedFaults()),
                         [](const auto& info) { return modeTestName(info.param.mode); });

struct StackOverflowCase {
  StdoutMode stdoutMode;
  const char* name;
  std::size_t frameLines;
};

class StackOverflowTest : public ::testing::TestWithParam<StackOverflowCase> {};

// Windows leaves the overflowing thread little stack: the filter runs in the
// room the stack guarantee keeps, the report on the emergency stack. The walk
// runs down the exhausted stack, every frame one of the recursion's, until
// its limit: 257 lines, or 9 to a console.
TEST_P(StackOverflowTest, EndsWithTheReportAndAWalkCutAtItsLimit) {
  if (const std::optional<std::string> why = stdoutModeUnavailable(GetParam().stdoutMode)) GTEST_SKIP() << *why;
  TempDir dir;
  expectStackOverflowReport(runProbe(dir, {"stack-overflow"}, GetParam().stdoutMode), GetParam().frameLines,
                            inProbeFunction);
}

INSTANTIATE_TEST_SUITE_P(WindowsExceptions, StackOverflowTest,
                         ::testing::Values(StackOverflowCase{StdoutMode::Pipe, "Pipe", 257},
                                           StackOverflowCase{StdoutMode::File, "File", 257},
                                           StackOverflowCase{StdoutMode::Terminal, "Console", 9}),
                         [](const auto& info) { return std::string(info.param.name); });

class FloatingPointResetTest : public ::testing::TestWithParam<FloatingPointCase> {};

// The probe loads a control word of its own before the fault, so that the
// words at the error show whether the fault path reset the x87 unit.
TEST_P(FloatingPointResetTest, ControlWordAtTheErrorShowsWhetherTheUnitWasReset) {
  TempDir dir;
  const RunResult run = runProbe(dir, {GetParam().mode, "record-fpu"});
  expectFpuRecord(run, readFile(dir / "fpu.txt"), GetParam());
}

INSTANTIATE_TEST_SUITE_P(WindowsExceptions, FloatingPointResetTest, ::testing::ValuesIn(FLOATING_POINT_CASES),
                         [](const auto& info) { return modeTestName(info.param.mode); });

// EXCEPTION_BREAKPOINT has no row in the fault table: the filter declines,
// Windows' own handling ends the process with the exception code as its exit
// code (of which a POSIX parent sees the low eight bits), and the program
// writes nothing. Wine's crash debugger would print its own report to
// standard output; the tests' environment switches it off
// (WINEDLLOVERRIDES winedbg.exe=d), and Wine then says on standard error that
// it could not start it, which Windows does not: standard error is not
// checked here.
TEST(WindowsFault, AnExceptionOutsideTheTableIsDeclinedWithNothingWritten) {
  constexpr unsigned BREAKPOINT_CODE = 0x80000003u;
  TempDir dir;
  const RunResult run = runProbe(dir, {"breakpoint"});
  EXPECT_FALSE(run.timedOut);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(static_cast<unsigned>(run.exitCode), BREAKPOINT_CODE);
  if (underWine() && !run.out.empty()) {
    // Wine's expectation: unless it is switched off (as the windows test
    // preset does), Wine's crash debugger writes its own account of the
    // fault to the program's standard output. The program still writes
    // nothing of its own.
    SCOPED_TRACE("Wine's expectation: its crash debugger's report");
    EXPECT_NE(run.out.find("Wine build:"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("An unhandled exception occurred"), std::string::npos) << run.out;
    return;
  }
  EXPECT_EQ(run.out, "");
}

// On flat 32-bit Windows every thread has the same stack segment selector, so
// the comparison with the recorded one takes a fault on any thread. The walk
// trusts only the main thread's stack and writes no frame line for it.
TEST(WindowsFault, AFaultOnAnotherThreadIsTakenWithoutFrameLines) {
  TempDir dir;
  const RunResult run = runProbe(dir, {"second-thread"});
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 217);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = reportLines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[1], "EACCESSVIOLATION : Access violation");
  const auto at = traceAddress(lines[2]);
  ASSERT_TRUE(at) << run.out;
  EXPECT_EQ(probeSymbol("writeThroughBadPointer_fault").value_or(Symbol{}).start, *at);
  EXPECT_EQ(lines[3], "");
}

}  // namespace
}  // namespace kelb::test
