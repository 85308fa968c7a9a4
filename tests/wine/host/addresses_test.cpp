// kelb.exe's check addresses under Wine from Linux (tests/e2e/failing_steps.h):
// the steps only a Linux arrangement makes fail, and the calls of the checks
// in the disassembly.
#include <gtest/gtest.h>

#include "e2e/failing_steps_posix.h"

namespace kelb::test {
namespace {

// Under Wine a file-size limit kills the process by SIGXFSZ instead of
// failing the write: the write is refused instead.
const std::vector<FailingStep> STEPS =
    linuxArrangedSteps([](RunOptions& options) { options.inChild = [] { failWritesOfSize(WHOLE_OUTPUT_BYTES); }; });

TEST(ReportAddresses, EachFailingStepHasAnAddressOfItsOwnThatStaysFromRunToRun) {
  expectEachStepHasAnAddressOfItsOwnThatStaysFromRunToRun(STEPS);
}

TEST(ReportAddresses, EveryCheckInTheDriverHasACallOfItsOwn) { expectEveryCheckInTheDriverHasACallOfItsOwn(); }

TEST(ReportAddresses, TheManualListsEachAsARealRunOfThisBuildReportsIt) {
  expectTheManualListsEachAsARealRunReportsIt(STEPS);
}

TEST(ReportAddresses, TheManualsExampleReportIsWhatThisBuildWrites) {
  expectTheManualsExampleReportIsWhatThisBuildWrites();
}

TEST(ReportAddresses, TheShippedManualTextShowsEveryListedAddress) {
  expectTheShippedManualTextShowsEveryListedAddress(KELB_MANUAL_TEXT);
}

}  // namespace
}  // namespace kelb::test
