// A run-time error before the failure conversion is installed gives the plain
// error report: the probe stops the start-up list just before that step.
#include <gtest/gtest.h>

#include <optional>

#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/symbols.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

const std::string PROBE = probePath("probe_startup_error");

// The qualified name reaches the namespace's own two-argument symbolOf; unqualified, the call
// would find only this one-argument function, which hides the other.
std::optional<Symbol> symbolOf(const std::string& name) { return kelb::test::symbolOf(PROBE, name); }

// Without an input no kelb.in is written at all, while an empty string writes an empty file. The
// code is expected twice, in the report and as the exit code.
struct Case {
  const char* name;
  const char* mode;
  std::optional<std::string> input;
  int code;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PlainErrorReport : public ::testing::TestWithParam<Case> {};

TEST_P(PlainErrorReport, HasFourLinesAndTheErrorsCodeAsExitCode) {
  const Case& c = GetParam();
  TempDir dir;
  if (c.input) writeFile(dir / "kelb.in", *c.input);
  RunOptions options;
  options.workDir = dir.path();
  options.program = PROBE;
  options.args = {c.mode};

  const RunResult run = runProgram(options);

  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, c.code);
  EXPECT_EQ(run.err, "");
  const std::optional<ReportAddresses> addresses = parsePlainErrorReport(run.out, c.code);
  // Ends the test if the report did not parse, since the addresses are dereferenced below.
  ASSERT_TRUE(addresses);

  // A lies in the routine whose check fired, R in the entry that called it.
  const auto routine = symbolOf("probeStartupErrorRoutine");
  const auto entry = symbolOf("enterWithNullFrameLink");
  ASSERT_TRUE(routine && entry) << "nm found no symbols in " << PROBE;
  const std::uint64_t a = addressValue(addresses->failure);
  const std::uint64_t r = addressValue(addresses->caller);
  EXPECT_TRUE(routine->contains(a)) << std::hex << a;
  EXPECT_TRUE(entry->contains(r)) << std::hex << r;
  // Right after a call: the routine starts with its frame set-up.
  EXPECT_GT(a, routine->start);
  EXPECT_GT(r, entry->start);
}

// With no kelb.in the probe ends with 2; a first token that is no number and an empty file both
// end with 106.
INSTANTIATE_TEST_SUITE_P(StartupError, PlainErrorReport,
                         ::testing::Values(Case{"missing", "missing", std::nullopt, 2},
                                           Case{"malformed", "malformed", std::string("x 5\r\n"), 106},
                                           Case{"malformedEmpty", "malformed", std::string(""), 106}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two runs share one set of options and differ only in folder and mode; missingDir stays
// empty, so its run finds no kelb.in.
TEST(PlainErrorReportAddress, TheTwoChecksHaveAddressesOfTheirOwn) {
  TempDir missingDir, malformedDir;
  writeFile(malformedDir / "kelb.in", "x\r\n");
  RunOptions options;
  options.program = PROBE;
  options.workDir = missingDir.path();
  options.args = {"missing"};
  const RunResult missing = runProgram(options);
  options.workDir = malformedDir.path();
  options.args = {"malformed"};
  const RunResult malformed = runProgram(options);
  ASSERT_GE(missing.out.size(), 30u);
  ASSERT_GE(malformed.out.size(), 30u);
  // Takes the eight characters after the first 0x. The length checks above keep an empty report
  // from making substr throw: without a 0x, npos plus 2 wraps to 1, past the end of an empty
  // string.
  const auto addressOf = [](const std::string& out) { return out.substr(out.find("0x") + 2, 8); };
  EXPECT_NE(addressOf(missing.out), addressOf(malformed.out));
}

}  // namespace
}  // namespace kelb::test
