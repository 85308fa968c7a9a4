/*
 * Runs kelb on a table of inputs, each in its own temporary folder, and compares what it leaves
 * behind with what the row expects. A row that holds an output must exit with 0, print nothing and
 * write exactly that output. A row without one must exit with 217 and report its kind of error at
 * its check, leaving kelb.out as it was before the run. The table is built once at start-up, and
 * googletest makes one test of each row.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/failure_report.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kelb::test {
namespace {

// Rows fill these members by position, so their order here must match the table. A succeeding row
// stops after output and leaves the last two at their defaults, which the test then does not look
// at.
struct DriverCase {
  const char* name;
  std::string input;                  // kelb.in
  std::optional<std::string> output;  // kelb.out afterwards; nothing: the run fails
  std::string kindLine = {};          // line 2 of the failure report
  CheckSite site = {};                // where the failure is detected
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// DriverCase. It shows a row by its name instead of a dump of its bytes.
void PrintTo(const DriverCase& driverCase, std::ostream* out) { *out << driverCase.name; }

// These strings stand above the table because objects in one source file are initialised from top
// to bottom, and the rows copy them.
const std::string PRIOR_OUTPUT = "an earlier kelb.out\r\n";
const std::string INVALID_INPUT = "EINOUTERROR : Invalid input";
const std::string RANGE_ERROR = "ERANGEERROR : Range check error";

// The line must bring its own line end; a count of zero gives an empty string.
std::string manyLines(const std::string& line, int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += line;
  return lines;
}

// Values at and past the 16-bit ceiling among cheap ones, 40 items: the sums
// pass 65535 and must saturate there, not wrap or lose their high bits.
std::string valuesAroundTheCeiling() {
  // The 40 here must equal the loop's bound, or the input would have too few items or unread ones.
  std::string lines = "40 30\r\n";
  // Even k gives 65535 to 65537, odd k gives 0 to 4: the items start 65535, 1, 65537, 3, 65536, 0.
  for (int k = 0; k < 40; ++k) lines += std::to_string(k % 2 == 0 ? 65535 + k % 3 : k % 5) + "\r\n";
  return lines;
}

const DriverCase driverCases[] = {
    {"WorkedExample", "3 5\r\n2\r\n1\r\n3\r\n", "2\r\n3\r\n"},
    {"NoItems", "0 7\r\n", "0\r\n0\r\n"},
    {"TextAfterTheIntegersIsDiscarded", "2 9 and more\r\n4 word\r\n5\r\n", "2\r\n9\r\n"},
    {"SecondNumberOnAnItemLineIsDiscarded", "2 9\r\n4 5\r\n6\r\n", "1\r\n4\r\n"},
    {"LinesAfterTheLastItemAreNeverRead", "1 5\r\n3\r\nnot a number\r\n", "1\r\n3\r\n"},
    {"LastItemLineNeedsNoLineEnd", "1 5\r\n3", "1\r\n3\r\n"},
    {"LineEndsBeforeValuesAreSkipped", "2\r\n9\r\n4\r\n5\r\n", "2\r\n9\r\n"},
    {"EmptyLinesBeforeAnItemAreSkipped", "2 9\r\n\r\n\r\n4\r\n\r\n5\r\n", "2\r\n9\r\n"},
    {"LfAndLoneCrLineEnds", "3 5\n2\r1\n3", "2\r\n3\r\n"},
    {"PrefixedIntegers", "$3 %101\r\n&2\r\n+1\r\n$3\r\n", "2\r\n3\r\n"},
    {"BestCostIsTheLowestOverAllPrefixes", "4 3\r\n5\r\n1\r\n1\r\n7\r\n", "2\r\n3\r\n"},
    {"LimitAtOrAboveTheUnreachedCost", "1 60000\r\n100000\r\n", "1\r\n50001\r\n"},
    {"NegativeValuesAreOrdinary", "2 3\r\n-4\r\n6\r\n", "2\r\n2\r\n"},
    {"SumsWrapAround", "2 0\r\n2147483647\r\n2147483647\r\n", "2\r\n-2147433647\r\n"},
    {"NegativeLimitReachedByAnEntry", "1 -1\r\n-3\r\n", "1\r\n-3\r\n"},
    {"NegativeLimitMetExactlyByAnEntry", "1 -3\r\n-3\r\n", "1\r\n-3\r\n"},
    {"SumsPastThe16BitCeiling", "6 10\r\n65535\r\n2\r\n65536\r\n1\r\n131074\r\n3\r\n", "3\r\n9\r\n"},
    {"ManySumsPastThe16BitCeiling", valuesAroundTheCeiling(), "10\r\n29\r\n"},
    {"LargestItemCount", "5000 100\r\n" + manyLines("1\r\n", 5000), "100\r\n100\r\n"},
    {"EmptyLineStandsForAMissingItem", "2 1\r\n4\r\n\r\n", "1\r\n1\r\n"},
    {"InputEndsAfterTheLastLineEnd", "2 1\r\n4\r\n", std::nullopt, INVALID_INPUT, ITEM_LINE},
    {"InputEndsRightAfterTheValue", "2 1\r\n4", std::nullopt, INVALID_INPUT, ITEM_LINE},
    {"InputEndsAfterAnEmptyLine", "3 1\r\n4\r\n\r\n", std::nullopt, INVALID_INPUT, ITEM_LINE},
    {"ItemOfTenDigitsPastTheLargestInteger", "2 5\r\n2147483648\r\n1\r\n", std::nullopt, INVALID_INPUT, ITEM_LINE},
    {"ItemOfTenDigitsFarPastTheLargestInteger", "2 5\r\n9999999999\r\n1\r\n", std::nullopt, INVALID_INPUT, ITEM_LINE},
    // 257 bytes: the CR of the first item's line ends the first fill, its LF
    // starts the second, and the second item is missing.
    {"InputEndsAfterALineEndAcrossTheFirstFill", "2 5\r\n" + std::string(249, ' ') + "7\r\n", std::nullopt,
     INVALID_INPUT, ITEM_LINE},
    {"ItemCountAboveTheTable", "5001 1\r\n" + manyLines("1\r\n", 5001), std::nullopt, RANGE_ERROR, ITEM_COUNT_RANGE},
    {"NegativeItemCount", "-1 1\r\n", std::nullopt, RANGE_ERROR, ITEM_COUNT_RANGE},
    {"NegativeLimitNoEntryReaches", "1 -1\r\n5\r\n", std::nullopt, RANGE_ERROR, SEARCH_RANGE},
    {"NegativeLimitWithoutItems", "0 -1\r\n", std::nullopt, RANGE_ERROR, SEARCH_RANGE},
};

class DriverCases : public ::testing::TestWithParam<DriverCase> {};

TEST_P(DriverCases, WriteTheAnswerOrReportTheFailure) {
  const DriverCase& driverCase = GetParam();
  // A failing run neither creates kelb.out nor changes an existing one.
  for (const bool priorOutput : {false, true}) {
    SCOPED_TRACE(priorOutput ? "kelb.out exists" : "no kelb.out");
    // A succeeding row runs once, without an earlier kelb.out; a failing row runs both ways.
    if (priorOutput && driverCase.output) continue;
    TempDir dir;
    writeFile(dir / "kelb.in", driverCase.input);
    if (priorOutput) writeFile(dir / "kelb.out", PRIOR_OUTPUT);

    const RunResult run = runKelb(dir.path());

    // Without a normal exit the code below means nothing, so the test stops here.
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.err, "");
    if (driverCase.output) {
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(readFile(dir / "kelb.out"), driverCase.output);
    } else {
      EXPECT_EQ(run.exitCode, 217);
      expectFailureReport(run.out, driverCase.kindLine, driverCase.site);
      // Comparing optionals keeps a missing file apart from an empty one: a kelb.out created but
      // left empty fails here.
      EXPECT_EQ(readFile(dir / "kelb.out"), priorOutput ? std::optional(PRIOR_OUTPUT) : std::nullopt);
    }
    EXPECT_EQ(readFile(dir / "kelb.in"), driverCase.input) << "the input is never changed";
  }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(AllExamples, DriverCases, ::testing::ValuesIn(driverCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelb::test
