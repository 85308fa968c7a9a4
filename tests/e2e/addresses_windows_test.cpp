// kelb.exe's check addresses (failing_steps.h): the steps that Windows can
// make fail; the host tests (tests/wine/host) run the rest under Wine.
#include <gtest/gtest.h>

#include "e2e/failing_steps.h"

namespace kelb::test {
namespace {

TEST(ReportAddresses, EachFailingStepHasAnAddressOfItsOwnThatStaysFromRunToRun) {
  expectEachStepHasAnAddressOfItsOwnThatStaysFromRunToRun(everySystemsSteps());
}

TEST(ReportAddresses, TheManualListsEachAsARealRunOfThisBuildReportsIt) {
  expectTheManualListsEachAsARealRunReportsIt(everySystemsSteps(), LINUX_ARRANGED_STEPS);
}

TEST(ReportAddresses, TheManualsExampleReportIsWhatThisBuildWrites) {
  expectTheManualsExampleReportIsWhatThisBuildWrites();
}

TEST(ReportAddresses, TheShippedManualTextShowsEveryListedAddress) {
  expectTheShippedManualTextShowsEveryListedAddress(KELB_MANUAL_TEXT);
}

}  // namespace
}  // namespace kelb::test
