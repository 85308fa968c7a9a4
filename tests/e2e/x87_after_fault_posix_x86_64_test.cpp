// What a fault in kelb's own code leaves of the x87 unit: a debugger stops
// kelb where runDriver has just opened kelb.out, loads a control word of its
// own and writes the fault's instructions there, then reads the control and
// status words at the entry of resumeAfterFault and of runError. kelb.exe's
// test does the same with a patched copy of its image.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/debugger.h"
#include "support/failure_report.h"
#include "support/injected_x87_fault.h"
#include "support/process_runner.h"
#include "support/symbols.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

std::string breakAt(const std::string& name) {
  const auto symbol = symbolOf(KELB_BINARY, name);
  if (!symbol) ADD_FAILURE() << name << " is not in " << KELB_BINARY;
  std::ostringstream command;
  command << "break *0x" << std::hex << (symbol ? symbol->start : 0);
  return command.str();
}

// Where among the fault's instructions the report puts it: the x87 fault at
// the wait that raised it, as the signal gives it.
std::size_t faultingInstructionOffset(const std::string& mode) { return mode == "x87-divide" ? 6 : 2; }

class X87AfterFaultTest : public ::testing::TestWithParam<FloatingPointCase> {};

TEST_P(X87AfterFaultTest, ResumesWithTheFaultingWordsAndResetsOnlyForAFloatingPointFault) {
#ifdef KELB_SANITIZE
  GTEST_SKIP() << "the sanitizer handles the fault signals in this build";
#endif
  const auto gdb = findOnPath("gdb");
  if (!gdb) GTEST_SKIP() << "gdb is not installed";
  const std::string mode = GetParam().mode;
  // clang-format off
  std::vector<std::string> commands = {
      "set debuginfod enabled off",
      "handle SIGFPE nostop noprint pass",
      breakAt("_ZN4kelb9openWriteERNS_11TextChannelE"),
      "run > kelb.stdout 2> kelb.stderr < /dev/null",
      "delete",
      "tbreak *(*(void **)$sp)",
      "continue",
      "printf \"site=%lx\\n\", $pc",
      "set $fctrl = " + std::to_string(FAULTING_CONTROL_WORD)};
  // clang-format on
  const std::vector<std::uint8_t> fault = faultInstructions(mode);
  for (std::size_t i = 0; i < fault.size(); ++i)
    commands.push_back("set {unsigned char}($pc + " + std::to_string(i) + ") = " + std::to_string(fault[i]));
  for (const std::string& command :
       {breakAt("_ZN4kelb16resumeAfterFaultEv"), breakAt("_ZN4kelb8runErrorEtPKvPKNS_5FrameE"), std::string("continue"),
        std::string("printf \"resume=%x\\n\", $fctrl"), std::string("continue"),
        std::string("printf \"error=%x %x\\n\", $fctrl, $fstat"), std::string("continue"),
        std::string("printf \"exit-code=%d\\n\", $_exitcode")})
    commands.push_back(command);

  TempDir dir;
  writeFile(dir / "kelb.in", "3 5\r\n2\r\n1\r\n3\r\n");
  RunOptions options;
  options.workDir = dir.path();
  options.program = *gdb;
  options.timeout = std::chrono::seconds(60);
  options.args = {"-batch", "-nx"};
  for (const std::string& command : commands) options.args.insert(options.args.end(), {"-ex", command});
  options.args.push_back(KELB_BINARY);
  const RunResult debugger = runProgram(options);
  const std::string said = debugger.out + debugger.err;
  if (tracingRefused(said)) GTEST_SKIP() << "the debugger may not trace here: " << said;
  const auto site = valueAfter(said, "site=");
  const auto atResume = valueAfter(said, "resume=");
  const auto atError = valueAfter(said, "error=");
  const auto exitCode = valueAfter(said, "exit-code=");
  ASSERT_TRUE(site && atResume && atError && exitCode) << said;

  EXPECT_EQ(*exitCode, "217") << said;
  const std::string out = readFile(dir / "kelb.stdout").value_or("");
  const std::string at = hex8(std::stoull(*site, nullptr, 16) + faultingInstructionOffset(mode));
  EXPECT_EQ(out.substr(0, 49), "An unhandled exception occurred at 0x" + at + " :\r\n") << out;
  ASSERT_GE(reportLines(out).size(), 2u) << out;
  EXPECT_EQ(reportLines(out)[1], "EDIVBYZERO : Division by zero");
  unsigned controlWordAtError = 0, statusWordAtError = 0;
  ASSERT_EQ(std::sscanf(atError->c_str(), "%x %x", &controlWordAtError, &statusWordAtError), 2) << said;
  expectWordsAfterFault(GetParam(), static_cast<std::uint16_t>(std::stoul(*atResume, nullptr, 16)),
                        static_cast<std::uint16_t>(controlWordAtError), static_cast<std::uint16_t>(statusWordAtError));
}

INSTANTIATE_TEST_SUITE_P(InKelb, X87AfterFaultTest, ::testing::ValuesIn(FLOATING_POINT_CASES),
                         [](const auto& info) { return modeTestName(info.param.mode); });

}  // namespace
}  // namespace kelb::test
